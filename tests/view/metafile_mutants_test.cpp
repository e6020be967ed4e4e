// Mutated metafiles through the real loading and painting path. The
// system's players trust what records say about their own contents, so a
// record that lies about them must be refused before it reaches GDI: a
// fault there ends this test program, and with it the entry.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/metafile.h"
#include "fixtures/win32/canvas.h"
#include "fixtures/win32/gdi_metafiles.h"
#include "ui/handles.h"
#include "ui/exceptions.h"
#include "ui/streams.h"
#include "view/metafile.h"

namespace {

using fixtures::Bytes;

class BytesStream : public ui::TStream {
 public:
  explicit BytesStream(const Bytes& bytes) : bytes_(bytes) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::uint64_t Size() const override { return bytes_.size(); }
  std::uint64_t Position() const override { return position_; }
  void SetPosition(std::uint64_t position) override { position_ = static_cast<std::size_t>(position); }

 private:
  const Bytes& bytes_;
  std::size_t position_ = 0;
};

// What a recorder writes for a picture that uses most kinds of record with
// counts, offsets or bitmaps: polygons and their poly- forms, text with and
// without spacing, bitmaps stretched and copied, pattern brushes, pens with
// styles, a palette, regions, clipping, a comment and an escape.
void DrawEverything(HDC dc, bool enhanced) {
  const POINT star[] = {{10, 2}, {14, 18}, {2, 8}, {18, 8}, {6, 18}};
  Polygon(dc, star, 5);
  Polyline(dc, star, 4);
  const POINT twoBoxes[] = {{20, 2}, {30, 2}, {30, 12}, {20, 12}, {32, 2}, {40, 2}, {40, 12}};
  const INT counts[] = {4, 3};
  PolyPolygon(dc, twoBoxes, counts, 2);
  if (enhanced) {
    const DWORD lineCounts[] = {3, 4};
    PolyPolyline(dc, twoBoxes, lineCounts, 2);
    PolyBezier(dc, star, 4);
    const POINT curve[] = {{50, 10}, {55, 0}, {60, 20}};
    MoveToEx(dc, 40, 40, nullptr);
    PolyBezierTo(dc, curve, 3);
    PolylineTo(dc, curve, 3);
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    PolyDraw(dc, curve, types, 3);
    // Coordinates beyond 16 bits keep the 32-bit forms.
    const POINT wide[] = {{0, 0}, {70000, 10}, {10, 70000}};
    Polygon(dc, wide, 3);
  }

  const wchar_t text[] = L"Tavik";
  TextOutW(dc, 2, 30, text, 5);
  INT dx[] = {7, 8, 9, 10, 11};
  const RECT clip{0, 28, 60, 44};
  ExtTextOutW(dc, 2, 44, ETO_CLIPPED | ETO_OPAQUE, &clip, text, 5, dx);
  if (enhanced) {
    const POLYTEXTW lines[] = {{2, 60, 3, text, 0, {0, 0, 0, 0}, nullptr},
                               {2, 70, 5, text, ETO_OPAQUE, {0, 68, 40, 80}, dx}};
    PolyTextOutW(dc, lines, 2);
  }

  // An 8-bit 4 x 3 bitmap with its colour table, and a 24-bit one.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[4];
  } eight{};
  eight.header.biSize = sizeof(BITMAPINFOHEADER);
  eight.header.biWidth = 4;
  eight.header.biHeight = 3;
  eight.header.biPlanes = 1;
  eight.header.biBitCount = 8;
  eight.header.biClrUsed = 4;
  eight.header.biSizeImage = 12;  // Wine's Windows-metafile recorder copies this many bytes of bits
  eight.colours[1] = {0, 0, 255, 0};
  eight.colours[2] = {0, 255, 0, 0};
  eight.colours[3] = {255, 0, 0, 0};
  const BYTE eightBits[12] = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
  const auto* eightInfo = reinterpret_cast<const BITMAPINFO*>(&eight);
  StretchDIBits(dc, 60, 0, 16, 12, 0, 0, 4, 3, eightBits, eightInfo, DIB_RGB_COLORS, SRCCOPY);
  SetDIBitsToDevice(dc, 80, 0, 4, 3, 0, 0, 0, 3, eightBits, eightInfo, DIB_RGB_COLORS);
  BITMAPINFO true24{};
  true24.bmiHeader = eight.header;
  true24.bmiHeader.biBitCount = 24;
  true24.bmiHeader.biClrUsed = 0;
  true24.bmiHeader.biSizeImage = 36;
  const BYTE bits24[36] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  StretchDIBits(dc, 90, 0, 8, 6, 0, 0, 4, 3, bits24, &true24, DIB_RGB_COLORS, SRCCOPY);

