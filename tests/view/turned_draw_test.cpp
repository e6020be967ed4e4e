// Kinds that do not turn their own pixels (bitmaps, icons, metafiles)
// turned by hand: every orientation drawn at its own size, stretched, only
// where the device context is clipped, and as the bitmap printing takes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "fixtures/bmp.h"
#include "fixtures/win32/canvas.h"
#include "fixtures/win32/gdi_metafiles.h"
#include "test_files.h"
#include "ui/handles.h"
#include "view/picture.h"

namespace {

// Where stored pixel (x, y) of a w by h picture shows under each orientation.
POINT ShownAt(int o, int x, int y, int w, int h) {
  switch (o) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {h - 1 - y, x};
    case 7: return {h - 1 - y, w - 1 - x};
    case 8: return {y, w - 1 - x};
    default: return {x, y};
  }
}

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 7 by 5 bitmap with a colour of its own at every pixel.
COLORREF PixelColour(int x, int y) { return RGB(30 * x + 10, 40 * y + 20, 200 - 10 * x - 20 * y); }

TEST(TurnedDraw, ABitmapShowsEveryOrientationAtItsSizeStretchedClippedAndForPrinting) {
  const int w = 7, h = 5;
  tavik_test::TempDir dir;
  const std::wstring path =
      dir.Write(L"p.bmp", fixtures::Bmp24(w, h, [](int x, int y) { return static_cast<std::uint32_t>(PixelColour(x, y)); }));
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    view::TPicture picture;
    picture.LoadByExtension(path);
    view::TGraphic& g = *picture.Graphic();
    g.SetTurn(static_cast<formats::Orientation>(o));
    const bool swaps = o >= 5;
    const int sw = swaps ? h : w, sh = swaps ? w : h;
    ASSERT_EQ(g.Width(), sw);
    ASSERT_EQ(g.Height(), sh);

    fixtures::Canvas own(sw + 2, sh + 2);
    g.Draw(own.Dc(), {1, 1, sw + 1, sh + 1});
    // Twice the size: each picture pixel a 2 by 2 square.
    fixtures::Canvas twice(2 * sw, 2 * sh);
    g.Draw(twice.Dc(), {0, 0, 2 * sw, 2 * sh});
    // Only the right half of the top row and the column below its end.
    fixtures::Canvas clipped(sw, sh);
    IntersectClipRect(clipped.Dc(), sw / 2, 0, sw, 1);
    g.Draw(clipped.Dc(), {0, 0, sw, sh});
    // What printing takes.
    const std::optional<view::TGraphic::BitmapOver> print = g.AsBitmapOver(kWhite);
    ASSERT_TRUE(print && print->handle);
    fixtures::Canvas printed(sw, sh);
    {
      ui::UniqueDC memory(CreateCompatibleDC(nullptr));
      ui::SelectObjectScope select(memory.Get(), print->handle);
      BitBlt(printed.Dc(), 0, 0, sw, sh, memory.Get(), 0, 0, SRCCOPY);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const POINT p = ShownAt(o, x, y, w, h);
        const COLORREF c = PixelColour(x, y);
        EXPECT_EQ(own.Pixel(p.x + 1, p.y + 1), c) << "stored " << x << "," << y;
        EXPECT_EQ(twice.Pixel(2 * p.x + 1, 2 * p.y + 1), c) << "stretched, stored " << x << "," << y;
        EXPECT_EQ(printed.Pixel(p.x, p.y), c) << "printed, stored " << x << "," << y;
        const bool inside = p.y == 0 && p.x >= sw / 2;
        EXPECT_EQ(clipped.Pixel(p.x, p.y), inside ? c : kWhite) << "clipped, stored " << x << "," << y;
      }
    // The border around the picture at its own size is left alone.
    EXPECT_EQ(own.Pixel(0, 0), kWhite);
    EXPECT_EQ(own.Pixel(sw + 1, sh + 1), kWhite);
  }
}

TEST(TurnedDraw, AMetafileTurnedIsPlayedThenTurnedOverTheDisplaysColour) {
  tavik_test::TempDir dir;
  // The left half red on a transparent ground, 40 by 20.
  view::TPicture picture;
  picture.LoadByExtension(dir.Write(L"m.emf", fixtures::EnhancedMetafile(40, 20, RGB(255, 0, 0))));
  view::TGraphic& g = *picture.Graphic();
  g.SetTurn(formats::kRotated90);
  ASSERT_EQ(g.Width(), 20);
  ASSERT_EQ(g.Height(), 40);
  const COLORREF ground = RGB(0, 128, 0);
  g.SetBackground(ground);
  fixtures::Canvas canvas(20, 40);
  g.Draw(canvas.Dc(), {0, 0, 20, 40});
  // A quarter clockwise: the stored left half is the top.
  EXPECT_EQ(canvas.Pixel(10, 5), RGB(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(10, 30), ground);
}

}  // namespace
