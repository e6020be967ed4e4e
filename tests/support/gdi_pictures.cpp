/*
 * Builds picture files in memory, writing bitmaps, PNGs and icons byte by byte and recording
 * metafiles through GDI. For a pattern bitmap, LayoutOf turns the kind into a Layout, Row or
 * RunLengthRows encodes the pixels by it, and BitmapFile puts headers, masks and palette in front.
 * Icon reuses Png for its PNG images, and ConvertedMetafileBody starts from the bytes of
 * EnhancedMetafile. Canvas is the other end: a surface to draw on whose pixels can be read back.
 */
#include "gdi_pictures.h"

#include "bitmap_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fixtures {

namespace {

const COLORREF kPalette[8] = {RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 255, 0),
                              RGB(0, 0, 255),   RGB(255, 255, 0),   RGB(0, 255, 255), RGB(255, 0, 255)};

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutBgr(Bytes& b, COLORREF c) {
  b.push_back(GetBValue(c));
  b.push_back(GetGValue(c));
  b.push_back(GetRValue(c));
}

struct Layout {
  int bits;
  std::uint32_t compression = BI_RGB;
  std::uint32_t headerSize = 40;
  bool topDown = false;
  std::uint32_t masks[3] = {0, 0, 0};  // stored after a 40-byte header when set
  int paletteSize = 0;
};

// A field left out of a braced list keeps its default from Layout, so {24} is an uncompressed
// bottom-up file with a 40-byte header.
Layout LayoutOf(BmpKind kind) {
  switch (kind) {
    case BmpKind::Bits1: return {1, BI_RGB, 40, false, {}, 2};
    case BmpKind::Bits4: return {4, BI_RGB, 40, false, {}, 16};
    case BmpKind::Bits8: return {8, BI_RGB, 40, false, {}, 256};
    case BmpKind::Rgb555: return {16};
    case BmpKind::BitFields565: return {16, BI_BITFIELDS, 40, false, {0xF800, 0x07E0, 0x001F}};
    case BmpKind::Bits24: return {24};
    case BmpKind::Bits24TopDown: return {24, BI_RGB, 40, true};
    case BmpKind::Bits32: return {32};
    case BmpKind::BitFields32Swapped: return {32, BI_BITFIELDS, 40, false, {0x000000FF, 0x0000FF00, 0x00FF0000}};
    case BmpKind::Rle4: return {4, BI_RLE4, 40, false, {}, 16};
    case BmpKind::Rle8: return {8, BI_RLE8, 40, false, {}, 256};
    case BmpKind::Core8: return {8, BI_RGB, 12, false, {}, 256};
    case BmpKind::Core24: return {24, BI_RGB, 12};
    case BmpKind::V5Header24: return {24, BI_RGB, 124};
  }
  return {24};
}

// Without masks, 16 bits means five per channel with red on top: red 255 becomes 31 << 10, which
// is 0x7C00.
std::uint32_t PackPixel(const Layout& l, COLORREF c) {
  const std::uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  if (l.bits == 16 && l.compression == BI_RGB) return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
  if (l.compression == BI_BITFIELDS) {
    // Scales 0..255 to the mask's width, rounding to nearest. For green 255 and mask 0x07E0 the
    // shift is 5 and the width 63, so (255 * 63 + 127) / 255 = 63 lands as 0x07E0. The mask must
    // not be zero, as the loop looks for its lowest set bit.
    auto place = [](std::uint32_t value, std::uint32_t mask) {
      int shift = 0;
      while (!((mask >> shift) & 1)) ++shift;
      const std::uint32_t width = mask >> shift;
      return ((value * width + 127) / 255) << shift;
    };
    return place(r, l.masks[0]) | place(g, l.masks[1]) | place(b, l.masks[2]);
  }
  return b | g << 8 | r << 16;
}

