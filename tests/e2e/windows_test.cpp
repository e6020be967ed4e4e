// What Windows reads of Tavik: the libraries it loads late come from the
// system's folder, never from the folder the program was started from;
// its manifest and exe header say which systems and features it knows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavik_process.h"
#include "test_files.h"

namespace {

using tavik_test::WaitFor;

// True for a folder as well as a file; a failed query counts as absent, whatever its reason.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Wine runs its own code for a system DLL unless told, for the program,
// that a DLL file found on the search path comes first (on Windows a
// planted file simply runs).
class PreferPlantedDll {
 public:
  // The size passed is that of the whole literal, so the closing null is stored with the string as
  // REG_SZ expects. A missing key is created on the way.
  PreferPlantedDll() {
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"msimg32", REG_SZ, L"native,builtin", sizeof(L"native,builtin"));
  }
  // Deletes the program's key one level above kKey, so DllOverrides goes with it, and so does
  // anything else Wine keeps there for Tavik.exe.
  ~PreferPlantedDll() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Tavik.exe"); }

 private:
  // Wine looks these overrides up by the program's file name, so the copy under test must be
  // called Tavik.exe for the setting to apply.
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\Tavik.exe\\DllOverrides";
};

// The real program is copied next to a planted msimg32.dll and run from there; a green glyph and a
// missing marker file together show that the system's library did the drawing.
TEST(PlantedDll, BesideTheProgramItNeverRunsAndTheOkGlyphStillDraws) {
  tavik_test::TempDir downloads;
  const std::wstring exe = downloads.Path() + L"\\Tavik.exe";
  ASSERT_TRUE(CopyFileW(tavik_test::WindowsPath(TAVIK_EXE).c_str(), exe.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(tavik_test::WindowsPath(PLANTED_DLL).c_str(), (downloads.Path() + L"\\msimg32.dll").c_str(),
                        FALSE));
  const std::string exeUtf8(exe.begin(), exe.end());  // a temporary path: ASCII

  // Must stand before the process is started, as the override is read when a program loads its
  // libraries. Being declared earlier, it also outlives the process object.
  PreferPlantedDll prefer;
  tavik_test::Process tavik(exeUtf8.c_str(), tavik_test::Process::kDefaultShow, downloads.Path().c_str());
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  ASSERT_NE(main, nullptr);

  // The About window's OK button draws its glyph through msimg32.
  ASSERT_EQ(tavik_test::OpenFromSecondMenu(tavik, main, true), "");
  HWND about = tavik.FindWindowOf(L"TavikForm", L"О программе...");
  ASSERT_NE(about, nullptr);
  const std::vector<HWND> buttons = tavik_test::ChildrenOfClass(about, L"Button");
  // With exactly one button in the window, front() below can only be OK.
  ASSERT_EQ(buttons.size(), 1u);
  // The check mark is green; the planted TransparentBlt draws nothing.
  auto greenPixels = [&] {
    // Captures again on every call, so the polling below can see a glyph painted late.
    const tavik_test::Shot shot = tavik_test::CaptureClient(buttons.front());
    int green = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const COLORREF c = shot.At(x, y);
        // The comparison adds 0 or 1: (0, 128, 0) counts, while a grey (192, 192, 192) fails on
        // its red and blue.
        green += GetGValue(c) > 100 && GetRValue(c) < 80 && GetBValue(c) < 80;
      }
    return green;
  };
  // Waiting for the glyph comes first: once it is drawn the library has been used, and only then
  // does a missing marker file mean anything.
  EXPECT_TRUE(WaitFor([&] { return greenPixels() > 0; })) << "no OK glyph";
  EXPECT_FALSE(Exists(downloads.Path() + L"\\planted-dll-ran.txt")) << "the planted msimg32.dll ran";

  PostMessageW(about, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(about); }));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(tavik.ExitCode(), 0);
}

// What could not be read stays empty or 0.
struct ExeFacts {
  std::string manifest;
  std::wstring fileVersion;
  WORD dllCharacteristics = 0;
};

ExeFacts ReadExe() {
  ExeFacts facts;
  const std::wstring exe = tavik_test::WindowsPath(TAVIK_EXE);
  // Mapped as data only: no code of the program runs and its imports are not loaded.
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return facts;
  if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {  // RT_MANIFEST
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, res)));
    // Copied before FreeLibrary, since the resource's bytes lie inside the mapped module.
    facts.manifest.assign(data, SizeofResource(module, res));
  }
  FreeLibrary(module);
  DWORD ignored = 0;
  // A size of 0 means no version resource; the vector is then empty and the query is skipped.
  // `fixed` will point into this buffer, so it must stay alive while the numbers are read.
  std::vector<BYTE> info(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  if (!info.empty() && GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()) &&
      VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) && fixed)
    facts.fileVersion = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                        std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                        std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
                        std::to_wstring(LOWORD(fixed->dwFileVersionLS));
  const std::vector<std::uint8_t> bytes = tavik_test::ReadBytes(exe);
  if (bytes.size() > 0x40) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    const auto at = static_cast<std::size_t>(dos->e_lfanew);
    // DllCharacteristics has the same offset in 32-bit and 64-bit optional headers.
    if (at + sizeof(IMAGE_NT_HEADERS64) <= bytes.size())
      facts.dllCharacteristics =
          reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + at)->OptionalHeader.DllCharacteristics;
  }
  return facts;
}

TEST(ExeFacts, TheManifestAndHeaderNameTheSystemsAndFeaturesTavikKnows) {
  const ExeFacts facts = ReadExe();
  ASSERT_FALSE(facts.manifest.empty());
  const char* systems[] = {
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
  };
  // The pattern ends at the Id's closing quote, so the way the element is closed does not matter.
  for (const char* id : systems)
    EXPECT_NE(facts.manifest.find(std::string("<supportedOS Id=\"") + id + "\""), std::string::npos) << id;
  // Only the end of the element is matched, which leaves its opening tag free to carry a
  // namespace.
  EXPECT_NE(facts.manifest.find(">true</longPathAware>"), std::string::npos);

  // The assembly's version is the program's.
  ASSERT_FALSE(facts.fileVersion.empty());
  const std::string version(facts.fileVersion.begin(), facts.fileVersion.end());
  const std::size_t identity = facts.manifest.find("name=\"Tavik\"");
  ASSERT_NE(identity, std::string::npos);
  const std::size_t identityStart = facts.manifest.rfind("<assemblyIdentity", identity);
  const std::size_t identityEnd = facts.manifest.find("/>", identity);
  EXPECT_NE(facts.manifest.substr(identityStart, identityEnd - identityStart).find("version=\"" + version + "\""),
            std::string::npos)
      << "the program is " << version;

  EXPECT_TRUE(facts.dllCharacteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE);
}

}  // namespace
