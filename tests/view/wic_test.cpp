// PNG, GIF and TIFF through the system's imaging component: every colour
// type, transparency and orientation of files the test encodes itself,
// compared pixel for pixel with the pixels they were made from; the
// failures; the format table with the new kinds.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/gif.h"
#include "fixtures/image.h"
#include "fixtures/png.h"
#include "fixtures/textures.h"
#include "fixtures/tiff.h"
#include "fixtures/win32/canvas.h"
#include "test_files.h"
#include "ui/exceptions.h"
#include "view/bitmap.h"
#include "view/format_table.h"
#include "view/icon.h"
#include "view/jpeg_image.h"
#include "view/picture.h"
#include "view/wic_image.h"

namespace {

using fixtures::Image;
using fixtures::PngKind;
using fixtures::Rgba;

// The start-up registrations, once in this process, unless a test that
// started the whole program has made them already.
void Registered() {
  if (!view::FindClassByExtension(L"jpg")) view::RegisterJPEGFormats();
  if (!view::FindClassByExtension(L"png")) view::RegisterWICFormats();
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Nine by seven pixels, every one different, with the alpha levels a
// composer gets wrong first: none, almost none, half, almost all, all.
Image Pattern(bool withAlpha) {
  static const std::uint8_t alphas[] = {0, 1, 127, 128, 254, 255};
  return fixtures::MakeImage(9, 7, [&](int x, int y) {
    Rgba c{std::uint8_t(x * 28 + 3), std::uint8_t(y * 36 + 5), std::uint8_t((x * 7 + y * 13) * 3), 255};
    if (withAlpha) c.a = alphas[(x + 2 * y) % 6];
    return c;
  });
}

// Few colours, some transparent (alpha 0), for the palette formats.
Image FewColours(bool withTransparent) {
  return fixtures::MakeImage(9, 7, [&](int x, int y) {
    const int k = (x / 2 + y) % 5;
    Rgba c{std::uint8_t(k * 60), std::uint8_t(250 - k * 50), std::uint8_t(k * 31 + 7), 255};
    if (withTransparent && k == 2) c.a = 0;
    else if (withTransparent && k == 4) c.a = 100;
    return c;
  });
}

COLORREF Over(const Rgba& p, COLORREF background) {
  auto mix = [&](unsigned c, unsigned under) { return (c * p.a + under * (255u - p.a) + 127) / 255; };
  return RGB(mix(p.r, GetRValue(background)), mix(p.g, GetGValue(background)), mix(p.b, GetBValue(background)));
}

COLORREF PixelOf(const view::TJPEGBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.Row(y) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

struct Fixture {
  const char* name;
  const wchar_t* file;
  fixtures::Bytes bytes;
  const view::TGraphicClass* kind;
  // What a correct decode holds at each pixel of the source image.
  Image expected;
  bool alpha;
};

Image Mapped(const Image& image, const std::function<Rgba(Rgba)>& f) {
  Image out = image;
  for (Rgba& p : out.pixels) p = f(p);
  return out;
}
Rgba Opaque(Rgba p) { return {p.r, p.g, p.b, 255}; }
Rgba Grey(Rgba p) { return {p.r, p.r, p.r, 255}; }

// Inks whose light the naive conversion gets wrong first: none, a trace,
// half, almost all and all of each ink and of black; with the light each
// gives, ink 0 being none, as a CMYK JPEG shows the same inks.
constexpr int kCmykWidth = 6, kCmykHeight = 6;
fixtures::Bytes CmykInks() {
  static const std::uint8_t levels[] = {0, 1, 127, 128, 254, 255};
  fixtures::Bytes inks;
  for (int y = 0; y < kCmykHeight; ++y)
    for (int x = 0; x < kCmykWidth; ++x)
      inks.insert(inks.end(), {levels[x], levels[(x + y) % 6], levels[(2 * x + y) % 6], levels[y]});
  return inks;
}
Image CmykLight(const fixtures::Bytes& inks) {
  return fixtures::MakeImage(kCmykWidth, kCmykHeight, [&](int x, int y) {
    const std::uint8_t* p = &inks[static_cast<std::size_t>(y * kCmykWidth + x) * 4];
    auto light = [&](int i) { return std::uint8_t(((255u - p[i]) * (255u - p[3]) + 127) / 255); };
    return Rgba{light(0), light(1), light(2), 255};
  });
}

// The same for 16-bit samples, with levels whose upper byte alone is off
// by one from the rounded 8-bit value (0xFF00 is nearer 254 than 255);
// the light from the whole samples, rounded once. With alpha, a fifth
// sample of the same levels.
std::vector<std::uint16_t> Cmyk16Samples(bool alpha) {
  static const std::uint16_t levels[] = {0, 0x00FF, 0x7F80, 0x8000, 0xFF00, 0xFFFF};
  std::vector<std::uint16_t> samples;
  for (int y = 0; y < kCmykHeight; ++y)
    for (int x = 0; x < kCmykWidth; ++x) {
      samples.insert(samples.end(), {levels[x], levels[(x + y) % 6], levels[(2 * x + y) % 6], levels[y]});
      if (alpha) samples.push_back(levels[(x + 3 * y) % 6]);
    }
  return samples;
}
Image CmykLight16(const std::vector<std::uint16_t>& samples, bool alpha) {
  const int n = alpha ? 5 : 4;
  return fixtures::MakeImage(kCmykWidth, kCmykHeight, [&](int x, int y) {
    const std::uint16_t* p = &samples[static_cast<std::size_t>((y * kCmykWidth + x) * n)];
    auto light = [&](int i) {
      return std::uint8_t(std::lround(255.0 * (1 - p[i] / 65535.0) * (1 - p[3] / 65535.0)));
    };
    return Rgba{light(0), light(1), light(2), alpha ? std::uint8_t(std::lround(p[4] / 257.0)) : std::uint8_t(255)};
  });
}
fixtures::CmykTiffLayout Cmyk16(bool bigEndian, bool lzw) {
  fixtures::CmykTiffLayout layout;
  layout.bits = 16;
  layout.bigEndian = bigEndian;
  layout.lzw = lzw;
  return layout;
}

// 10 by 6 pixels in blocks of 4 by 4, the last column and row of blocks
// cut: a colour each, exact in 5-6-5 bits, with the given alphas.
Image Blocks(const std::uint8_t (&alphas)[6]) {
  static const Rgba colours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
  return fixtures::MakeImage(10, 6, [&](int x, int y) {
    const int block = y / 4 * 3 + x / 4;
    Rgba c = colours[block];
    c.a = alphas[block];
    return c;
  });
}

std::vector<Fixture> Fixtures() {
  const Image alpha = Pattern(true), few = FewColours(true), gifFrame = Mapped(FewColours(true), [](Rgba p) {
    return p.a == 0 ? p : Opaque(p);
  });
  using fixtures::Png;
  return {
      {"png palette with tRNS", L"palette.png", Png(few, PngKind::Palette8), &view::TWICImage::PNGClass, few, true},
      {"png 24-bit", L"rgb.png", Png(alpha, PngKind::Rgb8), &view::TWICImage::PNGClass, Mapped(alpha, Opaque), false},
      {"png 32-bit alpha", L"rgba.png", Png(alpha, PngKind::Rgba8), &view::TWICImage::PNGClass, alpha, true},
      {"png grey", L"grey.png", Png(alpha, PngKind::Grey8), &view::TWICImage::PNGClass, Mapped(alpha, Grey), false},
      {"png 16-bit", L"rgb16.PNG", Png(alpha, PngKind::Rgb16), &view::TWICImage::PNGClass, Mapped(alpha, Opaque),
       false},
      {"png 16-bit grey", L"grey16.png", Png(alpha, PngKind::Grey16), &view::TWICImage::PNGClass, Mapped(alpha, Grey),
       false},
      {"gif transparent", L"t.gif", fixtures::Gif({gifFrame}), &view::TWICImage::GIFClass, gifFrame, true},
      {"tiff uncompressed", L"plain.tif", fixtures::Tiff({alpha}, false), &view::TWICImage::TIFFClass,
       Mapped(alpha, Opaque), false},
      {"tiff lzw", L"lzw.TIFF", fixtures::Tiff({alpha}, true), &view::TWICImage::TIFFClass, Mapped(alpha, Opaque),
       false},
      // Ink to light as the CMYK JPEG path turns it, not as Wine's converter
      // would (it truncates).
      {"tiff cmyk", L"cmyk.tif", fixtures::CmykTiff(kCmykWidth, kCmykHeight, CmykInks(), false),
       &view::TWICImage::TIFFClass, CmykLight(CmykInks()), false},
      {"tiff cmyk lzw", L"cmyk-lzw.tiff", fixtures::CmykTiff(kCmykWidth, kCmykHeight, CmykInks(), true),
       &view::TWICImage::TIFFClass, CmykLight(CmykInks()), false},
      {"tiff 16-bit", L"rgb16.tif", fixtures::Tiff16(alpha, false, false), &view::TWICImage::TIFFClass,
       Mapped(alpha, Opaque), false},
      {"tiff 16-bit big-endian", L"rgb16mm.tif", fixtures::Tiff16(alpha, false, true), &view::TWICImage::TIFFClass,
       Mapped(alpha, Opaque), false},
      {"tiff 16-bit big-endian with alpha", L"rgba16mm.tif", fixtures::Tiff16(alpha, true, true),
       &view::TWICImage::TIFFClass, alpha, true},
      {"tiff cmyk 16-bit", L"cmyk16.tif", fixtures::CmykTiff(kCmykWidth, kCmykHeight, Cmyk16Samples(false), Cmyk16(false, false)),
       &view::TWICImage::TIFFClass, CmykLight16(Cmyk16Samples(false), false), false},
      {"tiff cmyk 16-bit big-endian lzw", L"cmyk16mm.tif",
       fixtures::CmykTiff(kCmykWidth, kCmykHeight, Cmyk16Samples(false), Cmyk16(true, true)),
       &view::TWICImage::TIFFClass, CmykLight16(Cmyk16Samples(false), false), false},
      // Kinds found among the system's decoders, none of them ours.
      {"tga by the system's decoder", L"t.tga", fixtures::Tga(alpha), view::FindClassByExtension(L"tga"),
       Mapped(alpha, Opaque), false},
      {"dds dxt1 by the system's decoder", L"t.dds", fixtures::Dds(Blocks({255, 255, 0, 255, 255, 255}), fixtures::DdsKind::Dxt1),
       view::FindClassByExtension(L"dds"), Blocks({255, 255, 0, 255, 255, 255}), true},
      {"dds dxt5 by the system's decoder", L"t5.DDS", fixtures::Dds(Blocks({255, 128, 0, 1, 254, 64}), fixtures::DdsKind::Dxt5),
       view::FindClassByExtension(L"dds"), Blocks({255, 128, 0, 1, 254, 64}), true},
  };
}

TEST(WicPictures, EachKindDecodesToItsPixelsOverTheScreenAndThePaperColour) {
  Registered();
  ASSERT_TRUE(view::WICAvailable());
  tavik_test::TempDir dir;
  const COLORREF screen = RGB(40, 90, 200), paper = RGB(255, 255, 255);
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    ASSERT_NE(f.kind, nullptr) << "not registered";
    view::TPicture picture;
    ASSERT_NO_THROW(picture.LoadByExtension(dir.Write(f.file, f.bytes)));
    auto* wic = dynamic_cast<view::TWICImage*>(picture.Graphic());
    ASSERT_NE(wic, nullptr);
    EXPECT_EQ(&wic->GraphicClass(), f.kind);
    ASSERT_EQ(picture.Width(), f.expected.width);
    ASSERT_EQ(picture.Height(), f.expected.height);
    EXPECT_EQ(wic->HasAlpha(), f.alpha);

    // On screen: drawn over the display's colour, opaque.
    wic->SetBackground(screen);
    fixtures::Canvas canvas(f.expected.width, f.expected.height);
    wic->Draw(canvas.Dc(), RECT{0, 0, f.expected.width, f.expected.height});
    int wrong = 0;
    for (int y = 0; y < f.expected.height; ++y)
      for (int x = 0; x < f.expected.width; ++x)
        if (canvas.Pixel(x, y) != Over(f.expected.At(x, y), screen) && wrong++ < 3)
          ADD_FAILURE() << "screen pixel " << x << "," << y << ": " << std::hex << canvas.Pixel(x, y) << " expected "
                        << Over(f.expected.At(x, y), screen);
    EXPECT_EQ(wrong, 0);

    // For the printer: over white, and the decode is not repeated.
    const view::TJPEGBitmap* decoded = wic->DecodedBitmap();
    const auto printed = wic->ShownBitmap(paper);
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(wic->DecodedBitmap(), decoded);
    for (int y = 0; y < f.expected.height; ++y)
      for (int x = 0; x < f.expected.width; ++x)
        if (PixelOf(*printed, x, y) != Over(f.expected.At(x, y), paper) && wrong++ < 3)
          ADD_FAILURE() << "paper pixel " << x << "," << y << ": " << std::hex << PixelOf(*printed, x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wic->ShownBitmap(paper), printed) << "made again for the same colour";
  }
}

TEST(WicPictures, GifShowsItsFirstFrameAndTiffItsFirstPage) {
  Registered();
  tavik_test::TempDir dir;
  const Image red = fixtures::MakeImage(6, 4, [](int, int) { return Rgba{255, 0, 0, 255}; });
  const Image blue = fixtures::MakeImage(6, 4, [](int, int) { return Rgba{0, 0, 255, 255}; });
  const Image wide = fixtures::MakeImage(10, 3, [](int, int) { return Rgba{0, 0, 255, 255}; });
  for (const auto& file : {dir.Write(L"two.gif", fixtures::Gif({red, blue})),
                           dir.Write(L"two.tif", fixtures::Tiff({red, wide}, true))}) {
    view::TPicture picture;
    picture.LoadByExtension(file);
    EXPECT_EQ(picture.Width(), 6) << Narrow(file);
    EXPECT_EQ(picture.Height(), 4) << Narrow(file);
    fixtures::Canvas canvas(6, 4);
    picture.Graphic()->Draw(canvas.Dc(), RECT{0, 0, 6, 4});
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(255, 0, 0)) << Narrow(file);
    EXPECT_EQ(canvas.Pixel(5, 3), RGB(255, 0, 0)) << Narrow(file);
  }
}

// The shown corners of a 4 by 2 picture whose stored corners are red, green
// (top) and blue, yellow (bottom), for each orientation, worked out by hand.
struct Corners {
  COLORREF topLeft, topRight, bottomLeft, bottomRight;
};
constexpr COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), Y = RGB(255, 255, 0);
const Corners kShown[9] = {{},           {R, G, B, Y}, {G, R, Y, B}, {Y, B, G, R}, {B, Y, R, G},
                           {R, B, G, Y}, {B, R, Y, G}, {Y, G, B, R}, {G, Y, R, B}};

