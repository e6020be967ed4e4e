#include "app/unit3.h"

TForm3* Form3 = nullptr;

std::vector<ui::FieldBinding> TForm3::Fields() {
  return {Field(L"Label1", Label1), Field(L"Label2", Label2), Field(L"Edit1", Edit1), Field(L"Label3", Label3),
          Field(L"Edit2", Edit2),   Field(L"Label4", Label4), Field(L"BitBtn1", BitBtn1)};
}
