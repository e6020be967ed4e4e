/*
 * Keeps decoded pixels in a DIB section, paints them and turns them. Create sets the count of
 * ready rows to 0; whoever writes the rows then reports them through SetRowsReady, and Draw and
 * OrientBitmap go by that count. The colour table exists in the section, in info_ and in colours_,
 * and the three must stay equal.
 */
#include "view/jpeg_bitmap.h"

#include <algorithm>
#include <cstdint>

#include "formats/dib_geometry.h"
#include "formats/orientation.h"
#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/messages.h"

namespace view {

namespace {
[[noreturn]] void RaiseBitmapFailure() {
  const DWORD code = GetLastError();
  if (code != 0) ui::RaiseOSError(code);
  throw ui::EOutOfMemory(ui::msg::OutOfMemory);
}
}  // namespace

void TJPEGBitmap::Create(int width, int height, int bitCount, const std::vector<RGBQUAD>& colours) {
  // Refused before GDI is asked, so that a huge size never turns into a
  // wrapped one: the readers' limit, which GDI's 32-bit sizes can hold.
  if (width <= 0 || height <= 0 ||
      formats::DibImageBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                             static_cast<std::uint32_t>(bitCount)) == 0)
    throw ui::EOutOfMemory(ui::msg::OutOfMemory);
  const std::uint64_t stride =
      formats::DibStride(static_cast<std::uint64_t>(width), static_cast<std::uint32_t>(bitCount));

  Info info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = -height;  // top-down: libjpeg's row order
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitCount);
  info.header.biCompression = BI_RGB;
  // At 24 bits biClrUsed is 0, so no colours are copied and colours_ ends up empty.
  const std::size_t used = std::min<std::size_t>(colours.size(), 256);
  info.header.biClrUsed = bitCount <= 8 ? static_cast<DWORD>(used) : 0;
  std::copy_n(colours.begin(), info.header.biClrUsed, info.colours);

  void* bits = nullptr;
  // Cleared first, so that RaiseBitmapFailure cannot report an older call's error code as this
  // one's.
  SetLastError(0);
  ui::UniqueBitmap bitmap(
      CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) RaiseBitmapFailure();

  // The members change only once the new section exists, so a refusal leaves the earlier bitmap
  // and its fields as they were.
  bitmap_ = std::move(bitmap);
  bits_ = static_cast<std::uint8_t*>(bits);
  stride_ = static_cast<std::size_t>(stride);
  info_ = info;
  colours_.assign(info.colours, info.colours + info.header.biClrUsed);
  rowsReady_ = 0;
}

void TJPEGBitmap::SetColours(const std::vector<RGBQUAD>& colours) {
  const std::size_t count = std::min(colours.size(), colours_.size());
  std::copy_n(colours.begin(), count, colours_.begin());
  std::copy_n(colours.begin(), count, info_.colours);
  // SetDIBColorTable works on the section selected into a DC, hence the temporary one.
  ui::UniqueDC dc(CreateCompatibleDC(nullptr));
  ui::SelectObjectScope select(dc.Get(), bitmap_.Get());
  SetDIBColorTable(dc.Get(), 0, static_cast<UINT>(count), colours_.data());
}

void TJPEGBitmap::Draw(HDC dc, const RECT& r) const {
  if (Empty() || rowsReady_ == 0) return;
  // The first rows of a top-down DIB are a top-down DIB of their own.
  Info ready = info_;
  ready.header.biHeight = -rowsReady_;
  const int height = r.bottom - r.top;
  // With 250 of 1000 rows ready and r 300 high, 300 * 250 / 1000 gives 75 lines. The product is
  // taken in 64 bits because it can outgrow an int.
  const int readyHeight =
      rowsReady_ == Height() ? height : static_cast<int>(static_cast<long long>(height) * rowsReady_ / Height());
  StretchDIBits(dc, r.left, r.top, r.right - r.left, readyHeight, 0, 0, Width(), rowsReady_, bits_,
                reinterpret_cast<const BITMAPINFO*>(&ready), DIB_RGB_COLORS, SRCCOPY);
}

std::unique_ptr<TJPEGBitmap> OrientBitmap(const TJPEGBitmap& bitmap, formats::Orientation o) {
  // Only finished decodes are turned: a part-way one stays as stored.
  if (bitmap.Empty() || o == formats::kAsStored || bitmap.RowsReady() != bitmap.Height()) return nullptr;
  const bool swap = formats::SwapsAxes(o);
  const int w = bitmap.Width(), h = bitmap.Height();
  auto shown = std::make_unique<TJPEGBitmap>();
  shown->Create(swap ? h : w, swap ? w : h, bitmap.BitCount(), bitmap.Colours());
  // GDI may still hold batched drawing for a section; it has to be finished before the pixels are
  // read directly.
  GdiFlush();
  const auto rows = [](const TJPEGBitmap& b) {
    return formats::PixelRows{b.Row(0), b.Stride(), static_cast<std::uint32_t>(b.Width()),
                              static_cast<std::uint32_t>(b.Height())};
  };
  // The pixel size is passed in bytes: 3 at 24 bits, 1 at 8 bits.
  formats::OrientPixels(rows(bitmap), rows(*shown), static_cast<unsigned>(bitmap.BitCount() / 8), o);
  shown->SetRowsReady(shown->Height());
  return shown;
}

}  // namespace view
