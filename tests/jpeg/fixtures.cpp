#include "fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "handles.h"

namespace jpegtest {

std::vector<std::uint8_t> MakeJpeg(const JpegShape& shape) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);

  c.image_width = static_cast<JDIMENSION>(shape.width);
  c.image_height = static_cast<JDIMENSION>(shape.height);
  c.input_components = shape.components;
  c.in_color_space = shape.components == 1 ? JCS_GRAYSCALE : shape.components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  if (shape.rgbCoded) jpeg_set_colorspace(&c, JCS_RGB);
  if (shape.components == 4) jpeg_set_colorspace(&c, shape.ycck ? JCS_YCCK : JCS_CMYK);
  if (!shape.adobeMarker) c.write_Adobe_marker = FALSE;
  jpeg_set_quality(&c, shape.quality, TRUE);
  if (shape.coding == Coding::Progressive) jpeg_simple_progression(&c);
  if (shape.coding == Coding::Arithmetic) c.arith_code = TRUE;
  jpeg_start_compress(&c, TRUE);

  std::vector<JSAMPLE> row(static_cast<std::size_t>(shape.width) * shape.components);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < shape.width; ++x) {
      JSAMPLE* p = &row[static_cast<std::size_t>(x) * shape.components];
      for (int i = 0; i < shape.components; ++i) {
        if (shape.solid) {
          p[i] = shape.colour[i];
          continue;
        }
        const int stripes = ((x / 7) + (y / 5)) % 3 == i ? 60 : 0;
        const int gradient = i == 0 ? x * 255 / shape.width : i == 1 ? y * 255 / shape.height : (x + y) % 256;
        p[i] = static_cast<JSAMPLE>((gradient * 3 / 4 + stripes) % 256);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

std::size_t BytesStream::Read(void* buffer, std::size_t count) {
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
      const COLORREF col = kQuarterColours[(bottom ? 2 : 0) + (x < 32 ? 0 : 1)];
      row[x * 3] = GetRValue(col), row[x * 3 + 1] = GetGValue(col), row[x * 3 + 2] = GetBValue(col);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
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
  ui::SelectObjectScope select(dc.Get(), target.Get());
  const RECT r{0, 0, graphic.Width(), graphic.Height()};
  graphic.Draw(dc.Get(), r);
}

namespace {
struct TempFiles {
  std::wstring folder;
  std::vector<std::wstring> files;
  ~TempFiles() {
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
  if (bitmap.BitCount() == 8) return bitmap.Colours().at(row[x]);
  const std::uint8_t* p = row + 3 * x;
  return RGBQUAD{p[0], p[1], p[2], 0};
}

}  // namespace jpegtest
