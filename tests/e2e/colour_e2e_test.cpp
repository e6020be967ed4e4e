// The real Tavik.exe and colour management: a change of the display's
// profile while it runs, seen in the pixels on the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/icc.h"
#include "fixtures/jpeg.h"
#include "monitor_profile.h"
#include "tavik_process.h"
#include "test_files.h"

namespace {

using fixtures::Bytes;
using fixtures::IccProfile;
using fixtures::IccSpace;
using tavik_test::ChildrenOfClass;
using tavik_test::ScreenPixel;
using tavik_test::TextOf;
using tavik_test::WaitFor;

// One flat colour, where Display P3 and sRGB part.
Bytes FlatJpeg() {
  fixtures::JpegShape shape;
  shape.width = 400;
  shape.height = 300;
  shape.quality = 100;
  shape.solid = true;
  shape.colour[0] = 200, shape.colour[1] = 70, shape.colour[2] = 40;
  return fixtures::MakeJpeg(shape);
}

COLORREF Lcms(COLORREF numbers, const Bytes& from, const Bytes& to) {
  const Bytes bgr = fixtures::LcmsBgr({GetBValue(numbers), GetGValue(numbers), GetRValue(numbers)}, from, to);
  return RGB(bgr[2], bgr[1], bgr[0]);
}

// Tavik started with the file, its picture shown whole.
class Shown {
 public:
  explicit Shown(const std::wstring& file)
      : tavik_(TAVIK_EXE, tavik_test::Process::kDefaultShow, nullptr, L"\"" + file + L"\"") {
    main_ = tavik_.FindWindowOf(L"TavikForm", nullptr);
    if (!main_) return;
    const std::vector<HWND> images = ChildrenOfClass(main_, L"TavikImage");
    if (images.size() == 1 && WaitFor([&] { return TextOf(main_) == L"Tavik - Картинка Загружена"; }))
      image_ = images[0];
  }
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  ~Shown() {
    if (main_) PostMessageW(main_, WM_CLOSE, 0, 0);
    tavik_.ExitCode();
  }
  HWND Main() const { return main_; }
  HWND Image() const { return image_; }
  COLORREF Middle() const { return ScreenPixel(image_, 200, 150); }
  // Waits until the middle of the picture shows the colour, within one step.
  bool Shows(COLORREF c) const {
    return WaitFor([&] { return tavik_test::Near(Middle(), c, 1); });
  }

 private:
  tavik_test::Process tavik_;
  HWND main_ = nullptr;
  HWND image_ = nullptr;
};

std::string Hex(COLORREF c) {
  char s[16];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return s;
}

// Windows tells every window of a change of the display's settings, and
// of the system's, without saying that the colour profile changed: either
// sends the program to read it again.
TEST(TavikExeColour, AChangeOfTheDisplaysProfileWhileShowingConvertsThePictureIntoIt) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  tavik_test::TempDir dir;
  const Shown shown(dir.Write(L"plain.jpg", FlatJpeg()));
  ASSERT_NE(shown.Image(), nullptr) << "the picture did not show";
  ASSERT_TRUE(WaitFor([&] { return tavik_test::Near(shown.Middle(), RGB(200, 70, 40), 3); }))
      << "shown " << Hex(shown.Middle());
  const COLORREF numbers = shown.Middle();
  const COLORREF inP3 = Lcms(numbers, {}, p3);
  ASSERT_FALSE(tavik_test::Near(numbers, inP3, 4)) << "a colour that tells the two apart";
  for (UINT message : {WM_DISPLAYCHANGE, WM_SETTINGCHANGE}) {
    SCOPED_TRACE(message == WM_DISPLAYCHANGE ? "display settings" : "system settings");
    const auto tell = [&] {
      DWORD_PTR result = 0;
      SendMessageTimeoutW(shown.Main(), message, 0, 0, SMTO_ABORTIFHUNG, tavik_test::kHungMs, &result);
    };
    {
      const tavik_test::MonitorProfileScope monitor(p3);
      tell();
      EXPECT_TRUE(shown.Shows(inP3)) << "shown " << Hex(shown.Middle()) << ", lcms2 " << Hex(inP3);
    }
    tell();
    EXPECT_TRUE(WaitFor([&] { return shown.Middle() == numbers; })) << Hex(shown.Middle());
  }
}

}  // namespace
