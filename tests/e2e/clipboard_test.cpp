// Ctrl+C in the real Tavik.exe, read back by this test, another process,
// as a document or Explorer would: the picture's pixels as shown, and the
// file as a file drop to be copied.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/bmp.h"
#include "fixtures/exif.h"
#include "fixtures/ico.h"
#include "fixtures/jpeg.h"
#include "fixtures/tiff.h"
#include "fixtures/win32/gdi_metafiles.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/handles.h"

namespace {

using tavik_test::WaitFor;

// Checks what Ctrl+C leaves on the clipboard, once for each kind of picture. Each case writes its
// file to a temporary folder, starts Tavik with that path, waits for the image window to reach the
// expected size and presses the keys. ReadDib, ReadDrop and ReadDropEffect then copy the data out;
// they work only while a Clipboard object holds the clipboard open. The copies are compared with
// each other, with the file's path and with a capture of the screen.
struct ClipboardCase {
  const char* name;
  const wchar_t* file;
  // A function and not the bytes, so the picture is made in the test's body and not when the suite
  // is registered.
  std::vector<std::uint8_t> (*bytes)();
  SIZE shown;  // turned, where the picture says so
};

// No two pixels are alike, so a flipped or shifted copy cannot match; the largest values, 59 * 4 =
// 236 and 39 * 6 = 234, still fit a byte.
std::vector<std::uint8_t> PatternBmp() {
  return fixtures::Bmp24(60, 40, [](int x, int y) { return static_cast<std::uint32_t>(RGB(x * 4, y * 6, 128)); });
}
// Stored 64 x 32, shown turned a quarter: 32 x 64.
std::vector<std::uint8_t> TurnedJpeg() {
  return fixtures::WithExif(fixtures::QuarterJpeg(64, 32), fixtures::OrientationTiff(6));
}
// Drawn at its own size over the display's colour.
std::vector<std::uint8_t> HalfTransparentIcon() { return fixtures::Icon({{32, 0x00C08040}}); }
std::vector<std::uint8_t> Metafile() { return fixtures::EnhancedMetafile(50, 30, RGB(200, 30, 60)); }

std::vector<ClipboardCase> Cases() {
  return {{"Bitmap", L"pattern.bmp", PatternBmp, {60, 40}},
          {"TurnedJpeg", L"turned.jpg", TurnedJpeg, {32, 64}},
          {"Icon", L"icon.ico", HalfTransparentIcon, {32, 32}},
          {"Metafile", L"drawn.emf", Metafile, {50, 30}}};
}

class Clipboard {
 public:
  // Only one process can have the clipboard open at a time, so opening is retried until it
  // succeeds or the wait gives up; callers must check Open().
  Clipboard() { open_ = WaitFor([] { return OpenClipboard(nullptr) != FALSE; }); }
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;
  ~Clipboard() {
    if (open_) CloseClipboard();
  }
  bool Open() const { return open_; }

 private:
  bool open_ = false;
};

// Pixels top-down as COLORREFs, from a bottom-up or top-down DIB of 24 or
// 32 bits; empty when the format is not there or not one of those.
struct Read {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  DWORD alphaSeen = 0xFFFFFFFF;  // the lowest alpha of a version 5 DIB
};

// The handle from GetClipboardData belongs to the clipboard, so it is locked and read but not
// freed, and the pixels are copied into the result.
Read ReadDib(UINT format) {
  Read out;
  HANDLE data = GetClipboardData(format);
  if (!data) return out;
  ui::GlobalLockScope<const std::uint8_t> lock(data);
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(lock.Get());
  if (!header || (header->biBitCount != 24 && header->biBitCount != 32)) return out;
  const bool bitfields = header->biCompression == BI_BITFIELDS;
  // With BI_BITFIELDS a plain 40-byte header is followed by three colour masks of 4 bytes, so the
  // pixels start at 40 + 12 = 52. Longer headers hold the masks themselves.
  const std::uint8_t* bits = lock.Get() + header->biSize + (bitfields && header->biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0);
  out.width = header->biWidth;
  out.height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  const int bytesPerPixel = header->biBitCount / 8;
  // A 24-bit row 50 pixels wide takes 150 bytes and is padded to 152; 32-bit rows come out
  // unchanged.
  const size_t stride = (static_cast<size_t>(out.width) * bytesPerPixel + 3) & ~size_t{3};
  for (int y = 0; y < out.height; ++y) {
    // A positive height means the bottom row is stored first: for a height of 40, y = 0 reads
    // stored row 39.
    const std::uint8_t* row = bits + stride * static_cast<size_t>(header->biHeight < 0 ? y : out.height - 1 - y);
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t* p = row + x * bytesPerPixel;
      out.pixels.push_back(RGB(p[2], p[1], p[0]));
      // Starts above any byte value, so it stays 0xFFFFFFFF, and fails the check for 255, when no
      // 32-bit pixel was read.
      if (bytesPerPixel == 4 && p[3] < out.alphaSeen) out.alphaSeen = p[3];
    }
  }
  return out;
}

