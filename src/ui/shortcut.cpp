#include "ui/shortcut.h"

#include <windows.h>

namespace ui {

namespace {
std::wstring KeyName(unsigned vk) {
  if (vk >= VK_F1 && vk <= VK_F24) return L"F" + std::to_wstring(vk - VK_F1 + 1);
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::wstring(1, static_cast<wchar_t>(vk));
  // The keys every layout has get the names Windows menus show for them;
  // the keyboard driver's own names differ from system to system (Wine's
  // "space" and "Next" for Space and Page Down).
  switch (vk) {
    case VK_BACK: return L"BkSp";
    case VK_TAB: return L"Tab";
    case VK_RETURN: return L"Enter";
    case VK_ESCAPE: return L"Esc";
    case VK_SPACE: return L"Space";
    case VK_PRIOR: return L"PgUp";
    case VK_NEXT: return L"PgDn";
    case VK_END: return L"End";
    case VK_HOME: return L"Home";
    case VK_LEFT: return L"Left";
    case VK_UP: return L"Up";
    case VK_RIGHT: return L"Right";
    case VK_DOWN: return L"Down";
    case VK_INSERT: return L"Ins";
    case VK_DELETE: return L"Del";
    default: break;
  }
  // The rest, the punctuation keys above all, are named as the layout
  // labels them.
  UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  const LONG lparam = static_cast<LONG>(scan << 16);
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
