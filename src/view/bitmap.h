// A bitmap (.bmp): the pixels decoded by GDI into a DIB section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/handles.h"
#include "view/graphic.h"

namespace view {

class TBitmap : public TGraphic {
 public:
  static const TGraphicClass Class;
  const TGraphicClass& GraphicClass() const override { return Class; }

  int Width() const override { return TurnedWidth(width_, height_); }
  int Height() const override { return TurnedHeight(width_, height_); }
  void LoadFromStream(ui::TStream& stream) override;
  // A whole bitmap file in memory; 0 bytes give an empty bitmap.
  void LoadFromBytes(const std::uint8_t* data, std::size_t size);
  // Stretched over r; unscaled it copies only what the DC's clipping shows.
  void Draw(HDC dc, const RECT& r) override;

  HBITMAP Handle() const { return bitmap_.Get(); }
  // The section itself, or, turned by hand, a turned copy of it.
  std::optional<BitmapOver> AsBitmapOver(COLORREF) override;

 private:
  void DrawStored(HDC dc, const RECT& r);
  ui::UniqueBitmap bitmap_;
  std::vector<std::uint8_t> info_;  // BITMAPINFO of the section: header, masks, colour table
  void* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace view
