// Menu shortcuts: a virtual-key code in the low byte plus modifier bits.
#pragma once

#include <string>

namespace ui {

using TShortCut = unsigned short;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// "Shift+", "Ctrl+", "Alt+" in that order, then the key's name.
std::wstring ShortCutToText(TShortCut shortCut);
// The shortcut a key press makes with the modifiers currently held.
TShortCut ShortCutFromKey(unsigned vk, bool shift, bool ctrl, bool alt);

}  // namespace ui
