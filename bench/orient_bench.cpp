// The cost of showing a photo turned, and of a PNG through WIC: for a
// 6000 x 4000 picture, the turn of its decoded bitmap at each orientation
// value, 24 and 8 bits; for a 3000 x 2000 PNG with alpha, the load (the
// whole decode) and the first composition over a background colour.
// Run: wine orient_bench.exe
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/image.h"
#include "fixtures/png.h"
#include "ui/streams.h"
#include "view/jpeg_bitmap.h"
#include "view/wic_image.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

void TurnBitmaps() {
  for (int bits : {24, 8}) {
    view::TJPEGBitmap stored;
    stored.Create(6000, 4000, bits, std::vector<RGBQUAD>(bits == 8 ? 256 : 0));
    for (int y = 0; y < stored.Height(); ++y)
      for (std::size_t i = 0; i < stored.Stride(); ++i) stored.Row(y)[i] = static_cast<std::uint8_t>(i * 7 + y);
    for (int o = 2; o <= 8; ++o) {
      const auto start = Clock::now();
      const std::unique_ptr<view::TJPEGBitmap> shown = view::OrientBitmap(stored, static_cast<formats::Orientation>(o));
      std::printf("turn 6000x4000 %2d-bit, orientation %d: %7.1f ms (%dx%d)\n", bits, o, Ms(start), shown->Width(),
                  shown->Height());
    }
  }
}

void DecodePng() {
  const fixtures::Bytes png = fixtures::Png(
      fixtures::MakeImage(3000, 2000,
                               [](int x, int y) {
                                 return fixtures::Rgba{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y),
                                                            std::uint8_t(x * y)};
                               }),
      fixtures::PngKind::Rgba8);
  ui::TMemoryStream stream;
  stream.SetSize(png.size());
  std::copy(png.begin(), png.end(), const_cast<std::uint8_t*>(stream.Memory()));
  std::unique_ptr<view::TGraphic> graphic = view::TWICImage::PNGClass.create();
  auto start = Clock::now();
  graphic->LoadFromStream(stream);
  std::printf("load 3000x2000 RGBA PNG (%zu bytes, stored): %7.1f ms\n", png.size(), Ms(start));
  auto& wic = static_cast<view::TWICImage&>(*graphic);
  start = Clock::now();
  wic.ShownBitmap(RGB(192, 192, 192));
  std::printf("compose it over a colour: %7.1f ms\n", Ms(start));
  start = Clock::now();
  wic.ShownBitmap(RGB(192, 192, 192));
  std::printf("ask again for the same colour: %7.3f ms\n", Ms(start));
}

}  // namespace

int wmain() {
  TurnBitmaps();
  DecodePng();
  return 0;
}
