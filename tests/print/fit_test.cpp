// The fit of a picture to the printable area, and the stretch rule.
#include <gtest/gtest.h>
#include <windows.h>

#include <cfenv>

#include "print/fit.h"
#include "print/print_graphic.h"
#include "ui/exceptions.h"

namespace {

struct FitCase {
  int w, h, pw, ph, x, y;
};

TEST(Fit, WorkedExamples) {
  const FitCase cases[] = {
      {640, 480, 4800, 6600, 4800, 3600},    // enlarged to the full width
      {480, 640, 4800, 6600, 4800, 6400},    // enlarged to the height, then back inside the width
      {6000, 4000, 4800, 6600, 4800, 3200},  // only reduced
      {2000, 9000, 4800, 6600, 1466, 6600},  // 1466.6666 truncated, not rounded
      {4800, 3000, 4800, 6600, 4800, 3000},  // as wide as the area: its own size
      {100, 100, 4800, 6600, 4800, 4800},    // square: to the full width
      {1000, 900, 6600, 4800, 5333, 4800},   // H = 5939.9995, then fitted to the height
      {480, 640, 6600, 4800, 3600, 4800},    // portrait on a landscape area
  };
  for (const FitCase& c : cases) {
    const print::TPrintRect r = print::FitToPage(c.w, c.h, c.pw, c.ph);
    EXPECT_EQ(r.X, c.x) << c.w << "x" << c.h << " on " << c.pw << "x" << c.ph;
    EXPECT_EQ(r.Y, c.y) << c.w << "x" << c.h << " on " << c.pw << "x" << c.ph;
  }
}

TEST(Fit, AThinPictureKeepsAtLeastOneDevicePixelEachWay) {
  const FitCase cases[] = {
      {3000, 1, 2450, 3200, 2450, 1},          // 0.8166 high: a line, not an empty page
      {1, 3000, 2450, 3200, 1, 3200},          // the same standing up
      {2450, 1, 2450, 3200, 2450, 1},          // as wide as the area: its own size
      {1, 1, 2450, 3200, 2450, 2450},          // one pixel: enlarged like any square
      {2, 1, 2450, 3200, 2450, 1225},          // enlarged, nothing lost
      {65535, 2, 2450, 3200, 2450, 1},         // 0.0748 high
      {100000, 3, 2450, 3200, 2450, 1},        // 0.0735 high
      {1, 2147483647, 2450, 3200, 1, 3200},    // the widest int's aspect: 1.5e-6 wide
      {2147483647, 1, 2450, 3200, 2450, 1},    // and lying down
      {5000, 1, 1, 1, 1, 1},                   // a one-pixel area
  };
  for (const FitCase& c : cases) {
    const print::TPrintRect r = print::FitToPage(c.w, c.h, c.pw, c.ph);
    EXPECT_EQ(r.X, c.x) << c.w << "x" << c.h << " on " << c.pw << "x" << c.ph;
    EXPECT_EQ(r.Y, c.y) << c.w << "x" << c.h << " on " << c.pw << "x" << c.ph;
  }
  // Pixels twice as high as wide halve a thin picture's height once more.
  const print::TPrintRect r = print::FitToPage(3000, 1, 2450, 3200, 600, 300);
  EXPECT_EQ(r.X, 2450);
  EXPECT_EQ(r.Y, 1);
}

TEST(Fit, ZeroHeightIsAFloatingPointError) {
  try {
    print::FitToPage(0, 0, 4800, 6600);
    ADD_FAILURE() << "0 by 0 gave no error";
  } catch (const ui::EInvalidOp& e) {
    EXPECT_EQ(e.Message(), L"Invalid floating point operation");
  }
  try {
    print::FitToPage(640, 0, 4800, 6600);
    ADD_FAILURE() << "640 by 0 gave no error";
  } catch (const ui::EZeroDivide& e) {
    EXPECT_EQ(e.Message(), L"Floating point division by zero");
  }
  // The error's flags are gone, and the next fit is exact again.
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT), 0);
  const print::TPrintRect r = print::FitToPage(640, 480, 4800, 6600);
  EXPECT_EQ(r.X, 4800);
  EXPECT_EQ(r.Y, 3600);
}

TEST(Fit, FlagsLeftOverFromEarlierWorkAreNotBlamedOnTheFit) {
  volatile float zero = 0.0f;
  volatile float junk = 1.0f / zero;
  (void)junk;
  const print::TPrintRect r = print::FitToPage(640, 480, 4800, 6600);
  EXPECT_EQ(r.X, 4800);
}

TEST(Fit, EachFlagRaisesItsExceptionAndIsReset) {
  volatile float zero = 0.0f, one = 1.0f, big = 3e38f, tiny = 1e-38f;
  struct Case {
    const char* name;
    float (*make)(volatile float&, volatile float&, volatile float&, volatile float&);
    const wchar_t* className;  // nullptr: no error
    const wchar_t* message;
  } cases[] = {
      {"0/0", [](volatile float& z, volatile float&, volatile float&, volatile float&) { return z / z; },
       L"EInvalidOp", L"Invalid floating point operation"},
      {"1/0", [](volatile float& z, volatile float& o, volatile float&, volatile float&) { return o / z; },
       L"EZeroDivide", L"Floating point division by zero"},
      {"big*big", [](volatile float&, volatile float&, volatile float& b, volatile float&) { return b * b; },
       L"EOverflow", L"Floating point overflow"},
      {"tiny*tiny", [](volatile float&, volatile float&, volatile float&, volatile float& t) { return t * t; },
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile float result = c.make(zero, one, big, tiny);
    (void)result;
    try {
      print::RaiseFloatErrors();
      EXPECT_EQ(c.className, nullptr) << c.name << " raised nothing";
    } catch (const ui::EMathError& e) {
      ASSERT_NE(c.className, nullptr) << c.name;
      EXPECT_STREQ(e.ClassName(), c.className) << c.name;
      EXPECT_EQ(e.Message(), c.message) << c.name;
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << c.name;
    }
  }
}

TEST(Fit, NonSquarePixelsKeepThePictureUndistorted) {
  // 300 by 600 pixels per inch, an 8 by 10.67 inch area: a 4:3 picture
  // prints 8 inches wide and 6 inches high, 2400 by 3600 device pixels.
  const print::TPrintRect r = print::FitToPage(640, 480, 2400, 6400, 300, 600);
  EXPECT_EQ(r.X, 2400);
  EXPECT_NEAR(r.Y, 3600, 1);
  // The other way round: 600 by 300.
  const print::TPrintRect s = print::FitToPage(640, 480, 4800, 3200, 600, 300);
  EXPECT_EQ(s.X, 4800);
  EXPECT_NEAR(s.Y, 1800, 1);
}

TEST(StretchRule, HalftoneOnlyOnFewerDeviceColours) {
  struct Case {
    int device, bitmap, mode;
  } cases[] = {
      {8, 24, HALFTONE}, {4, 8, HALFTONE},  {1, 24, HALFTONE},   {8, 8, COLORONCOLOR},
      {24, 8, COLORONCOLOR}, {32, 24, COLORONCOLOR}, {32, 1, 0}, {1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(print::StretchModeFor(c.device, c.bitmap), c.mode) << c.device << " bits, bitmap " << c.bitmap;
}

}  // namespace
