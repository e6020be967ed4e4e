#include "dialogs.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "application.h"
#include "exceptions.h"

namespace ui {

bool TOpenDialog::SetProperty(const std::wstring& name, const DescValue& value, LoadContext& ctx) {
  if (name == L"Options") {
    Options = 0;
    for (auto& o : DescSet(value)) {
      if (o == L"ofPathMustExist") Options |= ofPathMustExist;
      else if (o == L"ofFileMustExist") Options |= ofFileMustExist;
      else throw EReadError(L"Invalid property value");
    }
  } else if (name == L"Filter") Filter = DescString(value);
  else if (name == L"FilterIndex") FilterIndex = static_cast<int>(DescInt(value));
  else return TComponent::SetProperty(name, value, ctx);
  return true;
}

bool TOpenDialog::Execute() {
  // The filter's "|" separators become the NULs the system expects.
  std::wstring filter = Filter;
  for (auto& ch : filter)
    if (ch == L'|') ch = L'\0';
  filter.append(2, L'\0');
  wchar_t file[260] = {};
  lstrcpynW(file, FileName.c_str(), 260);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  TForm* owner = Application ? Application->ActiveForm() : nullptr;
  ofn.hwndOwner = owner ? owner->Handle() : nullptr;
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  ofn.lpstrFile = file;
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_EXPLORER;
  if (Options & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) return false;
  FileName = file;
  FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

}  // namespace ui