// One row of uncompressed pixels, padded to 4 bytes.
Bytes Row(const Layout& l, int y, bool twoColours) {
  Bytes row;
  if (l.bits <= 8) {
    std::uint32_t acc = 0;
    int used = 0;
    for (int x = 0; x < kWidth; ++x) {
      const int index = twoColours ? PatternIndex(x, y) & 1 : PatternIndex(x, y);
      // The leftmost pixel ends up in the highest bits. Row 0 at 4 bits has indexes 0 to 4 and
      // becomes 01 23 40, then one zero byte of padding.
      acc = acc << l.bits | static_cast<std::uint32_t>(index);
      used += l.bits;
      if (used == 8) {
        row.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        used = 0;
      }
    }
    if (used) row.push_back(static_cast<std::uint8_t>(acc << (8 - used)));
  } else {
    for (int x = 0; x < kWidth; ++x) {
      const COLORREF c = PatternColour(x, y);
      if (l.bits == 24) PutBgr(row, c);
      else if (l.bits == 16) Put16(row, PackPixel(l, c));
      else Put32(row, PackPixel(l, c));
    }
  }
  while (row.size() % 4) row.push_back(0);
  return row;
}

// Runs of equal pixels, one row after the other, bottom-up.
Bytes RunLengthRows(const Layout& l) {
  Bytes out;
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth;) {
      // Neighbours in a pattern row never share an index, so each run is 1 long and a row takes
      // ten bytes plus its end mark. A much wider picture would need runs capped at 255, the most
      // a count byte holds.
      int run = 1;
      while (x + run < kWidth && PatternIndex(x + run, y) == PatternIndex(x, y)) ++run;
      const int index = PatternIndex(x, y);
      out.push_back(static_cast<std::uint8_t>(run));
      // A 4-bit run alternates between the two halves of its byte, so both hold the same index: 3
      // becomes 0x33.
      out.push_back(static_cast<std::uint8_t>(l.bits == 4 ? (index << 4 | index) : index));
      x += run;
    }
    out.push_back(0);
    out.push_back(0);  // end of line
  }
  out.push_back(0);
  out.push_back(1);  // end of bitmap
  return out;
}

// Takes pixels already encoded for the same layout. The pixel offset can be set only once headers,
// masks and palette are in, and the file size after the pixels: an 8-bit file with a 40-byte
// header has its pixels at 14 + 40 + 1024 = 1078.
Bytes BitmapFile(const Layout& l, const Bytes& pixels, bool twoColours) {
  Bytes b = {'B', 'M'};
  Put32(b, 0);  // file size, set below
  Put32(b, 0);
  Put32(b, 0);  // pixel offset, set below
  if (l.headerSize == 12) {
    Put32(b, 12);
    Put16(b, kWidth);
    Put16(b, kHeight);
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(l.bits));
  } else {
    Put32(b, l.headerSize);
    Put32(b, kWidth);
    Put32(b, static_cast<std::uint32_t>(l.topDown ? -kHeight : kHeight));
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(l.bits));
    Put32(b, l.compression);
    Put32(b, l.compression == BI_RLE4 || l.compression == BI_RLE8 ? static_cast<std::uint32_t>(pixels.size()) : 0);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    b.resize(14 + l.headerSize, 0);  // the rest of a larger header stays zero
    if (l.compression == BI_BITFIELDS)
      for (std::uint32_t m : l.masks) Put32(b, m);
  }
  for (int i = 0; i < l.paletteSize; ++i) {
    // In the two-colour file, entries 0 and 1 are red and green, not the black and white that
    // kPalette starts with.
    const COLORREF c = twoColours ? kPalette[(i + 2) % 8] : kPalette[i % 8];
    PutBgr(b, c);
    if (l.headerSize != 12) b.push_back(0);
  }
  Set32(b, 10, static_cast<std::uint32_t>(b.size()));
  b.insert(b.end(), pixels.begin(), pixels.end());
  Set32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void PutBig32(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The type must have at least four characters. The length counts the data alone, while the
// checksum covers type and data, so an empty chunk still has one.
void PngChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBig32(out, Crc32(typed.data(), typed.size()));
}

}  // namespace

// Row 0 holds 0 to 4, row 1 holds 3 to 7 and row 2 holds 6, 7, 0, 1, 2, so all eight colours occur
// and a flipped picture differs. Coordinates must not be negative, as % could then give a negative
// index.
int PatternIndex(int x, int y) { return (x + 3 * y) % 8; }
COLORREF PaletteColour(int index) { return kPalette[index % 8]; }
COLORREF PatternColour(int x, int y) { return kPalette[PatternIndex(x, y)]; }

