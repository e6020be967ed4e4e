// Tavik.exe started as Windows starts it for "Open with" or a double-click:
// the path on the command line is shown and selected in the browser, a
// folder is browsed to, a missing file or a device gives the usual box.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "fixtures/bmp.h"
#include "tavik_process.h"
#include "test_files.h"

namespace {

using tavik_test::WaitFor;

struct Picture {
  const wchar_t* name;
  int width, height;
  COLORREF colour;
};
// Every size differs, so the size on screen names the file shown.
const Picture kPictures[] = {
    {L"a.bmp", 30, 20, RGB(255, 0, 0)},
    {L"my picture.bmp", 40, 30, RGB(0, 160, 0)},
    {L"Картинка.bmp", 50, 35, RGB(0, 0, 255)},
    {L"写真.bmp", 60, 40, RGB(255, 255, 0)},
    {L"\U0001F600.bmp", 70, 45, RGB(0, 255, 255)},
    {L"z.bmp", 80, 50, RGB(255, 0, 255)},
};
constexpr int kDescribedWidth = 225, kDescribedHeight = 177;  // Image1 before any picture

enum class Expect { Shown, Browsed, CannotOpen, CannotShow };
struct Case {
  const char* label;
  // The arguments after the program's path; %d is the folder.
  std::wstring arguments;
  Expect expect;
  int picture;  // index into kPictures when shown
  bool startInFolder = false;
  // The path the box names when the file cannot be opened, or the whole
  // line when its kind cannot be shown; %d is the folder.
  const wchar_t* cannotOpen = L"%d\\nothing.bmp";
};

// Files of kinds no reader or decoder here shows, beside the pictures.
const wchar_t* const kUnshowable[] = {L"saved.webp", L"From Phone.HEIC", L"notes"};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

std::wstring Fill(std::wstring text, const std::wstring& dir) {
  for (size_t at; (at = text.find(L"%d")) != std::wstring::npos;) text.replace(at, 2, dir);
  return text;
}

void PostKey(HWND target, UINT vk) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, 1 | scan);
  PostMessageW(target, WM_KEYUP, vk, 1 | scan | (3u << 30));
}