Image CornerImage() {
  return fixtures::MakeImage(4, 2, [](int x, int y) {
    const COLORREF c = y == 0 ? (x < 2 ? R : G) : (x < 2 ? B : Y);
    return Rgba{GetRValue(c), GetGValue(c), GetBValue(c), 255};
  });
}

Corners ShownCorners(view::TGraphic& graphic) {
  const int w = graphic.Width(), h = graphic.Height();
  fixtures::Canvas canvas(w, h);
  graphic.Draw(canvas.Dc(), RECT{0, 0, w, h});
  return {canvas.Pixel(0, 0), canvas.Pixel(w - 1, 0), canvas.Pixel(0, h - 1), canvas.Pixel(w - 1, h - 1)};
}

TEST(WicPictures, TiffAndPngOrientationTagsTurnThePictureUnlessSwitchedOff) {
  Registered();
  tavik_test::TempDir dir;
  for (int o = 1; o <= 8; ++o) {
    const bool swaps = o >= 5;
    for (const auto& file : {dir.Write(L"o.tif", fixtures::Tiff({CornerImage()}, false, o)),
                             dir.Write(L"o.png", fixtures::Png(CornerImage(), PngKind::Rgb8, o))}) {
      SCOPED_TRACE(Narrow(file) + " orientation " + std::to_string(o));
      view::TPicture picture;
      picture.LoadByExtension(file);
      auto& wic = dynamic_cast<view::TWICImage&>(*picture.Graphic());
      EXPECT_EQ(wic.FileOrientation(), o);
      EXPECT_EQ(picture.Width(), swaps ? 2 : 4);
      EXPECT_EQ(picture.Height(), swaps ? 4 : 2);
      const Corners c = ShownCorners(wic);
      EXPECT_EQ(c.topLeft, kShown[o].topLeft);
      EXPECT_EQ(c.topRight, kShown[o].topRight);
      EXPECT_EQ(c.bottomLeft, kShown[o].bottomLeft);
      EXPECT_EQ(c.bottomRight, kShown[o].bottomRight);

      int changes = 0;
      picture.OnChange = [&](view::TPicture*) { ++changes; };
      wic.SetAutoOrient(false);
      EXPECT_EQ(changes, o == 1 ? 0 : 1) << "only a picture that changes notifies";
      EXPECT_EQ(picture.Width(), 4);
      const Corners stored = ShownCorners(wic);
      EXPECT_EQ(stored.topRight, G);
      EXPECT_EQ(stored.bottomLeft, B);
    }
  }
}

