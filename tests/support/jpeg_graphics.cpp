/*
 * Feeds JPEG bytes held in memory to the image class, draws a graphic once into an off-screen
 * bitmap, and reads decoded pixels back as colours.
 */
#include "jpeg_graphics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/handles.h"

namespace tavik_test {

std::size_t BytesStream::Read(void* buffer, std::size_t count) {
  // A position at or past the end leaves nothing to read, so the unsigned subtraction cannot wrap.
  const std::uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, count));
  if (n) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

std::unique_ptr<view::TJPEGImage> Load(const std::vector<std::uint8_t>& bytes) {
  auto jpeg = std::make_unique<view::TJPEGImage>();
  BytesStream stream(bytes);
  jpeg->LoadFromStream(stream);
  return jpeg;
}

void DrawOnce(view::TGraphic& graphic) {
  ui::WindowDC screen(nullptr);
  ui::UniqueDC dc(CreateCompatibleDC(screen.Get()));
  ui::UniqueBitmap target(CreateCompatibleBitmap(screen.Get(), 16, 16));
  ui::SelectObjectScope select(dc.Get(), target.Get());
  const RECT r{0, 0, graphic.Width(), graphic.Height()};
  graphic.Draw(dc.Get(), r);
}

RGBQUAD PixelOf(const view::TJPEGBitmap& bitmap, int x, int y) {
  const std::uint8_t* row = bitmap.Row(y);
  if (bitmap.BitCount() == 8) return bitmap.Colours().at(row[x]);
  // Three bytes a pixel, copied in RGBQUAD's own order of blue, green, red.
  const std::uint8_t* p = row + 3 * x;
  return RGBQUAD{p[0], p[1], p[2], 0};
}

}  // namespace tavik_test
