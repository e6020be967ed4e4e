/*
 * Turns the colours and fonts of the window descriptions into GDI objects, and measures how much
 * larger text comes out on a screen than at 96 dpi. ScreenScale hands the screen's dpi to
 * ScaleForDpi, which builds a probe font through TFont::Create and derives its ratios from that
 * font's real height and width. Fonts and bitmaps go to the caller in owners, while CachedBrush
 * keeps its brush and lends the handle.
 */
#include "ui/graphics.h"

#include <iterator>

#include "ui/system_facts.h"

namespace ui {

COLORREF ColorToRGB(TColor c) {
  // The top bit marks a system colour, its index in the low byte: 0x80000005 asks GetSysColor for
  // 5, COLOR_WINDOW.
  if (c & 0x80000000UL) return GetSysColor(static_cast<int>(c & 0xFF));
  return c;
}

bool ColorFromIdent(const std::wstring& ident, TColor& out) {
  static const struct {
    const wchar_t* name;
    TColor color;
  } kColors[] = {
      {L"clBtnFace", clBtnFace}, {L"clWindow", clWindow},   {L"clWindowText", clWindowText},
      {L"clBtnText", clBtnText}, {L"clInfoBk", clInfoBk},   {L"clWhite", clWhite},
      {L"clBlack", clBlack},     {L"clGray", clGray},       {L"clBlue", clBlue},
      {L"clOlive", clOlive},     {L"clHighlight", clHighlight}, {L"clHighlightText", clHighlightText},
  };
  for (auto& c : kColors)
    if (ident == c.name) {
      out = c.color;
      return true;
    }
  return false;
}

UniqueFont TFont::Create() const {
  LOGFONTW lf{};
  lf.lfHeight = Height;
  lf.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
  // The program's texts are Russian: where a face comes in several
  // character sets (the bitmap "MS Sans Serif" of a Western system), the
  // mapper must pick one with Cyrillic glyphs.
  lf.lfCharSet = RUSSIAN_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // Copies at most 31 characters and the terminating null; a longer name is cut.
  lstrcpynW(lf.lfFaceName, Name.c_str(), LF_FACESIZE);
  return UniqueFont(CreateFontIndirectW(&lf));
}

HBRUSH CachedBrush::Get(TColor color) {
  COLORREF rgb = ColorToRGB(color);
  // The resolved RGB is compared, not the TColor, so a change of the user's system colours also
  // remakes the brush. Remaking deletes the old one, so callers must not keep the handle across
  // calls.
  if (!brush_ || rgb != rgb_) {
    brush_.Reset(CreateSolidBrush(rgb));
    rgb_ = rgb;
  }
  return brush_.Get();
}

}  // namespace ui

namespace ui {

TScreenScale ScaleForDpi(int dpi) {
  TScreenScale s;
  s.dpi = dpi;
  if (dpi <= 0) return s;
  WindowDC screen(nullptr);
  TFont probe;
  probe.Height = -MulDiv(11, dpi, 96);
  UniqueFont font = probe.Create();
  // Declared last, so it is destroyed first: the old font is back in the DC before the probe is
  // deleted and the DC released.
  SelectObjectScope select(screen.Get(), font.Get());
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(screen.Get(), &tm) || tm.tmHeight <= 0) return s;
  // At 96 dpi mul/div stays 1/1 whatever height was measured. At 192 dpi a height of 26 gives
  // 26/13, twice the size.
  if (dpi != 96) {
    s.mul = tm.tmHeight;
    s.div = 13;
  }
  s.layoutMul = s.mul;
  s.layoutDiv = s.div;
  // Russian text of everyday letters, 311 pixels wide in the descriptions'
  // face (the Cyrillic bitmap "MS Sans Serif" at 96 dpi).
  static const wchar_t kSample[] = L"съешь же ещё этих мягких французских булок да выпей чаю";
  constexpr int kSampleWidth = 311;
  SIZE extent{};
  // Compares extent.cx/311 with layoutMul/layoutDiv by cross-multiplying, without rounding. At 1/1
  // a width of 342 is larger and gives 342/311. The count leaves out the terminating null.
  if (GetTextExtentPoint32W(screen.Get(), kSample, static_cast<int>(std::size(kSample)) - 1, &extent) &&
      extent.cx * s.layoutDiv > kSampleWidth * s.layoutMul) {
    s.layoutMul = extent.cx;
    s.layoutDiv = kSampleWidth;
  }
  return s;
}

TScreenScale ScreenScale() { return ScaleForDpi(ScreenDpi()); }

UniqueBitmap CreateTopDownDib(HDC like, int width, int height, int bitCount, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
  *bits = nullptr;
  // The pixels belong to the bitmap, so *bits is valid only while the returned owner holds it.
  return UniqueBitmap(CreateDIBSection(like, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

}  // namespace ui
