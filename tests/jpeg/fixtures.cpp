/*
 * Makes small JPEG files in memory, loads and draws them through the graphic under test, and reads
 * back single decoded pixels. Bytes reach the graphic through a stream over a vector, and one draw
 * into a throwaway bitmap is enough to trigger the decode. Tests that need a real path get files
 * in a folder made on first use, which one shared record deletes when the process ends.
 */
#include "fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "handles.h"

// After windows.h (through fixtures.h): the one boolean libjpeg.a knows.
#include <jpeglib.h>

namespace jpegtest {

std::size_t BytesStream::Read(void* buffer, std::size_t count) {
  // At or past the end nothing is left and the read returns 0; a request for more than is left is
  // cut short.
  const std::uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, count));
  if (n) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

std::vector<std::uint8_t> QuarterJpeg() {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 64;
  c.image_height = 32;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(64 * 3);
  while (c.next_scanline < c.image_height) {
    const bool bottom = c.next_scanline >= 16;
    for (int x = 0; x < 64; ++x) {
      // Index 0 to 3 runs left to right, then down: row 20, x 40 gives 2 + 1 = 3. The borders at
      // 16 and 32 fall on JPEG block edges, so the colours do not bleed into each other.
      const COLORREF col = kQuarterColours[(bottom ? 2 : 0) + (x < 32 ? 0 : 1)];
      row[x * 3] = GetRValue(col), row[x * 3 + 1] = GetGValue(col), row[x * 3 + 2] = GetBValue(col);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  // The buffer comes from jpeg_mem_dest and is ours to free, so it is copied out first.
  std::vector<std::uint8_t> file(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return file;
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
  // Declared last so that the selection ends before the bitmap and its DC are destroyed.
  ui::SelectObjectScope select(dc.Get(), target.Get());
  const RECT r{0, 0, graphic.Width(), graphic.Height()};
  graphic.Draw(dc.Get(), r);
}

namespace {
struct TempFiles {
  std::wstring folder;
  std::vector<std::wstring> files;
  ~TempFiles() {
    // Files go first, since RemoveDirectoryW takes only an empty folder.
    for (const auto& f : files) DeleteFileW(f.c_str());
    if (!folder.empty()) RemoveDirectoryW(folder.c_str());
  }
};
TempFiles& Temp() {
  static TempFiles temp;
  return temp;
}
}  // namespace

std::wstring TempFolder() {
  TempFiles& t = Temp();
  if (t.folder.empty()) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id keeps test runs side by side out of each other's folder.
    t.folder = std::wstring(base) + L"tavik-jpeg-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(t.folder.c_str(), nullptr);
  }
  return t.folder;
}

std::wstring WriteTempFile(const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
  const std::wstring path = TempFolder() + L"\\" + name;
  ui::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  Temp().files.push_back(path);
  return path;
}

RGBQUAD PixelOf(const view::TJPEGBitmap& bitmap, int x, int y) {
  const std::uint8_t* row = bitmap.Row(y);
  // An 8-bit pixel is an index into the palette, and at() throws if it lies beyond the last
  // colour. A 24-bit pixel is stored blue, green, red, the order of RGBQUAD's own fields.
  if (bitmap.BitCount() == 8) return bitmap.Colours().at(row[x]);
  const std::uint8_t* p = row + 3 * x;
  return RGBQUAD{p[0], p[1], p[2], 0};
}

}  // namespace jpegtest
