#include "ui/shortcut.h"

#include <windows.h>

namespace ui {

namespace {
std::wstring KeyName(unsigned vk) {
  if (vk >= VK_F1 && vk <= VK_F24) return L"F" + std::to_wstring(vk - VK_F1 + 1);
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::wstring(1, static_cast<wchar_t>(vk));
  // Other keys get the keyboard driver's name for them.
  UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  // The moving keys share their scan codes with the number pad's; the
  // extended bit names the keys of their own block.
  const bool extended = (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE;
  const LONG lparam = static_cast<LONG>(scan << 16 | (extended ? 1u << 24 : 0u));
  wchar_t name[64] = {};
  if (scan && GetKeyNameTextW(lparam, name, 64) > 0) return name;
  return {};
}
}  // namespace

std::wstring ShortCutToText(TShortCut shortCut) {
  std::wstring key = KeyName(shortCut & 0xFF);
  if (key.empty()) return {};
  std::wstring text;
  if (shortCut & scShift) text += L"Shift+";
  if (shortCut & scCtrl) text += L"Ctrl+";
  if (shortCut & scAlt) text += L"Alt+";
  return text + key;
}

TShortCut ShortCutFromKey(unsigned vk, bool shift, bool ctrl, bool alt) {
  TShortCut sc = static_cast<TShortCut>(vk & 0xFF);
  if (shift) sc |= scShift;
  if (ctrl) sc |= scCtrl;
  if (alt) sc |= scAlt;
  return sc;
}

}  // namespace ui
