// Kinds the program learns from the system's list of decoders at start:
// one Wine has and we have no reader of (Targa), and one registered only
// in this prefix, for this test, whose class Wine's Targa decoder treats
// as its own, so that the path is proven without Windows' extra codecs.
// Beside them one of our own kinds, a DDS texture by Wine's decoder, and
// a kind nothing decodes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "fixtures/bmp.h"
#include "fixtures/png.h"
#include "fixtures/textures.h"
#include "tavik_process.h"
#include "test_files.h"

namespace {

using tavik_test::WaitFor;

constexpr const wchar_t* kExtraClsid = L"{5A1D6E2B-7C3F-4E8A-9B0D-1F2E3D4C5B6A}";
constexpr const wchar_t* kWineTgaDecoder = L"{B11FC79A-67CC-43E6-A9CE-E3D54945D304}";
const std::wstring kClasses = L"Software\\Classes\\CLSID\\";
const std::wstring kInstance = kClasses + L"{7ED96837-96F0-4812-B211-F13C24117ED3}\\Instance\\";

void SetString(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The extra decoder in the registry while it lives.
class ExtraDecoder {
 public:
  ExtraDecoder() {
    const std::wstring key = kClasses + kExtraClsid;
    SetString(key, L"FriendlyName", L"Tavik test decoder");
    SetString(key, L"FileExtensions", L".tvkx");
    // A container of its own, which no other decoder's lookup matches.
    SetString(key, L"ContainerFormat", kExtraClsid);
    SetString(key + L"\\TreatAs", nullptr, kWineTgaDecoder);
    SetString(kInstance + kExtraClsid, L"CLSID", kExtraClsid);
  }
  ExtraDecoder(const ExtraDecoder&) = delete;
  ExtraDecoder& operator=(const ExtraDecoder&) = delete;
  ~ExtraDecoder() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kInstance + kExtraClsid).c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClasses + kExtraClsid).c_str());
  }
};

fixtures::Image Solid(int width, int height, fixtures::Rgba colour) {
  return fixtures::MakeImage(width, height, [&](int, int) { return colour; });
}

struct Kind {
  const wchar_t* name;
  fixtures::Bytes bytes;
  int width, height;
  COLORREF colour;
};

std::wstring ItemText(HWND list, LRESULT i) {
  std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

TEST(SystemKinds, TheSystemsDecodersAndOneRegisteredHereShowTheirPicturesAndAreListedOnce) {
  // Sizes differ, so the size on screen names the file shown.
  const Kind kinds[] = {
      {L"a.tga", fixtures::Tga(Solid(30, 20, {255, 0, 0, 255})), 30, 20, RGB(255, 0, 0)},
      {L"b.tvkx", fixtures::Tga(Solid(40, 30, {0, 160, 0, 255})), 40, 30, RGB(0, 160, 0)},
      {L"c.png", fixtures::Png(Solid(50, 35, {0, 0, 255, 255}), fixtures::PngKind::Rgb8), 50, 35, RGB(0, 0, 255)},
      {L"e.dds", fixtures::Dds(Solid(22, 14, {255, 0, 255, 255}), fixtures::DdsKind::Dxt1), 22, 14, RGB(255, 0, 255)},
  };
  tavik_test::TempDir dir;
  for (const Kind& k : kinds) dir.Write(k.name, k.bytes);
  dir.Write(L"d.webp", fixtures::SolidBmp24(8, 8, RGB(0, 0, 0)));

  ExtraDecoder extra;
  tavik_test::Process tavik(TAVIK_EXE, tavik_test::Process::kDefaultShow, nullptr,
                            L"\"" + dir.Path() + L"\\b.tvkx\"");
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  ASSERT_NE(main, nullptr) << "no main window; the process's exit code: " << tavik.ExitCode(0);
  const std::vector<HWND> images = tavik_test::ChildrenOfClass(main, L"TavikImage");
  ASSERT_EQ(images.size(), 1u);
  HWND image = images.front(), list = tavik_test::FileList(main);
  ASSERT_NE(list, nullptr);

  // Each picture once, the one nothing decodes not at all.
  ASSERT_TRUE(WaitFor([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 4; }))
      << SendMessageW(list, LB_GETCOUNT, 0, 0) << " listed";
  for (LRESULT i = 0; i < 4; ++i) EXPECT_EQ(ItemText(list, i), kinds[i].name);
  EXPECT_EQ(tavik_test::DialogAfterSent(main), nullptr) << "a box came";

  // The start path, then each entry in turn, shows its own pixels.
  for (int i : {1, 0, 1, 2, 3}) {
    SCOPED_TRACE(i);
    if (SendMessageW(list, LB_GETCURSEL, 0, 0) != i) {
      ASSERT_TRUE(WaitFor([&] { return tavik.Focus() == list; }));
      const WPARAM key = SendMessageW(list, LB_GETCURSEL, 0, 0) < i ? VK_DOWN : VK_UP;
      PostMessageW(list, WM_KEYDOWN, key, 1);
      PostMessageW(list, WM_KEYUP, key, 1 | (3u << 30));
    }
    const Kind& k = kinds[i];
    ASSERT_TRUE(WaitFor([&] {
      const SIZE s = tavik_test::ClientSize(image);
      return s.cx == k.width && s.cy == k.height;
    })) << "shown " << tavik_test::ClientSize(image).cx << "x" << tavik_test::ClientSize(image).cy;
    WaitFor([&] { return tavik_test::Near(tavik_test::CaptureClient(image).At(k.width / 2, k.height / 2), k.colour, 8); });
    EXPECT_TRUE(tavik_test::Near(tavik_test::CaptureClient(image).At(k.width / 2, k.height / 2), k.colour, 8));
  }

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(tavik.ExitCode(), 0);
}

}  // namespace