// The names of a file drop.
std::vector<std::wstring> ReadDrop() {
  std::vector<std::wstring> names;
  HANDLE data = GetClipboardData(CF_HDROP);
  if (!data) return names;
  ui::GlobalLockScope<const std::uint8_t> lock(data);
  const auto* drop = reinterpret_cast<const DROPFILES*>(lock.Get());
  if (!drop || !drop->fWide) return names;
  // pFiles is the offset of the names from the start of the block. Each name ends in a null, and
  // an empty name ends the list.
  for (auto* name = reinterpret_cast<const wchar_t*>(lock.Get() + drop->pFiles); *name; name += wcslen(name) + 1)
    names.push_back(name);
  return names;
}

DWORD ReadDropEffect() {
  // Registering the same name gives the same format number in every process, which is how this one
  // finds what Tavik stored.
  HANDLE data = GetClipboardData(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT));
  if (!data) return 0;
  ui::GlobalLockScope<const DWORD> lock(data);
  return lock.Get() ? *lock.Get() : 0;
}

// Serves the failure message only; the paths are compared as wide strings.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class TavikClipboard : public testing::TestWithParam<ClipboardCase> {};

TEST_P(TavikClipboard, CtrlCPutsThePictureAsShownAndItsFile) {
  const ClipboardCase& c = GetParam();
  tavik_test::TempDir dir;
  const std::wstring path = dir.Write(c.file, c.bytes());
  // Something else is on the clipboard before: the key must replace it.
  {
    // The scope must end before the key press, since Tavik could not open the clipboard while this
    // process holds it.
    Clipboard clip;
    ASSERT_TRUE(clip.Open());
    // Emptying after OpenClipboard(nullptr) leaves the clipboard without an owner, so the owner
    // found later comes from a newer copy.
    EmptyClipboard();
  }
  tavik_test::Process tavik(TAVIK_EXE, tavik_test::Process::kDefaultShow, nullptr, L"\"" + path + L"\"");
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  ASSERT_NE(main, nullptr);
  const std::vector<HWND> images = tavik_test::ChildrenOfClass(main, L"TavikImage");
  ASSERT_EQ(images.size(), 1u);
  HWND image = images.front();
  ASSERT_TRUE(WaitFor([&] {
    const SIZE s = tavik_test::ClientSize(image);
    return s.cx == c.shown.cx && s.cy == c.shown.cy;
  })) << "shown " << tavik_test::ClientSize(image).cx << "x" << tavik_test::ClientSize(image).cy;
  SetForegroundWindow(main);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));

  tavik_test::PressKeys({VK_CONTROL, 'C'});
  // The owner stays 0 while no window owns the clipboard, so the wait ends only when Tavik's
  // process owns it and the file drop is there.
  ASSERT_TRUE(WaitFor([&] {
    DWORD owner = 0;
    GetWindowThreadProcessId(GetClipboardOwner(), &owner);
    return owner == tavik.Id() && IsClipboardFormatAvailable(CF_HDROP);
  })) << "the clipboard was not filled";

  Read dib, dibV5;
  std::vector<std::wstring> drop;
  DWORD effect = 0;
  {
    // Everything is read in one opening, and the clipboard is released before the comparisons.
    Clipboard clip;
    ASSERT_TRUE(clip.Open());
    dib = ReadDib(CF_DIB);
    dibV5 = ReadDib(CF_DIBV5);
    drop = ReadDrop();
    effect = ReadDropEffect();
  }
  EXPECT_EQ(drop, std::vector<std::wstring>{path}) << (drop.empty() ? "" : Narrow(drop[0]));
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  // A format that could not be read has width 0 and stops the test here, before its pixels are
  // indexed.
  ASSERT_EQ(dib.width, c.shown.cx);
  ASSERT_EQ(dib.height, c.shown.cy);
  ASSERT_EQ(dibV5.width, c.shown.cx);
  ASSERT_EQ(dibV5.height, c.shown.cy);
  EXPECT_EQ(dibV5.alphaSeen, 255u) << "the picture as shown is opaque";
  EXPECT_EQ(dibV5.pixels, dib.pixels);

  // What the screen shows, once it shows it, pixel for pixel.
  const auto screenMatches = [&] {
    const tavik_test::Shot shot = tavik_test::CaptureClient(image);
    // Equal sizes keep the index into dib.pixels in range.
    if (shot.width != dib.width || shot.height != dib.height) return false;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        if (shot.At(x, y) != dib.pixels[static_cast<size_t>(y) * dib.width + x]) return false;
    return true;
  };
  // The size can be right before the picture is painted, so this gives the screen time; the result
  // is judged on the next line.
  WaitFor(screenMatches);
  EXPECT_TRUE(screenMatches());
  const tavik_test::Shot shot = tavik_test::CaptureClient(image);
  // Counts the differing pixels in a fresh capture, so a failure tells how far apart the two
  // pictures are.
  int differ = 0;
  for (int y = 0; y < shot.height && y < dib.height; ++y)
    for (int x = 0; x < shot.width && x < dib.width; ++x)
      if (shot.At(x, y) != dib.pixels[static_cast<size_t>(y) * dib.width + x]) ++differ;
  EXPECT_EQ(differ, 0) << "pixels of the clipboard's picture unlike the screen's";
}

// The case's name becomes the end of the test's name, so names must be unique and hold no spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, TavikClipboard, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ClipboardCase>& row) { return row.param.name; });

}  // namespace
