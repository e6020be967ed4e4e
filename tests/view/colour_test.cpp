// Colour management of the pictures shown: files with embedded profiles
// (JPEG's APP2 chunks, PNG's iCCP or gAMA and cHRM, TIFF's ICC tag)
// against lcms2's own conversion of the same numbers; broken profiles and
// files without one shown as their numbers say; the switch; the
// read-ahead's decode; the monitor's profile as Windows gives it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/icc.h"
#include "fixtures/image.h"
#include "fixtures/jpeg.h"
#include "fixtures/png.h"
#include "fixtures/tiff.h"
#include "formats/jpeg_error_codes.h"
#include "jpeg_graphics.h"
#include "monitor_profile.h"
#include "ui/handles.h"
#include "view/colour.h"
#include "view/colour_strips.h"
#include "view/jpeg_image.h"
#include "view/wic_image.h"

namespace {

using fixtures::Bytes;
using fixtures::IccProfile;
using fixtures::IccSpace;

// The switch and the display as a test sets them, put back after it.
class ColourScope {
 public:
  explicit ColourScope(bool on, Bytes display = {}) {
    view::SetColourManaged(on);
    view::SetDisplayProfile(std::move(display));
  }
  ~ColourScope() {
    view::SetColourManaged(true);
    view::SetDisplayProfile({});
  }
  ColourScope(const ColourScope&) = delete;
  ColourScope& operator=(const ColourScope&) = delete;
};

// A photo-like picture: gradients in every channel, saturated corners.
Bytes Photo(int components = 3) {
  fixtures::JpegShape shape;
  shape.width = 48;
  shape.height = 32;
  shape.components = components;
  shape.quality = 95;
  return fixtures::MakeJpeg(shape);
}

// The decoded pixels as BGR, through the colour table of an 8-bit bitmap.
Bytes BgrOf(const view::TJPEGBitmap& bitmap) {
  Bytes bgr;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.BitCount() == 32) {
        const std::uint8_t* p = bitmap.Row(y) + 4 * x;
        bgr.insert(bgr.end(), {p[0], p[1], p[2]});
      } else {
        const RGBQUAD q = tavik_test::PixelOf(bitmap, x, y);
        bgr.insert(bgr.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed});
      }
    }
  return bgr;
}

Bytes ShownJpeg(const Bytes& file, bool managed, const view::TJPEGDecodeSettings& settings = {},
                const Bytes& display = {}) {
  ColourScope scope(managed, display);
  auto jpeg = tavik_test::Load(file);
  jpeg->SetDecodeSettings(settings);
  jpeg->DIBNeeded();
  return BgrOf(*jpeg->DecodedBitmap());
}

int Worst(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return worst;
}

// The first of the three values of each pixel, as a grey picture's samples.
Bytes FirstOfThree(const Bytes& bgr) {
  Bytes grey;
  for (std::size_t i = 0; i < bgr.size(); i += 3) grey.push_back(bgr[i]);
  return grey;
}

TEST(ColourJpeg, EachProfileAndSettingShowsWhatLcmsMakesOfTheNumbers) {
  struct Setting {
    const char* name;
    view::TJPEGDecodeSettings s;
  };
  view::TJPEGDecodeSettings half, speed, eight, grey;
  half.scale = view::jsHalf;
  speed.performance = view::jpBestSpeed;
  eight.pixelFormat = view::jf8Bit;
  grey.grayscale = true;
  const Setting settings[] = {{"24-bit", {}}, {"half", half}, {"speed", speed}, {"8-bit", eight}, {"grey", grey}};
  for (IccSpace space : {IccSpace::DisplayP3, IccSpace::AdobeRgb, IccSpace::ProPhoto}) {
    const Bytes profile = IccProfile(space);
    const Bytes file = fixtures::WithIccChunks(Photo(), profile);
    for (const Setting& setting : settings) {
      SCOPED_TRACE(std::string(setting.name) + " profile " + std::to_string(static_cast<int>(space)));
      const Bytes numbers = ShownJpeg(file, false, setting.s);
      const Bytes shown = ShownJpeg(file, true, setting.s);
      EXPECT_LE(Worst(shown, fixtures::LcmsBgr(numbers, profile, {})), 1);
      // P3's greys are sRGB's: its curve is sRGB's, its white D65.
      if (!setting.s.grayscale || space != IccSpace::DisplayP3) {
        EXPECT_GT(Worst(shown, numbers), 4) << "converted at all";
      }
    }
  }
  // A grey file with a grey profile: its greys through the profile.
  const Bytes grey22 = IccProfile(IccSpace::Grey22);
  const Bytes greyFile = fixtures::WithIccChunks(Photo(1), grey22);
  const Bytes numbers = ShownJpeg(greyFile, false);
  EXPECT_LE(Worst(ShownJpeg(greyFile, true), fixtures::LcmsGreyToBgr(FirstOfThree(numbers), grey22, {})), 1);
}

