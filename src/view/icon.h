// An icon (.ico): the file kept in memory; the image that suits the screen
// best is made into an icon the first time it is drawn.
#pragma once

#include "ui/handles.h"
#include "ui/streams.h"
#include "view/graphic.h"

namespace view {

class TIcon : public TGraphic {
 public:
  static const TGraphicClass Class;
  const TGraphicClass& GraphicClass() const override { return Class; }
  TIcon();

  // The system's standard icon size: the image is made at that size.
  int Width() const override;
  int Height() const override;
  void LoadFromStream(ui::TStream& stream) override;
  // At its own size at r's top-left corner. A fault in the images raises
  // EInvalidGraphic on the first draw; later draws show nothing.
  void Draw(HDC dc, const RECT& r) override;

  // The icon, made on first use; nullptr once making it has failed.
  HICON Handle();
  bool KeepsTransparency() const override { return true; }
  void SetBackground(COLORREF colour) override { background_ = colour; }
  // At its own size, drawn over the colour.
  std::optional<BitmapOver> AsBitmapOver(COLORREF background) override;

 private:
  void DrawOver(HDC dc, const RECT& r, COLORREF background);
  COLORREF background_ = 0;
  ui::TMemoryStream data_;
  ui::UniqueIcon icon_;
  bool failed_ = false;
};

}  // namespace view