// One row of the table of files that do not load.
struct BadFile {
  const char* name;
  const wchar_t* file;
  fixtures::Bytes bytes;
  const wchar_t* cls;
  const wchar_t* message;
};

// Each file fails its load with its class and message, and the picture
// shown before stays.
template <std::size_t N>
void ExpectEachRefused(view::TPicture& picture, const tavik_test::TempDir& dir, const BadFile (&cases)[N],
                       const view::TGraphic* before) {
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      picture.LoadByExtension(dir.Write(c.file, c.bytes));
      ADD_FAILURE() << "loaded";
    } catch (const ui::EInvalidGraphic& e) {
      EXPECT_EQ(Narrow(e.ClassName()), Narrow(c.cls));
      EXPECT_EQ(Narrow(e.Message()), Narrow(c.message));
    }
    EXPECT_EQ(picture.Graphic(), before);
  }
}

fixtures::Bytes Text(const char* s) { return fixtures::Bytes(s, s + std::char_traits<char>::length(s)); }

TEST(WicPictures, FilesWicCannotDecodeAreInvalidPicturesOfTheirExtension) {
  Registered();
  const fixtures::Bytes png = fixtures::Png(Pattern(true), PngKind::Rgba8);
  fixtures::Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  fixtures::Bytes noWidth = png;
  for (int i = 16; i < 20; ++i) noWidth[i] = 0;  // the header's width
  const fixtures::Bytes gif = fixtures::Gif({FewColours(false)});
  const BadFile cases[] = {
      {"png cut in its image data", L"cut.png", cut, L"EInvalidGraphic", L"PNG image is not valid"},
      {"png of width 0", L"zero.png", noWidth, L"EInvalidGraphic", L"PNG image is not valid"},
      {"text as png", L"t.png", Text("Hello, world! This is text."), L"EInvalidGraphic", L"PNG image is not valid"},
      {"empty png", L"e.png", {}, L"EInvalidGraphic", L"PNG image is not valid"},
      {"gif named png", L"g.png", gif, L"EInvalidGraphic", L"PNG image is not valid"},
      {"text as gif", L"t.gif", Text("GIF89a but nothing more"), L"EInvalidGraphic", L"GIF image is not valid"},
      {"text as tif", L"t.tif", Text("II*\0 is not enough"), L"EInvalidGraphic", L"TIFF image is not valid"},
      {"png named jpg", L"p.jpg", png, L"EJPEG", L"JPEG error #53"},
  };
  tavik_test::TempDir dir;
  view::TPicture picture;
  picture.LoadByExtension(dir.Write(L"good.png", fixtures::Png(Pattern(false), PngKind::Rgb8)));
  const view::TGraphic* before = picture.Graphic();
  ExpectEachRefused(picture, dir, cases, before);
  try {
    picture.LoadByExtension(dir.Path() + L"\\missing.png");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const ui::EFOpenError& e) {
    EXPECT_EQ(Narrow(e.Message()).rfind("Cannot open file \"", 0), 0u) << Narrow(e.Message());
  }
}

