#include "image.h"

#include "handles.h"
#include "icon.h"
#include "metafile.h"
#include "wic_image.h"

namespace view {

TImage::TImage() : picture_(std::make_unique<TPicture>()) {
  picture_->OnChange = [this](TPicture*) { PictureChanged(); };
  picture_->OnProgress = [this](ui::TObject* sender, TProgressStage stage, std::uint8_t percent, bool redrawNow,
                                const RECT& r, const std::wstring& text) {
    if (OnProgress) OnProgress(sender, stage, percent, redrawNow, r, text);
  };
}

bool TImage::SetProperty(const std::wstring& name, const ui::DescValue& value, ui::LoadContext& ctx) {
  if (name == L"AutoSize") autoSize_ = ui::DescBool(value);
  else if (name == L"Stretch") stretch_ = ui::DescBool(value);
  else if (name == L"Proportional") proportional_ = ui::DescBool(value);
  else if (name == L"Center") center_ = ui::DescBool(value);
  else if (name == L"Transparent") transparent_ = ui::DescBool(value);
  else if (name == L"IncrementalDisplay") incremental_ = ui::DescBool(value);
  else return TControl::SetProperty(name, value, ctx);
  return true;
}

void TImage::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"TavikImage";
  p.ownClass = true;
}

RECT TImage::DestRect() const { return {0, 0, picture_->Width(), picture_->Height()}; }

void TImage::PictureChanged() {
  const int w = picture_->Width(), h = picture_->Height();
  if (autoSize_ && w > 0 && h > 0) SetBounds(Left(), Top(), w, h);
  TGraphic* graphic = picture_->Graphic();
  const bool keepsTransparency = dynamic_cast<TIcon*>(graphic) || dynamic_cast<TMetafile*>(graphic);
  if (graphic && !keepsTransparency) graphic->SetTransparent(false);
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
  if (auto* wic = dynamic_cast<TWICImage*>(graphic)) wic->SetBackground(ui::ColorToRGB(Color()));
  try {
    graphic->Draw(dc, DestRect());
  } catch (...) {
    // The previous picture must not stay on screen while the failure goes
    // on to the error dialog: the background, then whatever the graphic
    // kept (a JPEG shows the rows it decoded, without decoding again).
    FillBackground(dc, dirty);
    // What a failed graphic kept need not cover the control: later paints
    // fill first too, until the picture changes.
    opaque_ = false;
    try {
      graphic->Draw(dc, DestRect());
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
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
    default:
      return TControl::WndProc(msg, wp, lp);
  }
}

}  // namespace view