  ui::UniqueDC memory(CreateCompatibleDC(dc));
  void* sectionBits = nullptr;
  ui::UniqueBitmap section(CreateDIBSection(memory.Get(), eightInfo, DIB_RGB_COLORS, &sectionBits, nullptr, 0));
  if (section && sectionBits) std::memcpy(sectionBits, eightBits, sizeof eightBits);
  {
    ui::SelectObjectScope selected(memory.Get(), section.Get());
    BitBlt(dc, 100, 20, 4, 3, memory.Get(), 0, 0, SRCCOPY);
    StretchBlt(dc, 110, 20, 8, 6, memory.Get(), 0, 0, 4, 3, SRCCOPY);
    if (enhanced) {
      ui::UniqueBitmap mask(CreateBitmap(4, 3, 1, 1, nullptr));
      MaskBlt(dc, 120, 20, 4, 3, memory.Get(), 0, 0, mask.Get(), 0, 0, MAKEROP4(SRCCOPY, PATCOPY));
      const POINT corners[] = {{130, 20}, {136, 22}, {128, 26}};
      PlgBlt(dc, corners, memory.Get(), 0, 0, 4, 3, mask.Get(), 0, 0);
    }
  }
  if (enhanced) {
    BITMAPINFO argb{};
    argb.bmiHeader = true24.bmiHeader;
    argb.bmiHeader.biBitCount = 32;
    void* argbBits = nullptr;
    ui::UniqueBitmap alpha(CreateDIBSection(memory.Get(), &argb, DIB_RGB_COLORS, &argbBits, nullptr, 0));
    if (alpha && argbBits) std::memset(argbBits, 0x80, 4 * 3 * 4);
    ui::SelectObjectScope selected(memory.Get(), alpha.Get());
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, 140, 20, 4, 3, memory.Get(), 0, 0, 4, 3, blend);
    TRIVERTEX corners[] = {{0, 80, 0xFF00, 0, 0, 0}, {40, 100, 0, 0, 0xFF00, 0}, {20, 120, 0, 0xFF00, 0, 0}};
    GRADIENT_RECT rect{0, 1};
    GdiGradientFill(dc, corners, 2, &rect, 1, GRADIENT_FILL_RECT_H);
    GRADIENT_TRIANGLE triangle{0, 1, 2};
    GdiGradientFill(dc, corners, 3, &triangle, 1, GRADIENT_FILL_TRIANGLE);
  }

  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
    DWORD rows[8];
  } pattern{};
  pattern.header = eight.header;
  pattern.header.biWidth = 8;
  pattern.header.biHeight = 8;
  pattern.header.biBitCount = 1;
  pattern.header.biClrUsed = 2;
  pattern.header.biSizeImage = 32;
  pattern.colours[1] = {255, 255, 255, 0};
  for (int i = 0; i < 8; ++i) pattern.rows[i] = i % 2 ? 0x55 : 0xAA;
  ui::UniqueBrush patternBrush(CreateDIBPatternBrushPt(&pattern, DIB_RGB_COLORS));
  ui::UniqueBrush hatch(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0)));
  const DWORD dashes[] = {4, 2, 1, 2};
  const LOGBRUSH penBrush{BS_SOLID, RGB(0, 0, 255), 0};
  ui::UniquePen styled(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &penBrush, 4, dashes));
  ui::UniquePen plain(CreatePen(PS_DASH, 1, RGB(255, 0, 0)));
  {
    ui::SelectObjectScope brush(dc, patternBrush.Get());
    ui::SelectObjectScope pen(dc, styled.Get());
    Rectangle(dc, 0, 90, 30, 110);
    Ellipse(dc, 30, 90, 60, 110);
  }
  {
    ui::SelectObjectScope brush(dc, hatch.Get());
    ui::SelectObjectScope pen(dc, plain.Get());
    RoundRect(dc, 60, 90, 90, 110, 5, 5);
    Pie(dc, 90, 90, 120, 110, 90, 90, 120, 110);
  }

  struct {
    WORD version, count;
    PALETTEENTRY entries[3];
  } palette{0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}}};
  ui::UniquePalette hpal(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette)));
  const HPALETTE oldPalette = SelectPalette(dc, hpal.Get(), FALSE);
  RealizePalette(dc);

  ui::UniqueRgn region(CreateRectRgn(0, 120, 20, 140));
  ui::UniqueRgn other(CreateEllipticRgn(10, 120, 40, 150));
  CombineRgn(region.Get(), region.Get(), other.Get(), RGN_OR);
  FillRgn(dc, region.Get(), hatch.Get());
  FrameRgn(dc, region.Get(), hatch.Get(), 1, 1);
  InvertRgn(dc, region.Get());
  PaintRgn(dc, region.Get());
  SelectClipRgn(dc, region.Get());
  Rectangle(dc, 0, 120, 50, 150);
  SelectClipRgn(dc, nullptr);
  SelectPalette(dc, oldPalette, FALSE);

  const char comment[] = "a comment of this program's own";
  if (enhanced) GdiComment(dc, sizeof comment, reinterpret_cast<const BYTE*>(comment));
  else Escape(dc, MFCOMMENT, sizeof comment, comment, nullptr);
}

