#include "view/image.h"

#include <algorithm>
#include <cstdint>

#include "ui/graphics.h"
#include "ui/handles.h"
#include "ui/scroll_box.h"
#include "view/pixel_canvas.h"
#include "view/reduce.h"

namespace view {

namespace {
SIZE SizeOf(const TPicture& p) { return {p.Width(), p.Height()}; }
POINT ScreenPoint(HWND wnd, LPARAM lp) {
  POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  ClientToScreen(wnd, &p);
  return p;
}
}  // namespace

TImage::TImage() : picture_(std::make_unique<TPicture>()) {
  picture_->OnChange = [this](TPicture*) { PictureChanged(); };
  picture_->OnProgress = [this](ui::TObject* sender, TProgressStage stage, std::uint8_t percent, bool redrawNow,
                                const RECT& r, const std::wstring& text) {
    if (OnProgress) OnProgress(sender, stage, percent, redrawNow, r, text);
  };
}

TImage::~TImage() = default;

const ui::PropertyTable& TImage::Properties() const {
  static const ui::PropertyTableOf<TImage> table(
      &TControl::Properties(),
      {
          {L"AutoSize", [](TImage& c, const ui::DescValue& v, ui::LoadContext&) { c.autoSize_ = ui::DescBool(v); }},
          // Placement follows the zoom mode, transparency the graphic's kind,
          // and a picture shows as far as it is decoded: only accepted.
          {L"Stretch", &ui::IgnoredBool<TImage>},
          {L"Proportional", &ui::IgnoredBool<TImage>},
          {L"Center", &ui::IgnoredBool<TImage>},
          {L"Transparent", &ui::IgnoredBool<TImage>},
          {L"IncrementalDisplay", &ui::IgnoredBool<TImage>},
      });
  return table;
}

void TImage::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"TavikImage";
  p.ownClass = true;
}

ui::TScrollBox* TImage::Box() const { return dynamic_cast<ui::TScrollBox*>(Parent()); }

RECT TImage::DestRect() const {
  if (mode_ == TZoomMode::ActualSize || !Box()) return {0, 0, picture_->Width(), picture_->Height()};
  return {0, 0, Width(), Height()};
}

SIZE TImage::FullSize() const { return full_; }

void TImage::SetZoomMode(TZoomMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Layout();
  Invalidate();
}

void TImage::SetZoomFactor(TZoomFactor factor) {
  mode_ = TZoomMode::Factor;
  factor_ = factor;
  Layout();
  Invalidate();
}

void TImage::ZoomStep(bool in) {
  ui::TScrollBox* box = Box();
  const SIZE area = box ? box->FullClientSize() : SIZE{Width(), Height()};
  ZoomStep(in, POINT{area.cx / 2, area.cy / 2});
}

void TImage::ZoomStep(bool in, POINT at) {
  const SIZE full = FullSize();
  if (full.cx <= 0 || full.cy <= 0) return;
  // The picture's point under `at`, as a fraction of its width and height.
  const double fx = Width() > 0 ? static_cast<double>(at.x - Left()) / Width() : 0.5;
  const double fy = Height() > 0 ? static_cast<double>(at.y - Top()) / Height() : 0.5;
  // From the size on screen: fitted, the steps go on from the fitted scale.
  // With no step that way nothing changes, fitting included.
  const std::optional<TZoomFactor> next = NextZoomStep(full, SIZE{Width(), Height()}, in);
  if (!next) return;
  SetZoomFactor(*next);
  if (ui::TScrollBox* box = Box()) {
    box->SetPosition(0, static_cast<int>(fx * Width() - at.x + 0.5));
    box->SetPosition(1, static_cast<int>(fy * Height() - at.y + 0.5));
  }
}

void TImage::ChooseScale(SIZE shown) {
  TGraphic* graphic = picture_->Graphic();
  if (graphic && graphic->ChooseScaleFor(shown) && OnScaleChosen) OnScaleChosen(this);
}

void TImage::Layout() {
  if (laying_) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(laying_);
  ui::TScrollBox* box = Box();
  const SIZE own = SizeOf(*picture_);
  if (mode_ == TZoomMode::ActualSize || !box) {
    if (autoSize_ && own.cx > 0 && own.cy > 0) {
      const int left = box ? -box->HorzPosition() : Left(), top = box ? -box->VertPosition() : Top();
      SetBounds(left, top, own.cx, own.cy);
    }
    return;
  }
  if (full_.cx <= 0 || full_.cy <= 0) return;
  const SIZE area = box->FullClientSize();
  if (mode_ == TZoomMode::Fit) {
    const SIZE fitted = FitSize(full_, area);
    ChooseScale(fitted);
    // Nothing to scroll: the picture stands centred from the box's origin.
    box->SetPosition(0, 0);
    box->SetPosition(1, 0);
    SetBounds((area.cx - fitted.cx) / 2, (area.cy - fitted.cy) / 2, fitted.cx, fitted.cy);
    return;
  }
  factor_ = FactorWithinLimit(full_, factor_);
  const SIZE zoomed = Zoomed(full_, factor_);
  ChooseScale(zoomed);
  SetBounds(-box->HorzPosition(), -box->VertPosition(), zoomed.cx, zoomed.cy);
}

void TImage::ParentResized() {
  if (mode_ == TZoomMode::Fit) Layout();
}