// No profile, sRGB's, or one that cannot be used: not one pixel changes,
// and nothing is raised.
TEST(ColourJpeg, FilesWithoutAUsableProfileShowTheirNumbersExactly) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  const Bytes photo = Photo();
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"no profile", photo},
      {"sRGB's profile", fixtures::WithIccChunks(photo, IccProfile(IccSpace::Srgb))},
      {"cut short", fixtures::WithIccChunks(photo, Bytes(p3.begin(), p3.begin() + 300))},
      {"size field lying", fixtures::WithIccChunks(photo, fixtures::WithSizeField(p3, 100000))},
      {"tags looping", fixtures::WithIccChunks(photo, fixtures::LoopingTags(p3))},
      {"grey profile on colour", fixtures::WithIccChunks(photo, IccProfile(IccSpace::Grey22))},
      {"chunk count lying", fixtures::WithIccChunks(photo, p3, 200, 99)},
  };
  view::TJPEGDecodeSettings eight;
  eight.pixelFormat = view::jf8Bit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const view::TJPEGDecodeSettings& s : {view::TJPEGDecodeSettings{}, eight}) {
      Bytes shown;
      ASSERT_NO_THROW(shown = ShownJpeg(c.file, true, s));
      EXPECT_EQ(shown, ShownJpeg(photo, false, s));
    }
  }
}

// CMYK photos, Adobe's inverted inks or plain ones, stored as CMYK or
// YCCK: with a CMYK profile, their inks through it as lcms2 takes them;
// without one, or with a profile of another space, the ink formula as before.
TEST(ColourJpeg, CmykPhotosWithACmykProfileShowTheirInksThroughIt) {
  const Bytes cmyk = IccProfile(IccSpace::CmykSpread);
  struct Storage {
    const char* name;
    bool adobe, ycck;
  };
  for (const Storage& storage : {Storage{"Adobe's inverted CMYK", true, false}, Storage{"Adobe's YCCK", true, true},
                                 Storage{"plain CMYK", false, false}}) {
    SCOPED_TRACE(storage.name);
    fixtures::JpegShape shape;
    shape.width = 48;
    shape.height = 32;
    shape.components = 4;
    shape.adobeMarker = storage.adobe;
    shape.ycck = storage.ycck;
    shape.quality = 100;
    // No black, so that the formula gives each ink back: light is 255 less the ink.
    const Bytes file = fixtures::EncodeJpeg(shape, [&](int y, std::uint8_t* row) {
      for (int x = 0; x < shape.width; ++x, row += 4) {
        const std::uint8_t inks[4] = {std::uint8_t(x * 5), std::uint8_t(y * 7), std::uint8_t((x + y) * 3), 0};
        for (int i = 0; i < 4; ++i) row[i] = storage.adobe ? std::uint8_t(255 - inks[i]) : inks[i];
      }
    });
    const Bytes numbers = ShownJpeg(file, false);
    Bytes inks;
    for (std::size_t i = 0; i < numbers.size(); i += 3)
      inks.insert(inks.end(), {std::uint8_t(255 - numbers[i + 2]), std::uint8_t(255 - numbers[i + 1]),
                               std::uint8_t(255 - numbers[i]), 0});
    const Bytes tagged = fixtures::WithIccChunks(file, cmyk);
    const Bytes shown = ShownJpeg(tagged, true);
    EXPECT_LE(Worst(shown, fixtures::LcmsInksToBgr(inks, cmyk, {})), 1);
    EXPECT_GT(Worst(shown, numbers), 4) << "converted at all";
    EXPECT_EQ(ShownJpeg(tagged, false), numbers) << "the switch off";
    EXPECT_EQ(ShownJpeg(file, true), numbers) << "no profile";
    EXPECT_EQ(ShownJpeg(fixtures::WithIccChunks(file, IccProfile(IccSpace::AdobeRgb)), true), numbers)
        << "a colour profile on inks";
  }
}

