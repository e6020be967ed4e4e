/*
 * Shows child controls in a window that scrolls when they don't fit. UpdateScrollBars measures the
 * visible children, decides which bars are needed and stores extent and visible size per axis;
 * ScrollTo later clamps against those stored values. Bar commands and the wheel end in ScrollTo,
 * while Ctrl with the wheel goes to OnCtrlWheel and scrolls nothing. In the paired arrays index 0
 * is horizontal and 1 vertical. Scrolling really moves the child windows, so pos_ must always
 * match the shift already applied to them.
 */
#include "ui/scroll_box.h"

#include <algorithm>

#include "ui/system_facts.h"

namespace ui {

TScrollBox::TScrollBox() = default;

const PropertyTable& TScrollBox::Properties() const {
  static const PropertyTableOf<TScrollBox> table(
      &TControl::Properties(),
      {
          {L"BorderStyle",
           [](TScrollBox& c, const DescValue& v, LoadContext&) {
             c.border_ = DescEnum<bool>(v, {{L"bsNone", false}, {L"bsSingle", true}});
           }},
          // The bars always come and go with the content.
          {L"AutoScroll", &IgnoredBool<TScrollBox>},
      });
  return table;
}

void TScrollBox::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"TavikScrollBox";
  p.ownClass = true;
  if (border_) p.exStyle |= WS_EX_CLIENTEDGE;
}

// Earlier calls return at once for lack of a handle, so the bars get their first real state here.
void TScrollBox::InitHandle() { UpdateScrollBars(); }

namespace {
// Whether the bar already has this range end, page and position, whoever set them.
bool BarHas(HWND wnd, int bar, int max, int page, int pos) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  return GetScrollInfo(wnd, bar, &si) && si.nMin == 0 && si.nMax == max && static_cast<int>(si.nPage) == page &&
         si.nPos == pos;
}
}  // namespace

// The extent is a maximum over the visible children, so one child's change means measuring them
// all again.
void TScrollBox::ChildBoundsChanged(TControl*) { UpdateScrollBars(); }

