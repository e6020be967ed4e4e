// The picture control: shows its picture at natural size from its top-left
// corner, or, inside a scroll box, fitted to the box or zoomed by a factor.
#pragma once

#include <memory>

#include "ui/control.h"
#include "view/picture.h"
#include "view/zoom.h"

namespace ui {
class TScrollBox;
}

namespace view {

class PixelCanvas;

class TImage : public ui::TControl {
 public:
  const wchar_t* ClassName() const override { return L"TImage"; }
  TImage();
  ~TImage() override;
  TPicture* Picture() const { return picture_.get(); }
  // Repaints without erasing first: a graphic that is not transparent
  // covers the whole control.
  bool Opaque() const { return opaque_; }
  // The graphic's progress reports, forwarded by the picture.
  TProgressEvent OnProgress;
  const ui::PropertyTable& Properties() const override;

  // Actual size is the picture's own size (a JPEG's at its scale setting).
  // Fit and zoom factors are of the full-size picture; for a JPEG the
  // control then picks the decoding scale itself.
  TZoomMode ZoomMode() const { return mode_; }
  TZoomFactor Factor() const { return factor_; }
  void SetZoomMode(TZoomMode mode);
  void SetZoomFactor(TZoomFactor factor);
  // One step in or out from what is shown, keeping the picture's point at
  // `at` (the scroll box's client coordinates) where it is.
  void ZoomStep(bool in, POINT at);
  // One step about the middle of the visible area.
  void ZoomStep(bool in);
  // The picture at full size: a JPEG's header size whatever its scale.
  SIZE FullSize() const;
  // The JPEG decoding scale was changed by fitting or zooming.
  ui::TNotifyEvent OnScaleChosen;
  // Dragging moves a picture larger than the view.
  bool CanPan() const;

 protected:
  void FillCreateParams(CreateParams& p) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void ParentResized() override;
  // A picture keeps its own size at a new dpi: only an empty control has the described one.
  void Rescaled() override { Layout(); }

 private:
  void PictureChanged();
  void Layout();
  void Paint(HDC dc, const RECT& dirty);
  // The graphic's own rectangle: at the top-left corner, at its own size,
  // or over the whole control when fitted or zoomed.
  RECT DestRect() const;
  ui::TScrollBox* Box() const;
  void ChooseScale(SIZE shown);
  void Drag(UINT msg, LPARAM lp);
  // Smoothly reduced through a cached copy; false if there is nothing to reduce.
  void DrawScaled(HDC dc, TGraphic& graphic);
  bool DrawReduced(HDC dc, TGraphic& graphic, const RECT& dest);

  std::unique_ptr<TPicture> picture_;
  bool opaque_ = false;
  bool painting_ = false;
  bool laying_ = false;
  bool autoSize_ = false;
  TZoomMode mode_ = TZoomMode::ActualSize;
  TZoomFactor factor_;
  SIZE full_{0, 0};
  std::unique_ptr<PixelCanvas> reduced_;
  SIZE reducedSize_{0, 0};
  COLORREF reducedColour_ = 0;
  bool dragging_ = false;
  POINT dragStart_{0, 0};
  int dragPos_[2] = {0, 0};
};

}  // namespace view
