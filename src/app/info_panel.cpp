/*
 * Paints a strip of labelled values and gives the same values as window text. Both Paint and Text
 * call Source afresh and keep no copy, so whoever changes the values must also invalidate the
 * panel. The dark flag picks the colours and the number of lines, and NeededHeight and Paint must
 * agree on that number and on the margins. WndProc paints through a memory bitmap and answers the
 * text messages from Text.
 */
#include "app/info_panel.h"

#include <algorithm>
#include <cwchar>

#include "ui/handles.h"

namespace app {

namespace {

constexpr int kMargin = 4;
constexpr int kItemGap = 16;

int LineHeight(HDC dc) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  return tm.tmHeight;
}

// Measured as DrawText draws, with the fonts it links in for letters the
// font lacks: the extent of the font alone may differ.
int TextWidth(HDC dc, const std::wstring& text) {
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return r.right;
}

}  // namespace

void TInfoPanel::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"TavikInfoPanel";
  p.ownClass = true;
}

// Repaints but does not resize: NeededHeight gives another answer after a change of mode, and
// fitting the panel to it is left to the caller.
void TInfoPanel::SetDark(bool on) {
  dark_ = on;
  Invalidate();
}

int TInfoPanel::NeededHeight() {
  ui::WindowDC dc(Handle());
  ui::SelectObjectScope font(dc.Get(), FontHandle());
  const int line = LineHeight(dc.Get());
  return (dark_ ? kFullScreenLines : kWindowLines) * line + 2 * kMargin + 1;
}

// Not limited to the lines that fit: items Paint has no room for are here too. Empty groups leave
// no blank line.
std::wstring TInfoPanel::Text() const {
  std::wstring text;
  if (!Source) return text;
  for (const TInfoLine& line : Source()) {
    std::wstring row;
    for (const TInfoItem& item : line) {
      if (!row.empty()) row += L"; ";
      row += item.label + L" " + item.value;
    }
    if (row.empty()) continue;
    if (!text.empty()) text += L"\r\n";
    text += row;
  }
  return text;
}

void TInfoPanel::Paint(HDC dc, const RECT& area) {
  const COLORREF back = dark_ ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNFACE);
  const COLORREF labelColour = dark_ ? RGB(150, 150, 150) : GetSysColor(COLOR_GRAYTEXT);
  const COLORREF valueColour = dark_ ? RGB(235, 235, 235) : GetSysColor(COLOR_WINDOWTEXT);
  ui::UniqueBrush brush(CreateSolidBrush(back));
  FillRect(dc, &area, brush.Get());
  // A line between the picture and the strip, in the window's colours.
  if (!dark_) {
    RECT top = area;
    top.bottom = top.top + 1;
    // A system brush, which belongs to Windows and must not be deleted, unlike the one above.
    FillRect(dc, &top, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  ui::SelectObjectScope font(dc, FontHandle());
  SetBkMode(dc, TRANSPARENT);
  const int lineHeight = LineHeight(dc);
  const int lines = dark_ ? kFullScreenLines : kWindowLines;
  const int left = area.left + kMargin, right = area.right - kMargin;
  const std::vector<TInfoLine> groups = Source ? Source() : std::vector<TInfoLine>();
  int line = -1, x = right;
  for (const TInfoLine& group : groups) {
    if (group.empty()) continue;
    x = right;  // a group starts on a line of its own
    for (const TInfoItem& item : group) {
      const std::wstring label = item.label + L" ";
      const int labelWidth = TextWidth(dc, label), width = labelWidth + TextWidth(dc, item.value);
      // x equals right only at the start of a group. An item too wide for a whole line stays at
      // left and is cut, not wrapped again. With left 4 and right 196, a first item 100 wide moves
      // x to 120; a second 80 wide would end at 200, so it wraps.
      if (x == right || (x > left && x + width > right)) {
        // This leaves only the inner loop; the test after it ends the outer one.
        if (++line >= lines) break;
        x = left;
      }
      const int y = area.top + kMargin + 1 + line * lineHeight;
      SetTextColor(dc, labelColour);
      RECT r{x, y, right, y + lineHeight};
      DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &r,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      SetTextColor(dc, valueColour);
      r.left = std::min(x + labelWidth, right);
      // A long folder keeps its start and its end.
      const UINT cut = item.value.find(L'\\') != std::wstring::npos ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
      DrawTextW(dc, item.value.c_str(), static_cast<int>(item.value.size()), &r,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | cut);
      // Kept below right, so that a full line is not mistaken for a new group.
      x = std::min(x + width + kItemGap, right - 1);
    }
    if (line >= lines) break;
  }
}

LRESULT TInfoPanel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Paint fills the whole area itself, so erasing first would only flicker.
      return 1;
    case WM_PAINT: {
      ui::PaintScope paint(Handle());
      RECT r;
      GetClientRect(Handle(), &r);
      // Drawn off screen and put up at once: no flicker as the values change.
      ui::UniqueDC memory(CreateCompatibleDC(paint.Dc()));
      ui::UniqueBitmap bitmap(CreateCompatibleBitmap(paint.Dc(), std::max<LONG>(r.right, 1), std::max<LONG>(r.bottom, 1)));
      if (!memory || !bitmap) {
        Paint(paint.Dc(), r);
        return 0;
      }
      // Declared after the bitmap and the DC, so it is destroyed before them.
      ui::SelectObjectScope select(memory.Get(), bitmap.Get());
      Paint(memory.Get(), r);
      BitBlt(paint.Dc(), 0, 0, r.right, r.bottom, memory.Get(), 0, 0, SRCCOPY);
      return 0;
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(Text().size());
    case WM_GETTEXT: {
      // wp counts the terminating null: room for 10 takes 9 characters. At zero, wp - 1 would wrap
      // round to a huge count.
      if (wp == 0) return 0;
      const std::wstring text = Text();
      const std::size_t n = std::min<std::size_t>(text.size(), wp - 1);
      auto* out = reinterpret_cast<wchar_t*>(lp);
      std::wmemcpy(out, text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_WINDOWPOSCHANGED: {
      // Moved with the window: a fitted picture's zoom may have changed too.
      const LRESULT result = TControl::WndProc(msg, wp, lp);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      // Both flags set means neither place nor size changed, so nothing is repainted.
      if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) Invalidate();
      return result;
    }
    default:
      return TControl::WndProc(msg, wp, lp);
  }
}

}  // namespace app
