// The small helpers the JPEG tests share, beside the files of
// fixtures/jpeg.h: the graphic loaded, drawn, its pixels read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/streams.h"
#include "view/jpeg_image.h"

namespace tavik_test {

// Reads a block of bytes as a stream, as a file would be read.
class BytesStream : public ui::TStream {
 public:
  explicit BytesStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::uint64_t Size() const override { return bytes_.size(); }
  std::uint64_t Position() const override { return position_; }
  void SetPosition(std::uint64_t position) override { position_ = position; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// A JPEG graphic loaded from the bytes.
std::unique_ptr<view::TJPEGImage> Load(const std::vector<std::uint8_t>& bytes);

// Draws the graphic at its size into a 24-bit memory DC, as a paint would.
void DrawOnce(view::TGraphic& graphic);

// The colour of a decoded pixel, through the palette for 8-bit bitmaps.
RGBQUAD PixelOf(const view::TJPEGBitmap& bitmap, int x, int y);

// The message of an EJPEG raised by f, or "" if none was raised.
template <class F>
std::wstring JpegErrorOf(F&& f) {
  try {
    f();
  } catch (const view::EJPEG& e) {
    return e.Message();
  }
  return L"";
}

}  // namespace tavik_test
