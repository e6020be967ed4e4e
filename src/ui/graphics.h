// Colours and fonts as the window descriptions name them.
#pragma once

#include <windows.h>

#include <string>

#include "ui/handles.h"

namespace ui {

// An RGB value, or a system colour: 0x80000000 | COLOR_xxx.
using TColor = unsigned long;
inline constexpr TColor SystemColor(int index) { return 0x80000000UL | static_cast<TColor>(index); }
inline constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
inline constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
inline constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
inline constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
inline constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);
inline constexpr TColor clWhite = RGB(255, 255, 255);
inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clOlive = RGB(128, 128, 0);

COLORREF ColorToRGB(TColor c);
// Colour identifiers of the descriptions (clBtnFace, clWhite...); false if unknown.
bool ColorFromIdent(const std::wstring& ident, TColor& out);

struct TFont {
  std::wstring Name = L"MS Sans Serif";
  int Height = -11;  // negative: character height without internal leading
  TColor Color = clWindowText;
  bool Bold = false;

  UniqueFont Create() const;
  bool operator==(const TFont& o) const {
    return Name == o.Name && Height == o.Height && Color == o.Color && Bold == o.Bold;
  }
};

// How the screen's text compares with 96 dpi, where it is 13 pixels high:
// glyphs and their gaps grow by mul/div. Window descriptions grow by
// layoutMul/layoutDiv, the larger of that and how much wider the text is
// than in the face they were laid out in, so that a wider face (the one a
// Western system gives Russian text) still fits.
struct TScreenScale {
  int dpi = 96;
  int mul = 1, div = 1;
  int layoutMul = 1, layoutDiv = 1;
  int Apply(int v) const { return MulDiv(v, mul, div); }
};
// The scale at a dpi, from the height of the text there.
TScreenScale ScaleForDpi(int dpi);
// The scale of the system's screen, where windows are first laid out.
TScreenScale ScreenScale();

// A solid brush that is remade only when its colour changes.
class CachedBrush {
 public:
  HBRUSH Get(TColor color);

 private:
  COLORREF rgb_ = 0;
  UniqueBrush brush_;
};

// A top-down DIB section of 16, 24 or 32 bits without a colour table, its
// pixels at *bits; empty when the system refuses.
UniqueBitmap CreateTopDownDib(HDC like, int width, int height, int bitCount, void** bits);

}  // namespace ui