Bytes Bitmap(BmpKind kind) {
  const Layout l = LayoutOf(kind);
  const bool twoColours = kind == BmpKind::Bits1;
  if (l.compression == BI_RLE4 || l.compression == BI_RLE8) return BitmapFile(l, RunLengthRows(l), false);
  Bytes pixels;
  for (int i = 0; i < kHeight; ++i) {
    const int y = l.topDown ? i : kHeight - 1 - i;
    const Bytes row = Row(l, y, twoColours);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  return BitmapFile(l, pixels, twoColours);
}

Bytes SolidBitmap(int width, int height, COLORREF colour) { return SolidBmp24(width, height, colour); }

Bytes Png(int width, int height, COLORREF left, COLORREF right) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBig32(ihdr, static_cast<std::uint32_t>(width));
  PutBig32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  PngChunk(out, "IHDR", ihdr);
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const COLORREF c = x < width / 2 ? left : right;
      raw.insert(raw.end(), {GetRValue(c), GetGValue(c), GetBValue(c), 255});
    }
  }
  // zlib stream of stored deflate blocks.
  Bytes z = {0x78, 0x01};
  // A stored block holds at most 65535 bytes, so larger pictures need several, and only the last
  // has its final flag set. A 200 x 200 picture is 200 * 801 = 160200 bytes, in blocks of 65535,
  // 65535 and 29130.
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    z.push_back(at + n == raw.size() ? 1 : 0);
    Put16(z, static_cast<std::uint32_t>(n));
    Put16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
  }
  // The Adler-32 sum runs over the raw bytes, not the blocks, and is stored high byte first,
  // unlike the block lengths.
  std::uint32_t a = 1, b2 = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b2 = (b2 + a) % 65521;
  }
  PutBig32(z, b2 << 16 | a);
  PngChunk(out, "IDAT", z);
  PngChunk(out, "IEND", {});
  return out;
}

Bytes Icon(const std::vector<IconImage>& images) {
  std::vector<Bytes> data;
  for (const IconImage& im : images) {
    if (im.png) {
      data.push_back(Png(im.size, im.size, im.colour, im.colour));
      continue;
    }
    Bytes d;
    Put32(d, 40);
    Put32(d, static_cast<std::uint32_t>(im.size));
    Put32(d, static_cast<std::uint32_t>(im.size * 2));  // colour rows and mask rows
    Put16(d, 1);
    Put16(d, 32);
    d.resize(40, 0);
    for (int i = 0; i < im.size * im.size; ++i) {
      PutBgr(d, im.colour);
      d.push_back(255);
    }
    // Mask rows have one bit per pixel, padded to 4 bytes: 16 pixels take 4 bytes, 48 take 8. Zero
    // mask bits and an alpha of 255 leave the whole square opaque.
    const std::size_t maskStride = static_cast<std::size_t>((im.size + 31) / 32 * 4);
    d.resize(d.size() + maskStride * static_cast<std::size_t>(im.size), 0);
    data.push_back(d);
  }
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // One byte can't hold 256, which the icon format writes as 0; the mask gives just that.
    b.push_back(static_cast<std::uint8_t>(images[i].size & 0xFF));
    b.push_back(static_cast<std::uint8_t>(images[i].size & 0xFF));
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, static_cast<std::uint32_t>(data[i].size()));
    Put32(b, offset);
    offset += static_cast<std::uint32_t>(data[i].size());
  }
  for (const Bytes& d : data) b.insert(b.end(), d.begin(), d.end());
  return b;
}

Bytes EnhancedMetafile(int width, int height, COLORREF colour) {
  ui::WindowDC screen(nullptr);
  const int hres = GetDeviceCaps(screen.Get(), HORZRES), vres = GetDeviceCaps(screen.Get(), VERTRES);
  const int hmm = GetDeviceCaps(screen.Get(), HORZSIZE), vmm = GetDeviceCaps(screen.Get(), VERTSIZE);
  // The frame is in hundredths of a millimetre, the drawing in pixels. On a screen of 1920 pixels
  // and 480 mm, a width of 100 gives 100 * 48000 / 1920 = 2500, or 25 mm.
  const RECT frame{0, 0, MulDiv(width, hmm * 100, hres), MulDiv(height, vmm * 100, vres)};
  HDC dc = CreateEnhMetaFileW(screen.Get(), nullptr, &frame, nullptr);
  if (!dc) throw std::runtime_error("CreateEnhMetaFile");
  ui::UniqueBrush brush(CreateSolidBrush(colour));
  const RECT left{0, 0, width / 2, height};
  FillRect(dc, &left, brush.Get());
  ui::UniqueEnhMetaFile emf(CloseEnhMetaFile(dc));
  Bytes b(GetEnhMetaFileBits(emf.Get(), 0, nullptr));
  GetEnhMetaFileBits(emf.Get(), static_cast<UINT>(b.size()), b.data());
  return b;
}

