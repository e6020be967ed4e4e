/*
 * Holds what graphic kinds share: loading from a file or a memory block, both ending in the kind's
 * own LoadFromStream, and showing a picture turned. DrawTurned serves kinds that draw only as
 * stored: it draws the visible part unturned on one canvas, turns the pixels into a second and
 * copies that to the target.
 */
#include "view/graphic.h"

#include <cstdint>

#include "ui/graphics.h"
#include "ui/handles.h"
#include "ui/streams.h"
#include "view/pixel_canvas.h"

namespace view {

const TGraphicClass TGraphic::Class{L"TGraphic", nullptr, nullptr};

void TGraphic::LoadFromFile(const std::wstring& path) {
  ui::TFileStream stream(path);
  LoadFromStream(stream);
}

void TGraphic::LoadFromMemory(ui::TMemoryStream&& bytes) {
  bytes.SetPosition(0);
  LoadFromStream(bytes);
}

// The new turn is stored before TurnChanged runs, so an override sees it through Turn and gets the
// old one as its argument. Setting the same turn again reports nothing.
void TGraphic::SetTurn(formats::Orientation turn) {
  if (turn == turn_) return;
  const formats::Orientation old = turn_;
  turn_ = turn;
  TurnChanged(old);
}

void TGraphic::DrawTurned(HDC dc, const RECT& r, COLORREF over, const StoredDraw& drawStored) const {
  const std::int64_t shownW = r.right - r.left, shownH = r.bottom - r.top;
  if (shownW <= 0 || shownH <= 0) return;
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR) clip = r;
  RECT visible;
  if (!IntersectRect(&visible, &clip, &r)) return;
  // Only what shows is drawn and turned: a large zoom stays cheap.
  const formats::PixelRect part{visible.left - r.left, visible.top - r.top, visible.right - r.left,
                                visible.bottom - r.top};
  const formats::PixelRect stored = formats::OrientRect(formats::InverseOf(turn_), part, shownW, shownH);
  const SIZE partSize{static_cast<LONG>(part.right - part.left), static_cast<LONG>(part.bottom - part.top)};
  const SIZE storedSize{static_cast<LONG>(stored.right - stored.left), static_cast<LONG>(stored.bottom - stored.top)};
  PixelCanvas from(dc, storedSize), to(dc, partSize);
  if (!from.Valid() || !to.Valid()) return;
  ui::UniqueBrush brush(CreateSolidBrush(over));
  const RECT all{0, 0, storedSize.cx, storedSize.cy};
  FillRect(from.Dc(), &all, brush.Get());
  SetStretchBltMode(from.Dc(), GetStretchBltMode(dc));
  const bool swaps = formats::SwapsAxes(turn_);
  // These are the whole picture's sizes before the turn: shown at 200 by 100 under a turn that
  // swaps the axes, it is drawn at 100 by 200.
  const LONG storedW = static_cast<LONG>(swaps ? shownH : shownW), storedH = static_cast<LONG>(swaps ? shownW : shownH);
  const LONG dx = static_cast<LONG>(stored.left), dy = static_cast<LONG>(stored.top);
  // The offset brings the needed part to the canvas origin: if it starts at (30, 10), the picture
  // is drawn from (-30, -10).
  drawStored(from.Dc(), RECT{-dx, -dy, storedW - dx, storedH - dy});
  // GDI may batch its calls, so the drawing must be finished before the rows are read directly.
  GdiFlush();
  formats::OrientPixels(from.Rows(), to.Rows(), 4, turn_);
  BitBlt(dc, visible.left, visible.top, partSize.cx, partSize.cy, to.Dc(), 0, 0, SRCCOPY);
}

}  // namespace view