// ---- Files whose structure or size is settled before WIC sees them.

void PutBig32(fixtures::Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void PutLittle16(fixtures::Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLittle32(fixtures::Bytes& b, std::size_t at, std::uint32_t v) {
  PutLittle16(b, at, v & 0xFFFF);
  PutLittle16(b, at + 2, v >> 16);
}

// A small PNG whose header claims another size.
fixtures::Bytes PngClaiming(std::uint32_t width, std::uint32_t height) {
  const fixtures::Bytes png = fixtures::Png(Pattern(false), PngKind::Rgb8);
  fixtures::Bytes header(png.begin() + 16, png.begin() + 29);
  PutBig32(header, 0, width);
  PutBig32(header, 4, height);
  fixtures::Bytes claiming = fixtures::PngSignature();
  fixtures::PngChunk(claiming, "IHDR", header);
  claiming.insert(claiming.end(), png.begin() + 33, png.end());
  return claiming;
}

// A small GIF whose logical screen and first image claim another size.
fixtures::Bytes GifClaiming(std::uint16_t width, std::uint16_t height) {
  fixtures::Bytes gif = fixtures::Gif({FewColours(false)});
  PutLittle16(gif, 6, width);
  PutLittle16(gif, 8, height);
  const std::size_t image = 13 + (std::size_t{3} << ((gif[10] & 7) + 1)) + 8;  // after the graphic control
  PutLittle16(gif, image + 5, width);
  PutLittle16(gif, image + 7, height);
  return gif;
}

// A small TIFF whose first directory claims another size (its LONG width,
// height and rows per strip).
fixtures::Bytes TiffClaiming(std::uint32_t width, std::uint32_t height) {
  fixtures::Bytes tiff = fixtures::Tiff({Pattern(false)}, false);
  const std::size_t directory = tiff[4] | tiff[5] << 8, count = tiff[directory] | tiff[directory + 1] << 8;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    const unsigned tag = tiff[entry] | tiff[entry + 1] << 8;
    if (tag == 256) PutLittle32(tiff, entry + 8, width);
    if (tag == 257 || tag == 278) PutLittle32(tiff, entry + 8, height);
  }
  return tiff;
}

// The GIF without the global colour table it had: its image has none either.
fixtures::Bytes GifWithoutColourTables() {
  fixtures::Bytes gif = fixtures::Gif({FewColours(false)});
  const std::size_t table = std::size_t{3} << ((gif[10] & 7) + 1);
  gif.erase(gif.begin() + 13, gif.begin() + 13 + static_cast<std::ptrdiff_t>(table));
  gif[10] &= 0x7F;
  return gif;
}

fixtures::Bytes Cut(fixtures::Bytes bytes, std::size_t less) {
  bytes.resize(bytes.size() - less);
  return bytes;
}

TEST(WicPictures, BrokenStructuresAreRefusedBeforeWicSeesThem) {
  Registered();
  const fixtures::Bytes png = fixtures::Png(Pattern(false), PngKind::Rgb8);
  // The header chunk moved behind the image data.
  fixtures::Bytes headerLast(png.begin(), png.begin() + 8);
  headerLast.insert(headerLast.end(), png.begin() + 33, png.end() - 12);
  headerLast.insert(headerLast.end(), png.begin() + 8, png.begin() + 33);
  headerLast.insert(headerLast.end(), png.end() - 12, png.end());
  fixtures::Bytes longEnd = png;
  PutBig32(longEnd, longEnd.size() - 12, 100);  // IEND claims 100 bytes it has not
  fixtures::Bytes tiffOutside = fixtures::Tiff({Pattern(false)}, false);
  PutLittle32(tiffOutside, 4, static_cast<std::uint32_t>(tiffOutside.size() + 100));
  const BadFile cases[] = {
      // Wine's decoder reads through the missing table (address 0).
      {"gif without any colour table", L"nopalette.gif", GifWithoutColourTables(), L"EInvalidGraphic",
       L"GIF image is not valid"},
      // The trailer, the data's end block and two bytes of its last block gone.
      {"gif whose image data runs past the end", L"cut.gif", Cut(fixtures::Gif({FewColours(false)}), 4),
       L"EInvalidGraphic", L"GIF image is not valid"},
      {"png without IHDR first", L"late.png", headerLast, L"EInvalidGraphic", L"PNG image is not valid"},
      {"png with a chunk past the end", L"long.png", longEnd, L"EInvalidGraphic", L"PNG image is not valid"},
      {"tif whose first directory is outside the file", L"outside.tif", tiffOutside, L"EInvalidGraphic",
       L"TIFF image is not valid"},
  };
  tavik_test::TempDir dir;
  view::TPicture picture;
  picture.LoadByExtension(dir.Write(L"good.gif", fixtures::Gif({FewColours(false)})));
  const view::TGraphic* before = picture.Graphic();
  ExpectEachRefused(picture, dir, cases, before);
}

// The process's memory in use and the most it has used. Wine reports the
// pages really touched, so a buffer shows when it is written, not when it
// is reserved; its commit figures have no peak.
struct MemoryUse {
  std::uint64_t now, peak;
};
MemoryUse Memory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
  return {counters.WorkingSetSize, counters.PeakWorkingSetSize};
}