void TScrollBox::UpdateScrollBars() {
  // Showing a bar resizes the client area and sends WM_SIZE before the call returns; the flag
  // stops that from starting a nested pass.
  if (!HandleAllocated() || updating_) return;
  updating_ = true;
  // The content's far edges, measured from the unscrolled origin.
  int ext[2] = {0, 0};
  for (TControl* c : Controls()) {
    if (!c->Visible()) continue;
    // Left is the scrolled position, so pos_ is added back: a child placed at 300 and scrolled by
    // 100 reports 200.
    ext[0] = std::max(ext[0], pos_[0] + c->Left() + c->Width());
    ext[1] = std::max(ext[1], pos_[1] + c->Top() + c->Height());
  }
  // The client area as it would be without any scroll bar.
  RECT cr;
  GetClientRect(Handle(), &cr);
  const int sb[2] = {WindowMetric(Handle(), SM_CXVSCROLL), WindowMetric(Handle(), SM_CYHSCROLL)};
  // A vertical bar takes width and a horizontal one height, hence the crossed indexes.
  const int full[2] = {cr.right + (bar_[1] ? sb[0] : 0), cr.bottom + (bar_[0] ? sb[1] : 0)};
  bool need[2] = {ext[0] > full[0], ext[1] > full[1]};
  // One bar can force the other. With 200 x 100 free, bars 17 thick and content 210 x 90, the
  // horizontal bar leaves 83 of height, so the vertical one is needed too.
  if (need[0] && !need[1]) need[1] = ext[1] > full[1] - sb[1];
  if (need[1] && !need[0]) need[0] = ext[0] > full[0] - sb[0];
  const int vis[2] = {full[0] - (need[1] ? sb[0] : 0), full[1] - (need[0] ? sb[1] : 0)};

  int newPos[2];
  for (int b = 0; b < 2; ++b) {
    extent_[b] = ext[b];
    visible_[b] = vis[b];
    // A needed bar implies ext > vis, so the clamp's upper bound is above zero. An axis without a
    // bar returns to 0.
    newPos[b] = need[b] ? std::clamp(pos_[b], 0, ext[b] - vis[b]) : 0;
  }
  for (int b = 0; b < 2; ++b) {
    const int bar = b == 0 ? SB_HORZ : SB_VERT;
    if (need[b] && !BarHas(Handle(), bar, ext[b] - 1, vis[b], newPos[b])) {
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      // Windows limits the position to nMax - nPage + 1, which is ext - vis here: 500 of content
      // in 200 visible scrolls to 300 at most.
      si.nMax = ext[b] - 1;
      si.nPage = static_cast<UINT>(vis[b]);
      si.nPos = newPos[b];
      SetScrollInfo(Handle(), bar, &si, TRUE);
      ++barUpdates_;
    }
    if (need[b] != bar_[b]) {
      bar_[b] = need[b];
      ShowScrollBar(Handle(), bar, need[b]);
      ++barUpdates_;
    }
  }
  // Positive when the position had to drop, as after content shrank; the children then move right
  // or down by that much.
  const int dx = pos_[0] - newPos[0], dy = pos_[1] - newPos[1];
  pos_[0] = newPos[0];
  pos_[1] = newPos[1];
  if (dx || dy) {
    ScrollWindowEx(Handle(), dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  }
  updating_ = false;
}

// Callers may pass any target, even past either end, since it is clamped here.
void TScrollBox::ScrollTo(int b, int pos) {
  const int limit = std::max(0, extent_[b] - visible_[b]);
  pos = std::clamp(pos, 0, limit);
  const int delta = pos_[b] - pos;
  if (!delta) return;
  pos_[b] = pos;
  SetScrollPos(Handle(), b == 0 ? SB_HORZ : SB_VERT, pos, TRUE);
  ScrollWindowEx(Handle(), b == 0 ? delta : 0, b == 1 ? delta : 0, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void TScrollBox::Scroll(int b, WORD code, int thumb) {
  switch (code) {
    case SB_LINEUP: ScrollTo(b, pos_[b] - kLine); break;
    case SB_LINEDOWN: ScrollTo(b, pos_[b] + kLine); break;
    case SB_PAGEUP: ScrollTo(b, pos_[b] - visible_[b]); break;
    case SB_PAGEDOWN: ScrollTo(b, pos_[b] + visible_[b]); break;
    case SB_TOP: ScrollTo(b, 0); break;
    case SB_BOTTOM: ScrollTo(b, extent_[b]); break;
    case SB_THUMBPOSITION: {
      // Only the release of the thumb moves the content. The message carries
      // the position in 16 bits, so a command that is not a drag (sent by
      // another program) works too; past that only the drag knows it.
      if (extent_[b] > 0xFFFF) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(Handle(), b == 0 ? SB_HORZ : SB_VERT, &si);
        thumb = si.nTrackPos;
      }
      ScrollTo(b, thumb);
      break;
    }
    default: break;
  }
}

SIZE TScrollBox::FullClientSize() const {
  if (!HandleAllocated()) return {Width(), Height()};
  RECT cr;
  GetClientRect(Handle(), &cr);
  return {cr.right + (bar_[1] ? WindowMetric(Handle(), SM_CXVSCROLL) : 0),
          cr.bottom + (bar_[0] ? WindowMetric(Handle(), SM_CYHSCROLL) : 0)};
}

// Pixels are gathered in 1/120 parts so that fine wheels lose nothing: at 30 pixels per notch a
// delta of 50 gives 1500, which scrolls 12 and keeps 60 for the next message.
void TScrollBox::Wheel(int b, int delta, bool forwardIsBack) {
  // The system's lines per notch (or a page), each line our arrow step.
  UINT lines = 3;
  SystemParametersInfoW(b == 1 ? SPI_GETWHEELSCROLLLINES : SPI_GETWHEELSCROLLCHARS, 0, &lines, 0);
  if (lines == 0) return;
  // WHEEL_PAGESCROLL is the largest UINT, so it must be caught before the cast and multiplication.
  const int perNotch = lines == WHEEL_PAGESCROLL ? visible_[b] : static_cast<int>(lines) * kLine;
  // A turn the other way drops what was gathered the first way.
  if ((wheelRest_[b] > 0 && delta < 0) || (wheelRest_[b] < 0 && delta > 0)) wheelRest_[b] = 0;
  wheelRest_[b] += delta * perNotch;
  const int pixels = wheelRest_[b] / WHEEL_DELTA;
  wheelRest_[b] -= pixels * WHEEL_DELTA;
  if (pixels) ScrollTo(b, pos_[b] + (forwardIsBack ? -pixels : pixels));
}

// Only whole notches are reported: two deltas of 80 give one notch and leave 40.
void TScrollBox::CtrlWheel(int delta, LPARAM screenPoint) {
  if ((zoomRest_ > 0 && delta < 0) || (zoomRest_ < 0 && delta > 0)) zoomRest_ = 0;
  zoomRest_ += delta;
  const int notches = zoomRest_ / WHEEL_DELTA;
  zoomRest_ -= notches * WHEEL_DELTA;
  if (!notches || !OnCtrlWheel) return;
  // The casts to short keep the sign, as screen coordinates are negative on a monitor left of or
  // above the primary one.
  POINT at{static_cast<short>(LOWORD(screenPoint)), static_cast<short>(HIWORD(screenPoint))};
  ScreenToClient(Handle(), &at);
  OnCtrlWheel(notches, at);
}

LRESULT TScrollBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wp);
      const WORD keys = GET_KEYSTATE_WPARAM(wp);
      if (keys & MK_CONTROL) CtrlWheel(delta, lp);
      else Wheel((keys & MK_SHIFT) ? 0 : 1, delta, true);
      return 0;
    }
    case WM_MOUSEHWHEEL:
      // Tilted right, the content moves on to the right.
      Wheel(0, GET_WHEEL_DELTA_WPARAM(wp), false);
      return 0;
    case WM_HSCROLL:
      Scroll(0, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_VSCROLL:
      Scroll(1, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(Handle(), &r);
      FillBackground(reinterpret_cast<HDC>(wp), r);
      // Nonzero tells Windows that the background is already erased.
      return 1;
    }
    case WM_SIZE: {
      LRESULT r = TControl::WndProc(msg, wp, lp);
      UpdateScrollBars();
      return r;
    }
    default:
      return TControl::WndProc(msg, wp, lp);
  }
}

}  // namespace ui