Bytes RecordedEnhanced() {
  const RECT frame{0, 0, 4000, 4000};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  if (!dc) throw std::runtime_error("CreateEnhMetaFile");
  DrawEverything(dc, true);
  ui::UniqueEnhMetaFile emf(CloseEnhMetaFile(dc));
  Bytes b(GetEnhMetaFileBits(emf.Get(), 0, nullptr));
  GetEnhMetaFileBits(emf.Get(), static_cast<UINT>(b.size()), b.data());
  return b;
}

Bytes RecordedWindowsBody() {
  HDC dc = CreateMetaFileW(nullptr);
  if (!dc) throw std::runtime_error("CreateMetaFile");
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, 160, 160, nullptr);
  DrawEverything(dc, false);
  ui::UniqueMetaFile wmf(CloseMetaFile(dc));
  Bytes b(GetMetaFileBitsEx(wmf.Get(), 0, nullptr));
  GetMetaFileBitsEx(wmf.Get(), static_cast<UINT>(b.size()), b.data());
  return b;
}

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The records of a metafile: where each starts and how long it is. Framing
// is left alone by the mutations below, so this holds for every mutant.
struct Record {
  std::size_t offset, size;
};

std::vector<Record> RecordsOf(const Bytes& file, bool enhanced, std::size_t bodyStart) {
  std::vector<Record> records;
  if (enhanced) {
    for (std::size_t at = 0; at + 8 <= file.size();) {
      const std::size_t size = Get32(file, at + 4);
      if (size < 8 || at + size > file.size()) break;
      records.push_back({at, size});
      at += size;
    }
    return records;
  }
  for (std::size_t at = bodyStart + 18; at + 6 <= file.size();) {
    const std::size_t size = std::size_t{Get32(file, at)} * 2;
    if (size < 6 || at + size > file.size()) break;
    records.push_back({at, size});
    at += size;
  }
  return records;
}

// Values that counts, sizes and offsets go wrong with.
constexpr std::uint32_t kTelling[] = {0,      1,      2,          3,          4,          0x7F,       0x80,
                                      0xFF,   0x100,  0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x3FFFFFFF,
                                      0x40000000, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};

// Wine's arc rasteriser overflows on ellipses millions of pixels across, a
// fault of the painting of coordinates rather than of what a record says
// about its own contents, which is what is checked here: the records that
// are nothing but an arc's coordinates are left as they are.
bool IsArc(const Bytes& b, const Record& r, bool enhanced) {
  if (enhanced) {
    switch (Get32(b, r.offset)) {
      case EMR_ANGLEARC: case EMR_ELLIPSE: case EMR_ROUNDRECT: case EMR_ARC: case EMR_CHORD: case EMR_PIE:
      case EMR_ARCTO:
        return true;
      default:
        return false;
    }
  }
  switch (b[r.offset + 4] | b[r.offset + 5] << 8) {
    case META_ARC: case META_PIE: case META_CHORD: case META_ELLIPSE: case META_ROUNDRECT:
      return true;
    default:
      return false;
  }
}

