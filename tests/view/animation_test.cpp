// Animated GIF: each frame composed over what the frames before it left,
// as its disposal says, with transparency and the delays browsers use;
// and the frames' structure as our reader finds it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fixtures/gif.h"
#include "fixtures/image.h"
#include "fixtures/tiff.h"
#include "fixtures/win32/canvas.h"
#include "formats/gif_reader.h"
#include "test_files.h"
#include "view/format_table.h"
#include "view/jpeg_image.h"
#include "view/picture.h"
#include "view/wic_image.h"

namespace {

using fixtures::Rgba;

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 200, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255},
    kClear{0, 0, 0, 0};
// The colour passed in to lie beneath the frames. It differs from the frames' own colours, so an
// uncovered pixel cannot pass for a painted one.
constexpr COLORREF kUnder = RGB(40, 90, 200);

fixtures::Image Filled(int w, int h, Rgba c) {
  return fixtures::MakeImage(w, h, [&](int, int) { return c; });
}

// A 4 by 2 screen: red whole and kept; green over the top-left half of the
// top row, put back to the background; blue over the right half of the
// bottom row, put back to what was before it; a frame whose left pixel is
// transparent and right one yellow over the left of the bottom row.
// Delays 0, 5, 1 and 2 hundredths; it loops for ever.
fixtures::Bytes FourFrames() {
  // After each picture come its left, top, delay and disposal number. The blue frame's 2, 1, 1, 3
  // puts it at x 2, y 1 for one hundredth, with the disposal read back as Previous. The last
  // argument, 0, is the loop count.
  return fixtures::AnimatedGif(4, 2, {{Filled(4, 2, kRed), 0, 0, 0, 1},
                                      {Filled(2, 1, kGreen), 0, 0, 5, 2},
                                      {Filled(2, 1, kBlue), 2, 1, 1, 3},
                                      {fixtures::MakeImage(2, 1, [](int x, int) { return x ? kYellow : kClear; }),
                                       0, 1, 2, 1}},
                               0);
}

// What each frame shows, row by row; '.' is the background.
const char* const kShown[4][2] = {{"RRRR", "RRRR"}, {"GGRR", "RRRR"}, {"..RR", "RRBB"}, {"..RR", "RYRR"}};
// In milliseconds: delays of 0 and 1 hundredths both become 100, while 5 gives 50 and 2 gives 20.
const unsigned kDelays[4] = {100, 50, 100, 20};

COLORREF Expected(char c) {
  switch (c) {
    case 'R': return RGB(255, 0, 0);
    case 'G': return RGB(0, 200, 0);
    case 'B': return RGB(0, 0, 255);
    case 'Y': return RGB(255, 255, 0);
    default: return kUnder;
  }
}

// Checks the frame now showing against kShown and kDelays; it does not move the animation. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectFrame(view::TWICImage& gif, int frame) {
  SCOPED_TRACE("frame " + std::to_string(frame));
  ASSERT_EQ(gif.FrameIndex(), frame);
  EXPECT_EQ(gif.FrameDelayMs(), kDelays[frame]);
  // Uncovered pixels come out as kUnder, which is what Expected gives for '.'.
  const auto shown = gif.ShownBitmap(kUnder);
  ASSERT_NE(shown, nullptr);
  // The size must be right before the loops below read rows and pixels by index.
  ASSERT_EQ(shown->Width(), 4);
  ASSERT_EQ(shown->Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // Four bytes a pixel with blue first, so red is p[2].
      const std::uint8_t* p = shown->Row(y) + 4 * x;
      EXPECT_EQ(RGB(p[2], p[1], p[0]), Expected(kShown[frame][y][x])) << x << "," << y;
    }
}

// The tests share one process and may run in any order or alone, so each calls this first. One
// extension stands for its whole group, and a group already registered is not registered again.
void Registered() {
  if (!view::FindClassByExtension(L"jpg")) view::RegisterJPEGFormats();
  if (!view::FindClassByExtension(L"png")) view::RegisterWICFormats();
}

TEST(GifFrames, TheReaderGivesEachFramesPlaceDelayAndDisposal) {
  const fixtures::Bytes gif = FourFrames();
  const formats::GifFrames read = formats::ReadGifFrames({gif.data(), gif.size()});
  EXPECT_EQ(read.screenWidth, 4);
  EXPECT_EQ(read.screenHeight, 2);
  ASSERT_EQ(read.frames.size(), 4u);
  const struct {
    int left, top, width, height;
    unsigned delay;
    formats::GifDisposal disposal;
  } expected[] = {{0, 0, 4, 2, 100, formats::GifDisposal::Keep},
                  {0, 0, 2, 1, 50, formats::GifDisposal::Background},
                  {2, 1, 2, 1, 100, formats::GifDisposal::Previous},
                  {0, 1, 2, 1, 20, formats::GifDisposal::Keep}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.frames[i].left, expected[i].left);
    EXPECT_EQ(read.frames[i].top, expected[i].top);
    EXPECT_EQ(read.frames[i].width, expected[i].width);
    EXPECT_EQ(read.frames[i].height, expected[i].height);
    EXPECT_EQ(read.frames[i].delayMs, expected[i].delay);
    EXPECT_EQ(read.frames[i].disposal, expected[i].disposal);
  }
  // Cut inside the last frame: the frames before it stand.
  const fixtures::Bytes cut(gif.begin(), gif.end() - 12);
  EXPECT_EQ(formats::ReadGifFrames({cut.data(), cut.size()}).frames.size(), 3u);
  // Bytes that do not begin as a GIF give an empty list of frames.
  const fixtures::Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'};
  EXPECT_TRUE(formats::ReadGifFrames({text.data(), text.size()}).frames.empty());
}