TEST(WicPictures, FramesTooLargeToHoldAreOutOfMemoryBeforeAnyPixelIsDecoded) {
  Registered();
  const struct {
    const char* name;
    const wchar_t* file;
    fixtures::Bytes bytes;
  } cases[] = {
      // Every row there to decode, as in a real file of this shape.
      {"png 25200 x 33300, coded in full", L"huge.png", fixtures::ZeroPng(25200, 33300)},
      {"png 30000 x 30000", L"square.png", PngClaiming(30000, 30000)},
      {"png one pixel over the limit", L"over.png", PngClaiming(16385, 16384)},
      {"png 2^31-1 wide", L"wide.png", PngClaiming(0x7FFFFFFF, 1)},
      {"gif 65535 x 65535", L"huge.gif", GifClaiming(65535, 65535)},
      {"gif 20000 x 20000", L"square.gif", GifClaiming(20000, 20000)},
      {"tif 30000 x 30000", L"huge.tif", TiffClaiming(30000, 30000)},
  };
  tavik_test::TempDir dir;
  view::TPicture picture;
  picture.LoadByExtension(dir.Write(L"good.png", fixtures::Png(Pattern(false), PngKind::Rgb8)));
  const view::TGraphic* before = picture.Graphic();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = dir.Write(c.file, c.bytes);
    const MemoryUse start = Memory();
    try {
      picture.LoadByExtension(path);
      ADD_FAILURE() << "loaded";
    } catch (const ui::Exception& e) {
      EXPECT_EQ(Narrow(e.ClassName()), "EOutOfMemory");
      EXPECT_EQ(Narrow(e.Message()), "Out of memory");
    }
    // Decoding the frame coded in full writes over a hundred megabytes; the
    // file and its copies take a few. (The others hold too little data for
    // a decoder to write much: for them the error tells.) A peak already
    // higher hides a rise below it, but never makes one up.
    const std::uint64_t allowed = std::max(start.peak, start.now + (std::uint64_t{16} << 20));
    EXPECT_LE(Memory().peak, allowed) << "in use before: " << start.now;
    EXPECT_EQ(picture.Graphic(), before);
  }
  // The largest frame that may be held is still given to WIC: 2^28 pixels
  // claimed by a file that holds 63 of them is WIC's to refuse.
  try {
    picture.LoadByExtension(dir.Write(L"limit.png", PngClaiming(16384, 16384)));
    ADD_FAILURE() << "loaded";
  } catch (const ui::EInvalidGraphic& e) {
    EXPECT_EQ(Narrow(e.Message()), "PNG image is not valid");
  }
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  for (size_t at = 0;;) {
    const size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end - at));
    if (end == std::wstring::npos) return parts;
    at = end + 1;
  }
}