// The display's profile: an untagged photo is sRGB, converted into it;
// a photo in the display's own space is not changed.
TEST(ColourJpeg, AWideDisplayGetsSrgbPicturesConvertedIntoIt) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  const Bytes photo = Photo();
  const Bytes numbers = ShownJpeg(photo, false);
  EXPECT_LE(Worst(ShownJpeg(photo, true, {}, p3), fixtures::LcmsBgr(numbers, {}, p3)), 1);
  EXPECT_LE(Worst(ShownJpeg(fixtures::WithIccChunks(photo, p3), true, {}, p3), numbers), 1);
}

// The read-ahead's decode on its own is the graphic's; one made for
// another target is not taken, and a switch decodes the graphic again.
TEST(ColourJpeg, ReadAheadAndSwitchFollowTheTarget) {
  const Bytes file = fixtures::WithIccChunks(Photo(), IccProfile(IccSpace::AdobeRgb));
  ColourScope scope(true);
  view::TJPEGDecoded ahead = view::DecodeJPEG(file.data(), file.size(), {}, [](int code) {
    throw view::EJPEG(std::to_wstring(formats::SixBErrorNumber(code)));
  });
  EXPECT_EQ(BgrOf(*ahead.bitmap), ShownJpeg(file, true));

  auto jpeg = tavik_test::Load(file);
  view::SetColourManaged(false);
  jpeg->AdoptDecoded(std::move(ahead));
  EXPECT_EQ(jpeg->DecodedBitmap(), nullptr) << "converted for a target no longer in force";
  jpeg->DIBNeeded();
  const Bytes off = BgrOf(*jpeg->DecodedBitmap());
  int changes = 0;
  jpeg->OnChange = [&](view::TGraphic*) { ++changes; };
  view::SetColourManaged(true);
  jpeg->ColourChanged();
  EXPECT_EQ(changes, 1);
  jpeg->DIBNeeded();
  EXPECT_NE(BgrOf(*jpeg->DecodedBitmap()), off);
  EXPECT_EQ(BgrOf(*jpeg->DecodedBitmap()), ShownJpeg(file, true));
}

// Rows handed on as a decoder delivers them, a few at a time, come out as
// one conversion of the whole; rows never said to be ready stay as they are.
TEST(ColourStrips, RowsBesideADecodeAreOneConversion) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  const auto t = formats::ColourTransform::Make({p3.data(), p3.size()}, {}, formats::ColourLayout::Bgr24);
  ASSERT_NE(t, nullptr);
  const std::uint32_t width = 1500, height = 900;
  const std::size_t stride = 3 * width + 3;
  Bytes rows(stride * height);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 13 + i / stride);
  Bytes whole = rows;
  t->Convert(whole.data(), stride, whole.data(), stride, width, height);

  Bytes stepped = rows;
  {
    view::TColourStrips strips(*t, stepped.data(), stride, width);
    for (std::uint32_t done = 7; done < height; done += 7) strips.RowsReady(done);
    strips.Finish(height);
  }
  EXPECT_EQ(stepped, whole);

  // A decode that failed part of the way: the strips started are finished,
  // nothing below the rows said to be ready is touched.
  Bytes failed = rows;
  {
    view::TColourStrips strips(*t, failed.data(), stride, width);
    strips.RowsReady(600);
  }
  EXPECT_TRUE(std::equal(failed.begin() + 600 * stride, failed.end(), rows.begin() + 600 * stride));
}

// ---- PNG and TIFF through WIC

fixtures::Image Pattern() {
  return fixtures::MakeImage(9, 7, [](int x, int y) {
    return fixtures::Rgba{std::uint8_t(x * 28 + 3), std::uint8_t(y * 36 + 5), std::uint8_t((x * 7 + y * 13) * 3), 255};
  });
}

Bytes BgrOf(const fixtures::Image& image) {
  Bytes bgr;
  for (const fixtures::Rgba& p : image.pixels) bgr.insert(bgr.end(), {p.b, p.g, p.r});
  return bgr;
}

Bytes ShownWic(const view::TGraphicClass& kind, const Bytes& file, bool managed, const Bytes& display = {}) {
  ColourScope scope(managed, display);
  std::unique_ptr<view::TGraphic> graphic = kind.create();
  tavik_test::BytesStream stream(file);
  graphic->LoadFromStream(stream);
  auto* wic = dynamic_cast<view::TWICImage*>(graphic.get());
  return BgrOf(*wic->ShownBitmap(RGB(255, 255, 255)));
}

