// The Help window: a fixed list of what the program can do.
#pragma once

#include "ui/form.h"
#include "ui/std_controls.h"

class TForm2 : public ui::TForm {
 public:
  const wchar_t* ClassName() const override { return L"TForm2"; }

  ui::TLabel* Label1 = nullptr;
  ui::TLabel* Label2 = nullptr;
  ui::TLabel* Label3 = nullptr;
  ui::TLabel* Label4 = nullptr;
  ui::TLabel* Label5 = nullptr;
  ui::TLabel* Label6 = nullptr;
  ui::TLabel* Label7 = nullptr;
  ui::TBitBtn* BitBtn1 = nullptr;

 protected:
  std::vector<ui::FieldBinding> Fields() override;
};

extern TForm2* Form2;