int PictureOfSize(SIZE s) {
  for (int i = 0; i < static_cast<int>(std::size(kPictures)); ++i)
    if (kPictures[i].width == s.cx && kPictures[i].height == s.cy) return i;
  return -1;
}

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, OpensWhatWindowsHandsOver) {
  const Case& c = GetParam();
  tavik_test::TempDir dir;
  for (const Picture& p : kPictures) dir.Write(p.name, fixtures::SolidBmp24(p.width, p.height, p.colour));
  for (const wchar_t* name : kUnshowable) dir.Write(name, fixtures::SolidBmp24(8, 8, RGB(0, 0, 0)));

  tavik_test::Process tavik(TAVIK_EXE, tavik_test::Process::kDefaultShow,
                            c.startInFolder ? dir.Path().c_str() : nullptr, Fill(c.arguments, dir.Path()));
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  // -1: still running without its window; anything else: it ended so.
  ASSERT_NE(main, nullptr) << "no main window; the process's exit code: " << tavik.ExitCode(0);
  const std::vector<HWND> images = tavik_test::ChildrenOfClass(main, L"TavikImage");
  ASSERT_EQ(images.size(), 1u);
  HWND image = images.front();
  HWND list = tavik_test::FileList(main);
  ASSERT_NE(list, nullptr);

  if (c.expect == Expect::CannotOpen || c.expect == Expect::CannotShow) {
    HWND box = tavik.FindWindowOf(L"#32770", L"Tavik");
    ASSERT_NE(box, nullptr);
    std::wstring text;
    for (HWND s : tavik_test::ChildrenOfClass(box, L"Static")) text += tavik_test::TextOf(s);
    if (c.expect == Expect::CannotShow)
      EXPECT_EQ(text, Fill(c.cannotOpen, dir.Path()));
    else
      EXPECT_EQ(text.rfind(L"Cannot open file \"" + Fill(c.cannotOpen, dir.Path()) + L"\".", 0), 0u) << text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    // No second box follows (a device's "folder" once gave "I/O error 123").
    EXPECT_EQ(tavik_test::DialogAfterSent(main), nullptr);
    EXPECT_EQ(tavik_test::ClientSize(image).cx, kDescribedWidth);
    EXPECT_EQ(tavik_test::ClientSize(image).cy, kDescribedHeight);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  } else if (c.expect == Expect::Browsed) {
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == std::size(kPictures); }));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(tavik_test::ClientSize(image).cx, kDescribedWidth);
    // The listing came of the start's folder: any box of it is made by now.
    EXPECT_EQ(tavik_test::DialogAfterSent(main), nullptr);
    // The file list has the focus: Down, wherever the keyboard sends it, shows the first picture.
    ASSERT_TRUE(WaitFor([&] { return tavik.Focus() == list; }));
    PostKey(tavik.Focus(), VK_DOWN);
    EXPECT_TRUE(WaitFor([&] { return PictureOfSize(tavik_test::ClientSize(image)) == 0; }));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  } else {
    const Picture& p = kPictures[c.picture];
    ASSERT_TRUE(WaitFor(
        [&] {
          const SIZE s = tavik_test::ClientSize(image);
          return s.cx == p.width && s.cy == p.height;
        }))
        << "shown " << tavik_test::ClientSize(image).cx << "x" << tavik_test::ClientSize(image).cy;
    WaitFor([&] { return tavik_test::Near(tavik_test::CaptureClient(image).At(p.width / 2, p.height / 2), p.colour, 8); });
    EXPECT_TRUE(tavik_test::Near(tavik_test::CaptureClient(image).At(p.width / 2, p.height / 2), p.colour, 8));
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(std::size(kPictures)));
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    ASSERT_GE(selected, 0);
    // The list has the focus and walks on from the file: the next entry's
    // picture shows, and back again.
    ASSERT_TRUE(WaitFor([&] { return tavik.Focus() == list; }));
    const bool last = selected == static_cast<LRESULT>(std::size(kPictures)) - 1;
    PostKey(list, last ? VK_UP : VK_DOWN);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == selected + (last ? -1 : 1); }));
    ASSERT_TRUE(WaitFor(
        [&] {
          const int shown = PictureOfSize(tavik_test::ClientSize(image));
          return shown >= 0 && shown != c.picture;
        }));
    PostKey(list, last ? VK_DOWN : VK_UP);
    EXPECT_TRUE(WaitFor([&] { return PictureOfSize(tavik_test::ClientSize(image)) == c.picture; }));
  }

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(tavik.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(Case{"file", L"\"%d\\a.bmp\"", Expect::Shown, 0},
                    Case{"spaces_quoted", L"\"%d\\my picture.bmp\"", Expect::Shown, 1},
                    Case{"cyrillic", L"\"%d\\Картинка.bmp\"", Expect::Shown, 2},
                    Case{"cjk", L"\"%d\\写真.bmp\"", Expect::Shown, 3},
                    Case{"emoji", L"\"%d\\\U0001F600.bmp\"", Expect::Shown, 4},
                    Case{"relative_to_start_folder", L"z.bmp", Expect::Shown, 5, true},
                    Case{"further_arguments_ignored", L"\"%d\\z.bmp\" \"%d\\a.bmp\" /x", Expect::Shown, 5},
                    Case{"folder", L"\"%d\"", Expect::Browsed, -1},
                    Case{"folder_with_trailing_backslash", L"\"%d\\\"", Expect::Browsed, -1},
                    Case{"missing", L"\"%d\\nothing.bmp\"", Expect::CannotOpen, -1},
                    // A kind nothing here decodes is said in one line, not left blank.
                    Case{"no_decoder", L"\"%d\\saved.webp\"", Expect::CannotShow, -1, false,
                         L"Cannot show .webp pictures: no decoder for them is installed."},
                    Case{"no_decoder_upper_case", L"\"%d\\From Phone.HEIC\"", Expect::CannotShow, -1, false,
                         L"Cannot show .heic pictures: no decoder for them is installed."},
                    Case{"no_extension", L"\"%d\\notes\"", Expect::CannotShow, -1, false,
                         L"Cannot show \"notes\": a picture's name ends in the extension of its kind."},
                    Case{"missing_of_no_kind", L"\"%d\\gone.webp\"", Expect::CannotOpen, -1, false,
                         L"%d\\gone.webp"},
                    // Devices get the box of a missing file, and are never opened.
                    Case{"device_con", L"CON", Expect::CannotOpen, -1, true, L"%d\\CON"},
                    Case{"device_nul_jpg", L"NUL.jpg", Expect::CannotOpen, -1, true, L"%d\\NUL.jpg"},
                    Case{"device_nul_jpg_in_folder", L"\"%d\\nul.jpg\"", Expect::CannotOpen, -1, false,
                         L"%d\\nul.jpg"},
                    Case{"device_com1", L"COM1", Expect::CannotOpen, -1, true, L"%d\\COM1"},
                    Case{"device_lpt1", L"LPT1", Expect::CannotOpen, -1, true, L"%d\\LPT1"},
                    Case{"device_con_jpg", L"CON.jpg", Expect::CannotOpen, -1, true, L"%d\\CON.jpg"},
                    Case{"physical_drive", L"\\\\.\\PhysicalDrive0", Expect::CannotOpen, -1, false,
                         L"\\\\.\\PhysicalDrive0"}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.label); });

}  // namespace