// A few changes inside one or two records, past each record's type and size
// (enhanced) or size and function (Windows); sometimes the header's counts.
Bytes Mutant(const Bytes& seed, bool enhanced, std::size_t bodyStart, std::mt19937& random) {
  Bytes b = seed;
  const std::vector<Record> records = RecordsOf(seed, enhanced, bodyStart);
  const std::size_t skip = enhanced ? 8 : 6;
  const int changes = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < changes; ++i) {
    const Record r = records[random() % records.size()];
    if (r.size <= skip || IsArc(seed, r, enhanced)) continue;
    std::size_t at = r.offset + skip + random() % (r.size - skip);
    // The enhanced header's own size and signature fields decide the form;
    // its handle count and the rest are fair game.
    if (enhanced && r.offset == 0 && at < 56) at = 56 + random() % 4;
    std::uint32_t value = 0;
    switch (random() % 5) {
      case 0:
        b[at] = static_cast<std::uint8_t>(random());
        continue;
      case 1:
        b[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        continue;
      case 2: {
        // Counts and offsets just inside and just past the record.
        const std::uint32_t units[] = {1, 2, 4, 8, 16};
        const std::uint32_t unit = units[random() % 5];
        value = static_cast<std::uint32_t>(r.size / unit) + static_cast<std::uint32_t>(random() % 5) - 2;
        break;
      }
      default:
        value = kTelling[random() % (sizeof kTelling / sizeof kTelling[0])];
    }
    const std::size_t width = random() % 2 ? 4 : 2;
    for (std::size_t k = 0; k < width && at + k < r.offset + r.size; ++k) b[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
  }
  return b;
}

struct Seed {
  const char* name;
  Bytes bytes;
  bool enhanced;
  std::size_t bodyStart;  // where a Windows metafile begins: 22 behind a placeable header
};

// Set while a mutant is on its way through GDI, so that a fault names it
// and leaves it beside the test for a closer look.
const char* g_seed = nullptr;
int g_mutant = -1;
const Bytes* g_file = nullptr;

// Ends the process at once: Wine would otherwise hold it for its crash
// dialog until the test's time runs out.
LONG WINAPI NameTheMutant(EXCEPTION_POINTERS* e) {
  std::fprintf(stderr, "fault %08lX on mutant %d of %s, written to metafile-mutant-fault.bin\n",
               static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode), g_mutant, g_seed ? g_seed : "?");
  std::fflush(stderr);
  if (std::FILE* out = g_file ? std::fopen("metafile-mutant-fault.bin", "wb") : nullptr) {
    std::fwrite(g_file->data(), 1, g_file->size(), out);
    std::fclose(out);
  }
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(MetafileMutants, LoadAndPaintWithoutFault) {
  const Bytes emf = RecordedEnhanced();
  const Bytes body = RecordedWindowsBody();
  const Bytes simple = fixtures::WindowsMetafileBody(200, RGB(0, 0, 255));
  const Seed seeds[] = {
      {"enhanced", emf, true, 0},
      {"placeable", fixtures::Placeable(body, 160, 96), false, 22},
      {"converted placeable", fixtures::Placeable(fixtures::ConvertedMetafileBody(200, RGB(255, 0, 0)), 200, 96),
       false, 22},
      {"simple placeable", fixtures::Placeable(simple, 200, 1440), false, 22},
      {"plain", body, false, 0},
  };
  const int perSeed[] = {1000, 800, 200, 50, 50};

  // The seeds themselves load and paint.
  for (const Seed& s : seeds) {
    if (s.bodyStart == 0 && !s.enhanced) continue;  // a plain body is refused as it is
    BytesStream stream(s.bytes);
    view::TMetafile metafile;
    EXPECT_NO_THROW(metafile.LoadFromStream(stream)) << s.name;
    EXPECT_GT(metafile.Width(), 0) << s.name;
  }

  const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(NameTheMutant);
  std::mt19937 random(20261219);
  fixtures::Canvas canvas(64, 64);
  int loaded = 0, refused = 0;
  for (std::size_t s = 0; s < sizeof seeds / sizeof seeds[0]; ++s) {
    g_seed = seeds[s].name;
    for (int i = 0; i < perSeed[s]; ++i) {
      g_mutant = i;
      const Bytes file = Mutant(seeds[s].bytes, seeds[s].enhanced, seeds[s].bodyStart, random);
      g_file = &file;
      BytesStream stream(file);
      view::TMetafile metafile;
      try {
        metafile.LoadFromStream(stream);
      } catch (const ui::EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), L"Metafile is not valid");
        ++refused;
        continue;
      }
      // At its own size, as the display paints it: the scale a stretch
      // would add is the display's choice, not the file's.
      metafile.Draw(canvas.Dc(), {0, 0, metafile.Width(), metafile.Height()});
      ++loaded;
    }
  }
  g_mutant = -1;
  g_file = nullptr;
  SetUnhandledExceptionFilter(previous);
  std::printf("%d mutants loaded and painted, %d refused\n", loaded, refused);
  // Both kinds of outcome happen, or the mutations tell nothing.
  EXPECT_GT(loaded, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