TEST(ColourWic, PngAndTiffProfilesShowWhatLcmsMakesOfTheNumbers) {
  ASSERT_TRUE(view::WICAvailable());
  const fixtures::Image image = Pattern();
  // The grey files are of the pattern's red samples.
  const fixtures::Image greyImage = fixtures::MakeImage(image.width, image.height, [&](int x, int y) {
    const std::uint8_t v = image.pixels[static_cast<std::size_t>(y * image.width + x)].r;
    return fixtures::Rgba{v, v, v, 255};
  });
  const Bytes p3 = IccProfile(IccSpace::DisplayP3), adobe = IccProfile(IccSpace::AdobeRgb);
  const Bytes grey22 = IccProfile(IccSpace::Grey22);
  fixtures::PngColourChunks iccp, chrm, srgb, greyIccp, greyWithColourProfile, colourWithGreyProfile;
  iccp.iccp = p3;
  chrm.gamma = 45455;
  chrm.chrm = {31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000};
  srgb.srgb = true;
  srgb.gamma = 45455;
  greyIccp.kind = fixtures::PngKind::Grey8;
  greyIccp.iccp = grey22;
  greyWithColourProfile.kind = fixtures::PngKind::Grey8;
  greyWithColourProfile.iccp = p3;
  colourWithGreyProfile.iccp = grey22;
  const Bytes chrmProfile = formats::ProfileFromChromaticities(
      {0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06}, 0.45455);
  struct Case {
    const char* name;
    const view::TGraphicClass* kind;
    Bytes file;
    Bytes profile;  // empty: shown as the numbers
    bool grey = false;
  };
  const Case cases[] = {
      {"png iCCP", &view::TWICImage::PNGClass, fixtures::PngWithColour(image, iccp), p3},
      {"png gAMA and cHRM", &view::TWICImage::PNGClass, fixtures::PngWithColour(image, chrm), chrmProfile},
      {"png sRGB with its gAMA", &view::TWICImage::PNGClass, fixtures::PngWithColour(image, srgb), {}},
      {"png plain", &view::TWICImage::PNGClass, fixtures::Png(image, fixtures::PngKind::Rgb8), {}},
      {"tiff ICC tag", &view::TWICImage::TIFFClass, fixtures::TiffWithProfile(fixtures::Tiff({image}, false), adobe),
       adobe},
      {"tiff broken ICC tag", &view::TWICImage::TIFFClass,
       fixtures::TiffWithProfile(fixtures::Tiff({image}, false), fixtures::LoopingTags(adobe)), {}},
      {"grey png with a grey iCCP", &view::TWICImage::PNGClass, fixtures::PngWithColour(greyImage, greyIccp), grey22,
       true},
      {"grey tiff with a grey ICC tag", &view::TWICImage::TIFFClass,
       fixtures::TiffWithProfile(fixtures::GreyTiff(greyImage), grey22), grey22, true},
      {"grey png with a colour iCCP", &view::TWICImage::PNGClass,
       fixtures::PngWithColour(greyImage, greyWithColourProfile), {}, true},
      {"colour png with a grey iCCP", &view::TWICImage::PNGClass,
       fixtures::PngWithColour(image, colourWithGreyProfile), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes numbers = BgrOf(c.grey ? greyImage : image);
    Bytes shown;
    ASSERT_NO_THROW(shown = ShownWic(*c.kind, c.file, true));
    EXPECT_EQ(ShownWic(*c.kind, c.file, false), numbers) << "the switch off";
    if (c.profile.empty()) {
      EXPECT_EQ(shown, numbers);
    } else {
      const Bytes lcms = c.grey ? fixtures::LcmsGreyToBgr(FirstOfThree(numbers), c.profile, {})
                                : fixtures::LcmsBgr(numbers, c.profile, {});
      EXPECT_LE(Worst(shown, lcms), 1);
      EXPECT_GT(Worst(shown, numbers), 4);
    }
  }
}

// ---- the monitor's profile

TEST(ColourMonitor, TheMonitorsProfileIsWhatWindowsGivesForTheWindow) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  ui::UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(window);
  // Without one of ours, the system's default: sRGB, or none at all.
  const Bytes before = view::MonitorProfile(window.Get());
  EXPECT_TRUE(before.empty() || formats::IsSrgbProfile({before.data(), before.size()}));
  {
    tavik_test::MonitorProfileScope scope(p3);
    EXPECT_EQ(view::MonitorProfile(window.Get()), p3);
  }
  EXPECT_EQ(view::MonitorProfile(window.Get()), before);
}

// A stand-in for the system's default display profile: what it was asked
// and what it answers.
struct TDefaultAsked {
  int calls = 0;
  int scope = -1;
  LUID adapter{};
  UINT32 source = 0;
  int type = -1;
  int subtype = -1;
};
TDefaultAsked defaultAsked;
std::wstring defaultName;  // empty: no name given
HRESULT defaultResult = S_OK;

