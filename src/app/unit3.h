// The About window: the credit line, the web site and the mailbox.
#pragma once

#include "ui/form.h"
#include "ui/std_controls.h"

class TForm3 : public ui::TForm {
 public:
  const wchar_t* ClassName() const override { return L"TForm3"; }

  ui::TLabel* Label1 = nullptr;
  ui::TLabel* Label2 = nullptr;
  ui::TEdit* Edit1 = nullptr;
  ui::TLabel* Label3 = nullptr;
  ui::TEdit* Edit2 = nullptr;
  ui::TLabel* Label4 = nullptr;
  ui::TBitBtn* BitBtn1 = nullptr;

 protected:
  std::vector<ui::FieldBinding> Fields() override;
};

extern TForm3* Form3;