TEST(GifAnimation, EachFrameIsComposedAsItsDisposalAndTransparencySayAndTheLoopStartsAfresh) {
  Registered();
  tavik_test::TempDir dir;
  view::TPicture picture;
  picture.LoadByExtension(dir.Write(L"four.gif", FourFrames()));
  auto* gif = dynamic_cast<view::TWICImage*>(picture.Graphic());
  ASSERT_NE(gif, nullptr);
  int changes = 0;
  // Set after the load, so that only the steps between frames are counted.
  picture.OnChange = [&](view::TPicture*) { ++changes; };
  ExpectFrame(*gif, 0);
  // Frame 2 shows the green put back to the background, and frame 3 the blue put back to red, with
  // red also showing through the transparent pixel. Stepping on from 3 wraps to 0, and the second
  // round must give the same pictures again.
  for (int round = 0; round < 2; ++round)
    for (int frame : {1, 2, 3, 0}) {
      gif->NextFrame();
      ExpectFrame(*gif, frame);
    }
  // Two rounds of four steps.
  EXPECT_EQ(changes, 8) << "each frame reports a change";
}

TEST(GifAnimation, AStillGifOrOneOfAFrameIsNoAnimation) {
  Registered();
  tavik_test::TempDir dir;
  view::TPicture picture;
  picture.LoadByExtension(dir.Write(L"one.gif", fixtures::Gif({Filled(3, 2, kBlue)})));
  auto* gif = dynamic_cast<view::TWICImage*>(picture.Graphic());
  ASSERT_NE(gif, nullptr);
  // A delay of 0 marks a picture that does not play. The first of FourFrames also stores 0 but
  // reports 100, so the two can be told apart.
  EXPECT_EQ(gif->FrameDelayMs(), 0u);
  // With a single frame there is nothing to step to, and the index stays at 0.
  gif->NextFrame();
  EXPECT_EQ(gif->FrameIndex(), 0);
  EXPECT_EQ(picture.Width(), 3);
}

TEST(Pages, ATiffShowsEachPageAskedForAndAnAnimationEachFrameAsItWouldPlay) {
  Registered();
  tavik_test::TempDir dir;
  view::TPicture picture;
  picture.LoadByExtension(dir.Write(L"three.tif", fixtures::Tiff({Filled(6, 4, kRed), Filled(10, 3, kBlue),
                                                                  Filled(5, 5, kGreen)},
                                                                 true)));
  view::TGraphic* tiff = picture.Graphic();
  ASSERT_NE(tiff, nullptr);
  ASSERT_EQ(tiff->PageCount(), 3);
  int changes = 0;
  picture.OnChange = [&](view::TPicture*) { ++changes; };
  // The three sizes all differ, so a size left over from another page would be noticed. The order
  // goes forward and then back to the first page.
  const struct {
    int page, width, height;
    COLORREF colour;
  } pages[] = {{1, 10, 3, RGB(0, 0, 255)}, {2, 5, 5, RGB(0, 200, 0)}, {0, 6, 4, RGB(255, 0, 0)}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    tiff->ShowPage(p.page);
    EXPECT_EQ(tiff->PageIndex(), p.page);
    // The picture takes the size of the page shown, and the canvas below is made to that size.
    ASSERT_EQ(picture.Width(), p.width);
    ASSERT_EQ(picture.Height(), p.height);
    fixtures::Canvas canvas(p.width, p.height);
    tiff->Draw(canvas.Dc(), RECT{0, 0, p.width, p.height});
    // The corner farthest from the origin is painted only if the page fills the whole rectangle.
    EXPECT_EQ(canvas.Pixel(p.width - 1, p.height - 1), p.colour);
  }
  EXPECT_EQ(changes, 3);
  // Pages count from 0, so 3 is one too many. The request is ignored, not clamped: page 0, shown
  // last by the loop, stays.
  tiff->ShowPage(3);
  EXPECT_EQ(tiff->PageIndex(), 0) << "no page past the last";

  picture.LoadByExtension(dir.Write(L"four.gif", FourFrames()));
  // The picture now holds another file's graphic, so it is fetched again and tiff is not used past
  // this point.
  auto* gif = dynamic_cast<view::TWICImage*>(picture.Graphic());
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(gif->PageCount(), 4);
  // Out of playing order on purpose: going from 0 straight to 3 must still account for frames 1
  // and 2, and going back from 3 to 1 must lose what later frames left, giving GGRR over RRRR.
  for (int frame : {3, 1, 2, 0}) {
    gif->ShowPage(frame);
    ExpectFrame(*gif, frame);
  }
}

}  // namespace