HRESULT WINAPI DefaultStandIn(int scope, LUID adapter, UINT32 source, int type, int subtype, LPWSTR* name) {
  defaultAsked = {defaultAsked.calls + 1, scope, adapter, source, type, subtype};
  *name = nullptr;
  if (defaultName.empty()) return defaultResult;
  const std::size_t bytes = (defaultName.size() + 1) * sizeof(wchar_t);
  *name = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, bytes));
  std::memcpy(*name, defaultName.c_str(), bytes);
  return defaultResult;
}

class DefaultSourceScope {
 public:
  DefaultSourceScope() {
    defaultAsked = {};
    defaultName.clear();
    defaultResult = S_OK;
    view::SetDisplayDefaultProfileSource(&DefaultStandIn);
  }
  ~DefaultSourceScope() { view::SetDisplayDefaultProfileSource(nullptr); }
  DefaultSourceScope(const DefaultSourceScope&) = delete;
  DefaultSourceScope& operator=(const DefaultSourceScope&) = delete;
};

std::wstring ColourDirectory() {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  return std::wstring(system) + L"\\spool\\drivers\\color";
}

void WriteBytes(const std::wstring& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(written, bytes.size());
}

// The adapter and source of the display path that shows the window's monitor.
bool PathOfWindow(HWND window, LUID& adapter, UINT32& source) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return false;
  UINT32 pathCount = 0, modeCount = 0;
  if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return false;
  std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
  std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
  if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  for (UINT32 i = 0; i < pathCount; ++i) {
    DISPLAYCONFIG_SOURCE_DEVICE_NAME name{};
    name.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
    name.header.size = sizeof name;
    name.header.adapterId = paths[i].sourceInfo.adapterId;
    name.header.id = paths[i].sourceInfo.id;
    if (DisplayConfigGetDeviceInfo(&name.header) == ERROR_SUCCESS &&
        std::wstring(name.viewGdiDeviceName) == info.szDevice) {
      adapter = paths[i].targetInfo.adapterId;
      source = paths[i].sourceInfo.id;
      return true;
    }
  }
  return false;
}

TEST(ColourMonitor, TheDisplaysDefaultProfileComesFirstWhereWindowsHasOne) {
  const Bytes p3 = IccProfile(IccSpace::DisplayP3);
  const Bytes adobe = IccProfile(IccSpace::AdobeRgb);
  ui::UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(window);
  LUID adapter{};
  UINT32 source = 0;
  ASSERT_TRUE(PathOfWindow(window.Get(), adapter, source)) << "no display path shows the window's monitor";

  const std::wstring inDirectory = ColourDirectory() + L"\\tavik-test-default.icm";
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring elsewhere = std::wstring(temp) + L"tavik-test-default-elsewhere.icm";
  WriteBytes(inDirectory, adobe);
  WriteBytes(elsewhere, adobe);

  const tavik_test::MonitorProfileScope device(p3);  // what GetICMProfileW gives
  struct Case {
    const char* name;
    std::wstring given;
    HRESULT result;
    bool served;  // the default's bytes, not the device context's
  } cases[] = {
      {"a name in the colour directory", L"tavik-test-default.icm", S_OK, true},
      {"a full path", elsewhere, S_OK, true},
      {"a name of no file", L"tavik-test-no-such-profile.icm", S_OK, false},
      {"a failure with no name", L"", E_FAIL, false},
      {"a failure with a name", L"tavik-test-default.icm", E_FAIL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DefaultSourceScope standIn;
    defaultName = c.given;
    defaultResult = c.result;
    EXPECT_EQ(view::MonitorProfile(window.Get()), c.served ? adobe : p3);
    ASSERT_EQ(defaultAsked.calls, 1);
    EXPECT_EQ(defaultAsked.adapter.LowPart, adapter.LowPart);
    EXPECT_EQ(defaultAsked.adapter.HighPart, adapter.HighPart);
    EXPECT_EQ(defaultAsked.source, source);
    EXPECT_EQ(defaultAsked.type, 0) << "an ICC profile";
    EXPECT_EQ(defaultAsked.subtype, 7) << "the standard colour mode: Wine has no advanced colour";
    EXPECT_EQ(defaultAsked.scope, 1) << "the current user's";
  }
  // No stand-in: Wine's mscms has no such export, so the device context's.
  EXPECT_EQ(view::MonitorProfile(window.Get()), p3);
  DeleteFileW(inDirectory.c_str());
  DeleteFileW(elsewhere.c_str());
}

}  // namespace
