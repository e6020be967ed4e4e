// The About window: the credit line, the web site and the mailbox.
#pragma once

#include "ui/form.h"
#include "ui/std_controls.h"

class TForm3 : public ui::TForm {
 public:
  const wchar_t* ClassName() const override { return L"TForm3"; }

  ui::TLabel* Label1 = Field(L"Label1", Label1);
  ui::TLabel* Label2 = Field(L"Label2", Label2);
  ui::TEdit* Edit1 = Field(L"Edit1", Edit1);
  ui::TLabel* Label3 = Field(L"Label3", Label3);
  ui::TEdit* Edit2 = Field(L"Edit2", Edit2);
  ui::TLabel* Label4 = Field(L"Label4", Label4);
  ui::TBitBtn* BitBtn1 = Field(L"BitBtn1", BitBtn1);
};

extern TForm3* Form3;
