// A metafile (.emf, .wmf): enhanced, or a placeable Windows metafile turned
// into an enhanced one; GDI plays it.
#pragma once

#include "ui/handles.h"
#include "view/graphic.h"

namespace view {

class TMetafile : public TGraphic {
 public:
  static const TGraphicClass Class;
  const TGraphicClass& GraphicClass() const override { return Class; }
  TMetafile();

  int Width() const override { return TurnedWidth(width_, height_); }
  int Height() const override { return TurnedHeight(width_, height_); }
  void LoadFromStream(ui::TStream& stream) override;
  // Played into r less its right and bottom pixel.
  void Draw(HDC dc, const RECT& r) override;

  HENHMETAFILE Handle() const { return metafile_.Get(); }
  bool KeepsTransparency() const override { return true; }
  void SetBackground(COLORREF colour) override { background_ = colour; }
  // Whether the file held an enhanced metafile (else a placeable one).
  bool Enhanced() const { return enhanced_; }

 private:
  ui::UniqueEnhMetaFile metafile_;
  int width_ = 0;
  int height_ = 0;
  bool enhanced_ = true;
  COLORREF background_ = 0;
};

}  // namespace view
