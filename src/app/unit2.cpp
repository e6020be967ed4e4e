#include "app/unit2.h"

TForm2* Form2 = nullptr;

std::vector<ui::FieldBinding> TForm2::Fields() {
  return {Field(L"Label1", Label1), Field(L"Label2", Label2), Field(L"Label3", Label3),
          Field(L"Label4", Label4), Field(L"Label5", Label5), Field(L"Label6", Label6),
          Field(L"Label7", Label7), Field(L"BitBtn1", BitBtn1)};
}
