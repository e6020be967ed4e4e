// The decoded picture of a JPEG graphic: a top-down DIB section that
// libjpeg writes its rows into, 24 bits (BGR) or 8 bits with a colour table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/exif_reader.h"
#include "ui/handles.h"

namespace view {

class TJPEGBitmap {
 public:
  TJPEGBitmap() = default;
  TJPEGBitmap(const TJPEGBitmap&) = delete;
  TJPEGBitmap& operator=(const TJPEGBitmap&) = delete;

  // Makes the DIB section, with no rows ready yet; an 8-bit one takes
  // colours as its colour table. EOSError when the system refuses with an
  // error code, EOutOfMemory without.
  void Create(int width, int height, int bitCount, const std::vector<RGBQUAD>& colours);

  bool Empty() const { return bits_ == nullptr; }
  int Width() const { return Empty() ? 0 : info_.header.biWidth; }
  int Height() const { return Empty() ? 0 : -info_.header.biHeight; }
  int BitCount() const { return info_.header.biBitCount; }
  // Bytes from one row to the next: rows are padded to 4 bytes.
  std::size_t Stride() const { return stride_; }
  std::uint8_t* Row(int y) const { return bits_ + stride_ * static_cast<std::size_t>(y); }
  const std::vector<RGBQUAD>& Colours() const { return colours_; }
  // Replaces the colour table of an 8-bit bitmap, as many entries as it has.
  void SetColours(const std::vector<RGBQUAD>& colours);
  HBITMAP Handle() const { return bitmap_.Get(); }
  // The rows from the top that hold decoded pixels: all of them after a
  // decode, fewer after one that failed part of the way.
  int RowsReady() const { return rowsReady_; }
  void SetRowsReady(int rows) { rowsReady_ = rows < 0 ? 0 : rows > Height() ? Height() : rows; }

  // Stretches the picture over r, and of it only the rows ready, over the
  // same share of r from its top; the rest of r is left as it is.
  void Draw(HDC dc, const RECT& r) const;

 private:
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  };
  Info info_{};
  std::vector<RGBQUAD> colours_;
  ui::UniqueBitmap bitmap_;
  std::uint8_t* bits_ = nullptr;
  std::size_t stride_ = 0;
  int rowsReady_ = 0;
};

// The picture turned and mirrored as the orientation says, in a new DIB
// of the same depth and colours; nullptr when it stays as stored, is empty
// or only part of it was decoded, so that a caller keeps what it has.
std::unique_ptr<TJPEGBitmap> OrientBitmap(const TJPEGBitmap& bitmap, formats::Orientation o);

}  // namespace view
