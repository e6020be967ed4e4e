// The Help window: a fixed list of what the program can do.
#pragma once

#include "ui/form.h"
#include "ui/std_controls.h"

class TForm2 : public ui::TForm {
 public:
  const wchar_t* ClassName() const override { return L"TForm2"; }

  ui::TLabel* Label1 = Field(L"Label1", Label1);
  ui::TLabel* Label2 = Field(L"Label2", Label2);
  ui::TLabel* Label3 = Field(L"Label3", Label3);
  ui::TLabel* Label4 = Field(L"Label4", Label4);
  ui::TLabel* Label5 = Field(L"Label5", Label5);
  ui::TLabel* Label6 = Field(L"Label6", Label6);
  ui::TLabel* Label7 = Field(L"Label7", Label7);
  ui::TBitBtn* BitBtn1 = Field(L"BitBtn1", BitBtn1);
};

extern TForm2* Form2;