TEST(WicPictures, TheTableEndsWithOurKindsThenTheSystemsDecodersAndTheStringsShowThemFirst) {
  Registered();
  const auto& entries = view::FileFormats().Entries();
  const auto png = std::find_if(entries.begin(), entries.end(), [](const view::TFileFormat& e) {
    return e.extension == L"png";
  });
  ASSERT_NE(png, entries.end());
  ASSERT_GE(entries.end() - png, 4);
  const struct {
    const wchar_t *ext, *description;
    const view::TGraphicClass* kind;
  } expected[] = {{L"png", L"PNG Image File", &view::TWICImage::PNGClass},
                  {L"gif", L"GIF Image File", &view::TWICImage::GIFClass},
                  {L"tif", L"TIFF Image File", &view::TWICImage::TIFFClass},
                  {L"tiff", L"TIFF Image File", &view::TWICImage::TIFFClass}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(png[i].extension, expected[i].ext);
    EXPECT_EQ(png[i].description, expected[i].description);
    EXPECT_EQ(png[i].graphicClass, expected[i].kind);
  }
  EXPECT_EQ(png[-1].extension, L"jpg") << "after the existing entries";

  // Then what Wine's decoders read and no reader of ours does: each a
  // WIC kind of its own, described by its extension.
  std::vector<std::wstring> system;
  for (auto e = png + 4; e != entries.end(); ++e) {
    system.push_back(e->extension);
    std::wstring upper = e->extension;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    EXPECT_EQ(e->description, upper + L" Image File");
    EXPECT_TRUE(e->graphicClass->InheritsFrom(&view::TWICImage::Class)) << Narrow(e->extension);
    EXPECT_NE(e->graphicClass, &view::TWICImage::TIFFClass);
  }
  for (const wchar_t* ext : {L"dds", L"tga"})
    EXPECT_NE(std::find(system.begin(), system.end(), ext), system.end()) << Narrow(ext);
  for (const wchar_t* ext : {L"DDS", L"Tga", L"PNG", L"Png", L"GIF", L"TIF", L"Tiff"})
    EXPECT_NE(view::FindClassByExtension(ext), nullptr) << Narrow(ext);
  // Extensions we read keep our reader, though Wine has decoders for them.
  EXPECT_EQ(view::FindClassByExtension(L"jpg"), &view::TJPEGImage::Class);
  EXPECT_EQ(view::FindClassByExtension(L"bmp"), &view::TBitmap::Class);
  EXPECT_EQ(view::FindClassByExtension(L"ico"), &view::TIcon::Class);
  EXPECT_EQ(view::FindClassByExtension(L"webp"), nullptr);

  // Every extension once in the mask, newest first; the filter's first
  // pair shows all of them, then one pair each.
  const std::wstring mask = view::BuildFileMask(view::TGraphic::Class);
  const std::vector<std::wstring> patterns = Split(mask, L';');
  EXPECT_EQ(patterns.size(), entries.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_EQ(patterns[i], L"*." + entries[entries.size() - 1 - i].extension);
    EXPECT_EQ(std::count(patterns.begin(), patterns.end(), patterns[i]), 1) << Narrow(patterns[i]);
  }
  EXPECT_EQ(patterns.back(), L"*.wmf");
  const std::wstring filter = view::BuildOpenFilter(view::TGraphic::Class);
  const std::vector<std::wstring> fields = Split(filter, L'|');
  ASSERT_EQ(fields.size(), 2 * (entries.size() + 1));
  EXPECT_EQ(fields[0], L"All (" + mask + L")");
  EXPECT_EQ(fields[1], mask);
  EXPECT_EQ(fields[2], entries.back().description + L" (*." + entries.back().extension + L")");
  EXPECT_NE(filter.find(L"|DDS Image File (*.dds)|*.dds|"), std::wstring::npos);
  const std::wstring oldest = L"|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|"
                              L"Metafiles (*.wmf)|*.wmf";
  ASSERT_GT(filter.size(), oldest.size());
  EXPECT_EQ(filter.substr(filter.size() - oldest.size()), oldest);
  EXPECT_EQ(view::BuildOpenFilter(view::TWICImage::TIFFClass),
            L"All (*.tiff;*.tif)|*.tiff;*.tif|TIFF Image File (*.tiff)|*.tiff|TIFF Image File (*.tif)|*.tif");
}

}  // namespace
