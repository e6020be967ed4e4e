// The small helpers the JPEG tests share, beside the files of
// jpeg_fixtures.h: the graphic loaded, drawn, its pixels read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "jpeg_fixtures.h"
#include "ui/streams.h"
#include "view/jpeg_image.h"

namespace jpegtest {

// 64 by 32 in four flat quarters: red and green on top, blue and yellow below.
using fixtures::kQuarterColours;
inline std::vector<std::uint8_t> QuarterJpeg() { return QuarterJpegFile(64, 32, 95); }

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

// A folder of this process under the temporary folder, made on first use;
// files written there are deleted at exit.
std::wstring TempFolder();
std::wstring WriteTempFile(const std::wstring& name, const std::vector<std::uint8_t>& bytes);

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

}  // namespace jpegtest