Bytes WindowsMetafileBody(int units, COLORREF colour) {
  HDC dc = CreateMetaFileW(nullptr);
  if (!dc) throw std::runtime_error("CreateMetaFile");
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, units, units / 2, nullptr);
  ui::UniqueBrush brush(CreateSolidBrush(colour));
  HGDIOBJ old = SelectObject(dc, brush.Get());
  SelectObject(dc, GetStockObject(NULL_PEN));
  // Without a pen, Rectangle stops short at the right and bottom edges, so 1 is added to fill half
  // the width and the full height.
  Rectangle(dc, 0, 0, units / 2 + 1, units / 2 + 1);
  SelectObject(dc, old);
  ui::UniqueMetaFile wmf(CloseMetaFile(dc));
  Bytes b(GetMetaFileBitsEx(wmf.Get(), 0, nullptr));
  GetMetaFileBitsEx(wmf.Get(), static_cast<UINT>(b.size()), b.data());
  return b;
}

Bytes ConvertedMetafileBody(int units, COLORREF colour) {
  const Bytes emfBytes = EnhancedMetafile(units, units / 2, colour);
  ui::UniqueEnhMetaFile emf(SetEnhMetaFileBits(static_cast<UINT>(emfBytes.size()), emfBytes.data()));
  ui::WindowDC screen(nullptr);
  Bytes b(GetWinMetaFileBits(emf.Get(), 0, nullptr, MM_ANISOTROPIC, screen.Get()));
  if (b.empty()) throw std::runtime_error("GetWinMetaFileBits");
  GetWinMetaFileBits(emf.Get(), static_cast<UINT>(b.size()), b.data(), MM_ANISOTROPIC, screen.Get());
  return b;
}

Bytes Placeable(const Bytes& body, int units, std::uint16_t unitsPerInch, bool goodChecksum) {
  Bytes h;
  Put32(h, 0x9AC6CDD7);
  Put16(h, 0);
  Put16(h, 0);
  Put16(h, 0);
  Put16(h, static_cast<std::uint32_t>(units));
  Put16(h, static_cast<std::uint32_t>(units / 2));
  Put16(h, unitsPerInch);
  Put32(h, 0);
  std::uint16_t sum = 0;
  // Exclusive or of the ten words before the checksum. Flipping one bit of the result makes a
  // certain mismatch and leaves the other fields as they were.
  for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(h[i] | h[i + 1] << 8);
  Put16(h, goodChecksum ? sum : static_cast<std::uint16_t>(sum ^ 1));
  h.insert(h.end(), body.begin(), body.end());
  return h;
}

Canvas::Canvas(int width, int height) : width_(width) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  // Top-down rows let Pixel count from the upper left corner; at 32 bits a row has no padding, so
  // width_ is also its stride.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  bitmap_.Reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  dc_.Reset(CreateCompatibleDC(nullptr));
  if (!bitmap_ || !dc_) throw std::runtime_error("canvas");
  bits_ = static_cast<std::uint32_t*>(bits);
  std::fill(bits_, bits_ + width * height, 0xFFFFFFu);
  select_.emplace(dc_.Get(), bitmap_.Get());
}

// Both coordinates must lie inside the canvas. GDI may batch drawing calls, so without the flush
// the memory could still show older pixels. The bitmap keeps red in bits 16 to 23 but COLORREF
// keeps it lowest, so 0xFF8000 comes back as RGB(255, 128, 0).
COLORREF Canvas::Pixel(int x, int y) const {
  GdiFlush();
  const std::uint32_t v = bits_[y * width_ + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace fixtures
