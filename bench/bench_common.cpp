/*
 * Prints paired timings, makes synthetic JPEGs in memory and carries out the floor: a plain
 * libjpeg decode into a DIB section, then one BitBlt. FloorShowFile reads the bytes and calls
 * FloorShow, which hands FloorDecode's picture to FloorBlit. PrepareFloorDecode belongs between
 * setting libjpeg's source and starting decompression. The marker functions form a round trip:
 * MakeMarkedJpeg paints MarkerColour(index) in the corner, and MarkerAt turns a screen pixel back
 * into the index.
 */
#include "bench_common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "fixtures/jpeg.h"

namespace bench {

// Takes a copy because it sorts. An even count averages the two middle values, so 4, 1, 3, 2 gives
// 2.5; no values give 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintPairs(const char* label, const Pairs& p, const char* unit, const char* first, const char* second) {
  std::vector<double> ratio;
  // The ratio is taken pair by pair, so the median printed is that of the ratios, not a ratio of
  // medians. A floor of 0 yields 0 instead of a division by zero.
  for (size_t i = 0; i < p.tavik.size(); ++i) ratio.push_back(p.floor[i] > 0 ? p.tavik[i] / p.floor[i] : 0);
  auto range = [](const std::vector<double>& v) {
    return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  // Must come before the ranges, which dereference min_element and max_element and so need at
  // least one value.
  if (ratio.empty()) return;
  const auto rt = range(p.tavik), rf = range(p.floor), rr = range(ratio);
  std::printf("%-34s %s %8.1f %s [%.1f-%.1f]  %s %8.1f [%.1f-%.1f]  ratio %.2f [%.2f-%.2f]  (%zu pairs)\n",
              label, first, Median(p.tavik), unit, rt.first, rt.second, second, Median(p.floor), rf.first, rf.second,
              Median(ratio), rr.first, rr.second, ratio.size());
  std::fflush(stdout);
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Sleeping between pumps keeps the wait from spinning a core. The wait can overrun ms, since a
// pump handles every pending message before the clock is read again.
void Settle(int ms) {
  const auto start = Clock::now();
  while (Ms(start) < ms) {
    Pump();
    Sleep(5);
  }
}

std::vector<std::uint8_t> MakeJpeg(int w, int h, unsigned seed, bool progressive) {
  fixtures::JpegShape shape;
  shape.width = w;
  shape.height = h;
  shape.coding = progressive ? fixtures::Coding::Progressive : fixtures::Coding::Baseline;
  return fixtures::EncodeJpeg(shape, [&](int y, std::uint8_t* row) {
    for (int x = 0; x < w; ++x) {
      // A linear congruential step with unsigned wrap-around, so one seed repeats the same
      // picture. Its low bits have short cycles, hence the noise of 0..31 comes from bits 16 to
      // 20.
      seed = seed * 1103515245u + 12345u;
      const int noise = (seed >> 16) & 31;
      // The sum can pass 255 and wraps: 254 + 31 = 285 is stored as 29.
      row[3 * x] = static_cast<std::uint8_t>((x * 255 / w + noise) & 255);
      row[3 * x + 1] = static_cast<std::uint8_t>((y * 255 / h + noise) & 255);
      row[3 * x + 2] = static_cast<std::uint8_t>(((x ^ y) + noise) & 255);
    }
  });
}

std::wstring TempDir(const std::wstring& name) {
  const std::wstring dir = tavik_test::TempPath() + name;
  // The result is ignored because an existing folder is an expected outcome.
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The header is read first because jpeg_read_header fills in defaults that would overwrite these
// settings.
void PrepareFloorDecode(jpeg_decompress_struct& c, const JpegSettings& s) {
  jpeg_read_header(&c, TRUE);
  c.scale_num = 1;
  // Scale 0..3 becomes a denominator of 1, 2, 4 or 8.
  c.scale_denom = 1u << s.scale;
  c.do_block_smoothing = TRUE;
  if (s.grey) c.out_color_space = JCS_GRAYSCALE;
  // A greyscale file already has this colour space from its header, so it takes the palette path
  // even when s.grey is off.
  if (s.pixelFormat || c.out_color_space == JCS_GRAYSCALE) {
    c.quantize_colors = TRUE;
    c.desired_number_of_colors = 236;
  }
  c.dct_method = s.performance ? JDCT_IFAST : JDCT_FLOAT;
  c.dither_mode = s.performance ? JDITHER_ORDERED : JDITHER_FS;
  c.two_pass_quantize = s.performance ? FALSE : TRUE;
  // 24-bit DIB pixels are stored blue first. Palette output keeps its own colour space, because
  // FloorDecode reads colormap[0] as red.
  if (!c.quantize_colors) c.out_color_space = JCS_EXT_BGR;
}

// Swapping hands the old bitmap to o, whose destructor frees it, so each handle keeps one owner.
FloorPicture& FloorPicture::operator=(FloorPicture&& o) noexcept {
  std::swap(dib, o.dib);
  std::swap(width, o.width);
  std::swap(height, o.height);
  return *this;
}

FloorPicture::~FloorPicture() {
  if (dib) DeleteObject(dib);
}

FloorPicture FloorDecode(const std::vector<std::uint8_t>& file, const JpegSettings& s) {
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  // The standard error manager exits the process on a fatal error, so no error result reaches the
  // caller.
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
  PrepareFloorDecode(c, s);
  jpeg_start_decompress(&c);

  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
  } info{};
  info.h.biSize = sizeof(info.h);
  info.h.biWidth = static_cast<LONG>(c.output_width);
  // A negative height makes the DIB top-down, matching the order in which libjpeg delivers rows.
  info.h.biHeight = -static_cast<LONG>(c.output_height);
  info.h.biPlanes = 1;
  info.h.biBitCount = c.quantize_colors ? 8 : 24;
  if (c.quantize_colors) {
    info.h.biClrUsed = static_cast<DWORD>(c.actual_number_of_colors);
    // The palette exists only after jpeg_start_decompress. Grey output has a single component,
    // repeated for all three colours.
    for (int i = 0; i < c.actual_number_of_colors; ++i) {
      const BYTE r = c.colormap[0][i];
      info.colours[i] = c.out_color_components == 1 ? RGBQUAD{r, r, r, 0}
                                                    : RGBQUAD{c.colormap[2][i], c.colormap[1][i], r, 0};
    }
  }
  FloorPicture picture;
  void* bits = nullptr;
  picture.dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  // DIB rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, giving a stride of 16.
  const size_t stride = ((static_cast<size_t>(c.output_width) * info.h.biBitCount + 31) / 32) * 4;
  std::vector<JSAMPROW> rows(c.output_height);
  for (JDIMENSION y = 0; y < c.output_height; ++y) rows[y] = static_cast<JSAMPROW>(bits) + stride * y;
  // One call may return fewer rows than asked for, so each pass resumes at output_scanline.
  while (c.output_scanline < c.output_height)
    jpeg_read_scanlines(&c, &rows[c.output_scanline], c.output_height - c.output_scanline);
  jpeg_finish_decompress(&c);
  picture.width = static_cast<int>(c.output_width);
  picture.height = static_cast<int>(c.output_height);
  jpeg_destroy_decompress(&c);
  return picture;
}

void FloorBlit(const FloorPicture& picture, HWND wnd) {
  HDC dc = GetDC(wnd);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture.dib);
  RECT r;
  GetClientRect(wnd, &r);
  BitBlt(dc, 0, 0, std::min<int>(picture.width, r.right), std::min<int>(picture.height, r.bottom), memory, 0, 0,
         SRCCOPY);
  // GDI may batch drawing calls; flushing here puts the blit inside the caller's timing.
  GdiFlush();
  // The picture's bitmap must be out of the DC before its owner deletes it.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(wnd, dc);
}

void FloorShow(const std::vector<std::uint8_t>& file, const JpegSettings& s, HWND wnd) {
  // The temporary picture lives until the full expression ends, so its bitmap outlasts the blit.
  FloorBlit(FloorDecode(file, s), wnd);
}

void FloorShowFile(const std::wstring& path, const JpegSettings& s, HWND wnd) { FloorShow(ReadBytes(path), s, wnd); }

COLORREF MarkerColour(int index) {
  // The index is written as three base-6 digits, red lowest, in steps of 40 from 30. Index 100 has
  // digits 4, 4, 2 and gives RGB(190, 190, 110).
  return RGB(30 + index % 6 * 40, 30 + index / 6 % 6 * 40, 30 + index / 36 % 6 * 40);
}

int MarkerOf(COLORREF colour) {
  int index = 0, weight = 1;
  for (int v : {GetRValue(colour), GetGValue(colour), GetBValue(colour)}) {
    // Rounds to the nearest step, then allows 12 either way for JPEG loss. A value of 195 gives k
    // = 4, 5 away from 190; 210 gives k = 5, 20 away from 230, and is rejected.
    const int k = (v - 30 + 20) / 40;
    if (v < 18 || k > 5 || std::abs(v - (30 + 40 * k)) > 12) return -1;
    index += k * weight;
    weight *= 6;
  }
  return index;
}

// GetPixel returns CLR_INVALID outside the clipping region; its channels read as 255, so the
// result is -1.
int MarkerAt(HDC screen, POINT at) { return MarkerOf(GetPixel(screen, at.x, at.y)); }

std::vector<std::uint8_t> MakeMarkedJpeg(int w, int h, int index) {
  fixtures::JpegShape shape;
  shape.width = w;
  shape.height = h;
  const COLORREF marker = MarkerColour(index);
  // The + 1 keeps index 0 from starting with a zero seed.
  unsigned seed = 2654435761u * static_cast<unsigned>(index + 1);
  const int shift = index * 37;
  return fixtures::EncodeJpeg(shape, [&](int y, std::uint8_t* row) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      // The block still measures 32 x 32 after a 1:8 decode. The generator has already stepped, so
      // noise elsewhere does not depend on the block.
      if (x < 256 && y < 256) {
        row[3 * x] = GetRValue(marker);
        row[3 * x + 1] = GetGValue(marker);
        row[3 * x + 2] = GetBValue(marker);
        continue;
      }
      const int noise = (seed >> 16) & 31;
      row[3 * x] = static_cast<std::uint8_t>(((x + shift) * 255 / w + noise) & 255);
      row[3 * x + 1] = static_cast<std::uint8_t>(((y + 2 * shift) * 255 / h + noise) & 255);
      row[3 * x + 2] = static_cast<std::uint8_t>((((x + shift) ^ y) + noise) & 255);
    }
  });
}

// Wine maps Z: to the Unix root by default, so /a/b becomes Z:\a\b. A relative path only has its
// slashes turned.
std::wstring WindowsPath(const char* path) {
  std::wstring out;
  if (path[0] == '/') out = L"Z:";
  for (const char* p = path; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return out;
}

}  // namespace bench