void TImage::PictureChanged() {
  // Read on every change: a turn by the orientation tag swaps the sides,
  // and a reduced scale never changes the full size.
  full_ = picture_->Graphic() ? picture_->Graphic()->FullSize() : SizeOf(*picture_);
  Layout();
  // Not while painting: that is the reduction being made.
  if (!painting_) reduced_.reset();
  TGraphic* graphic = picture_->Graphic();
  if (graphic && !graphic->KeepsTransparency()) graphic->SetTransparent(false);
  const RECT dest = DestRect();
  opaque_ = graphic && !graphic->Transparent() && dest.left <= 0 && dest.top <= 0 && dest.right >= Width() &&
            dest.bottom >= Height();
  // A graphic that reports changes while it is drawn is being painted already.
  if (!painting_) Invalidate();
}

void TImage::Paint(HDC dc, const RECT& dirty) {
  if (!opaque_) FillBackground(dc, dirty);
  TGraphic* graphic = picture_->Graphic();
  if (!graphic) return;
  struct PaintingFlag {
    bool& flag;
    explicit PaintingFlag(bool& f) : flag(f) { flag = true; }
    ~PaintingFlag() { flag = false; }
  } painting(painting_);
  // Transparent pixels show the display's own colour.
  graphic->SetBackground(ui::ColorToRGB(Color()));
  try {
    DrawScaled(dc, *graphic);
  } catch (...) {
    // The previous picture must not stay on screen while the failure goes
    // on to the error dialog: the background, then whatever the graphic
    // kept (a JPEG shows the rows it decoded, without decoding again).
    FillBackground(dc, dirty);
    // What a failed graphic kept need not cover the control: later paints
    // fill first too, until the picture changes.
    opaque_ = false;
    try {
      DrawScaled(dc, *graphic);
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
}

// At actual size the graphic draws itself; fitted or zoomed it is stretched.
void TImage::DrawScaled(HDC dc, TGraphic& graphic) {
  const RECT dest = DestRect();
  if (mode_ == TZoomMode::ActualSize) {
    graphic.Draw(dc, dest);
    return;
  }
  // Enlarged, pixels stay crisp squares; reduced, they are averaged.
  const bool enlarged = dest.right > full_.cx || dest.bottom > full_.cy;
  if (!enlarged && opaque_ && DrawReduced(dc, graphic, dest)) return;
  const int oldMode = SetStretchBltMode(dc, enlarged ? COLORONCOLOR : HALFTONE);
  POINT oldOrigin{};
  SetBrushOrgEx(dc, 0, 0, &oldOrigin);
  graphic.Draw(dc, dest);
  SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
  SetStretchBltMode(dc, oldMode);
}

bool TImage::DrawReduced(HDC dc, TGraphic& graphic, const RECT& dest) {
  const SIZE out{dest.right - dest.left, dest.bottom - dest.top};
  const SIZE own{graphic.Width(), graphic.Height()};
  if (own.cx <= out.cx || own.cy <= out.cy) return false;
  // Transparent pixels were composed over the display's colour, which full
  // screen changes.
  const COLORREF colour = ui::ColorToRGB(Color());
  if (!reduced_ || reducedSize_.cx != out.cx || reducedSize_.cy != out.cy || reducedColour_ != colour) {
    // Drawn once at the graphic's own size, then averaged down; kept until
    // the picture or the size changes.
    auto source = std::make_unique<PixelCanvas>(dc, own);
    auto result = std::make_unique<PixelCanvas>(dc, out);
    if (!source->Valid() || !result->Valid()) return false;
    graphic.Draw(source->Dc(), {0, 0, own.cx, own.cy});
    GdiFlush();
    ReduceByArea(source->Bits(), own.cx, own.cy, result->Bits(), out.cx, out.cy);
    reduced_ = std::move(result);
    reducedSize_ = out;
    reducedColour_ = colour;
  }
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR) clip = dest;
  RECT part;
  if (!IntersectRect(&part, &clip, &dest)) return true;
  BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, reduced_->Dc(),
         part.left - dest.left, part.top - dest.top, SRCCOPY);
  return true;
}

bool TImage::CanPan() const {
  ui::TScrollBox* box = Box();
  return box && (box->HorzBarVisible() || box->VertBarVisible());
}

void TImage::Drag(UINT msg, LPARAM lp) {
  ui::TScrollBox* box = Box();
  if (!box) return;
  if (msg == WM_LBUTTONDOWN) {
    if (!CanPan()) return;
    dragging_ = true;
    dragStart_ = ScreenPoint(Handle(), lp);
    dragPos_[0] = box->HorzPosition();
    dragPos_[1] = box->VertPosition();
    SetCapture(Handle());
    return;
  }
  if (!dragging_) return;
  if (msg == WM_MOUSEMOVE) {
    // Screen coordinates: the control itself moves under the pointer.
    const POINT now = ScreenPoint(Handle(), lp);
    box->SetPosition(0, dragPos_[0] - (now.x - dragStart_.x));
    box->SetPosition(1, dragPos_[1] - (now.y - dragStart_.y));
    UpdateWindow(box->Handle());
    return;
  }
  dragging_ = false;
  if (msg == WM_LBUTTONUP && GetCapture() == Handle()) ReleaseCapture();
}

LRESULT TImage::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Paint fills what an opaque picture does not cover.
      return 1;
    case WM_PAINT: {
      ui::PaintScope paint(Handle());
      Paint(paint.Dc(), paint.Rect());
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      Drag(msg, lp);
      return TControl::WndProc(msg, wp, lp);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // The scroll box scrolls, whichever wheel; not every system passes the tilt up.
      if (ui::TScrollBox* box = Box()) return SendMessageW(box->Handle(), msg, wp, lp);
      return TControl::WndProc(msg, wp, lp);
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT && (dragging_ || CanPan())) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      return TControl::WndProc(msg, wp, lp);
    default:
      return TControl::WndProc(msg, wp, lp);
  }
}

}  // namespace view
