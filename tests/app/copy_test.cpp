// Edit > copy and move to a folder, in the real main window: the system's
// folder picker driven as a user would, the question before a file is
// replaced, the system's word when the file system refuses, and the list
// and the picture after a move.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/app_messages.h"
#include "browser/file_list_box.h"
#include "fixtures/bmp.h"
#include "fixtures/jpeg.h"
#include "harness.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/handles.h"
#include "ui/menus.h"
#include "ui/paths.h"
#include "view/image.h"

namespace {

using tavik_test::WaitFor;

// The folder picker's name box (edt1), where a path may be typed.
constexpr int kNameEdit = 0x480;

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

int FolderNumber() {
  static int made = 0;
  return ++made;
}

class Folder : public tavik_test::TempDir {
 public:
  explicit Folder(const std::wstring& name)
      : TempDir(L"tavik-copy-" + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(FolderNumber())) {}
  // The browser may stand in here: leave first, or the folder stays.
  ~Folder() { SetCurrentDirectoryW(L"C:\\"); }
};

std::vector<std::wstring> NamesIn(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

std::vector<std::wstring> ListedNames(const TForm1& form) {
  std::vector<std::wstring> names;
  for (int i = 0; i < form.FileListBox1->Count(); ++i) names.push_back(form.FileListBox1->Item(i));
  return names;
}

// The command of an item of the Edit menu, the menu bar's last.
UINT EditCommand(const ui::TMenuItem* item) {
  HMENU bar = GetMenu(Form1->Handle());
  HMENU edit = GetSubMenu(bar, GetMenuItemCount(bar) - 1);
  for (int i = 0; i < GetMenuItemCount(edit); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(edit, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    if (text == item->MenuText()) return GetMenuItemID(edit, i);
  }
  return 0;
}

HWND WaitForPicker(const wchar_t* title) {
  HWND found = nullptr;
  WaitFor([&] {
    for (HWND d : tavik_test::OwnWindows(L"#32770", title))
      if (GetDlgItem(d, kNameEdit)) found = d;
    return found != nullptr;
  });
  return found;
}

// Types the folder into the picker and confirms it.
void Pick(HWND picker, const std::wstring& folder) {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(GetDlgItem(picker, kNameEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()),
                      SMTO_ABORTIFHUNG, tavik_test::kHungMs, &ignored);
  PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(picker, IDOK)));
}

// The next box captioned with the program's title, read and answered.
std::wstring AnswerBox(int answer) {
  HWND box = tavik_test::WaitForOwnWindow(L"#32770", L"Tavik", tavik_test::kHungMs);
  if (!box) return L"<no box>";
  const std::wstring text = tavik_test::ReadMessageBox(box).text;
  PostMessageW(box, WM_COMMAND, answer, 0);
  WaitFor([box] { return !IsWindow(box); });
  return text;
}

// Whatever a watcher leaves open would hold the GUI thread for good: a
// failing test fails instead of hanging.
void CancelWhatIsLeft() {
  WaitFor([] {
    const std::vector<HWND> left = tavik_test::OwnWindows(L"#32770");
    for (HWND d : left) PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    return left.empty();
  });
}
// Put first in a watcher's body, whichever way it ends.
struct CancelLeftOnExit {
  ~CancelLeftOnExit() { CancelWhatIsLeft(); }
};

enum class Target {
  Fresh,             // no file of the name there
  Existing,          // a file of the name there
  ExistingReadOnly,  // the same, read-only
  Vanishes,          // a file of the name, and the folder removed while the question is asked
  SourceHeld,        // the file shown held open by another, nobody let in
};

struct FolderCase {
  const char* name;
  bool move;
  const wchar_t* shown;  // of a.jpg, b.jpg, c.jpg
  Target target;
  int answer;            // to the question, when one is asked
  DWORD error;           // the system's refusal, 0 when none
  const wchar_t* after;  // the picture shown afterwards
};

std::vector<FolderCase> FolderCases() {
  return {
      {"CopyToAnotherFolder", false, L"b.jpg", Target::Fresh, 0, 0, L"b.jpg"},
      {"MoveToAnotherFolder", true, L"b.jpg", Target::Fresh, 0, 0, L"c.jpg"},
      {"MoveTheLastShowsTheOneBefore", true, L"c.jpg", Target::Fresh, 0, 0, L"b.jpg"},
      {"CopyOverAnExistingNameYes", false, L"b.jpg", Target::Existing, IDYES, 0, L"b.jpg"},
      {"MoveOverAnExistingNameYes", true, L"b.jpg", Target::Existing, IDYES, 0, L"c.jpg"},
      {"CopyOverAnExistingNameNo", false, L"b.jpg", Target::Existing, IDNO, 0, L"b.jpg"},
      {"MoveOverAnExistingNameNo", true, L"b.jpg", Target::Existing, IDNO, 0, L"b.jpg"},
      {"CopyToAFolderThatVanished", false, L"b.jpg", Target::Vanishes, IDYES, ERROR_PATH_NOT_FOUND, L"b.jpg"},
      {"MoveToAFolderThatVanished", true, L"b.jpg", Target::Vanishes, IDYES, ERROR_PATH_NOT_FOUND, L"b.jpg"},
      {"CopyOverAReadOnlyFile", false, L"b.jpg", Target::ExistingReadOnly, 0, ERROR_ACCESS_DENIED, L"b.jpg"},
      {"MoveOverAReadOnlyFile", true, L"b.jpg", Target::ExistingReadOnly, 0, ERROR_ACCESS_DENIED, L"b.jpg"},
      {"CopyAFileInUse", false, L"b.jpg", Target::SourceHeld, 0, ERROR_SHARING_VIOLATION, L"b.jpg"},
      {"MoveAFileInUse", true, L"b.jpg", Target::SourceHeld, 0, ERROR_SHARING_VIOLATION, L"b.jpg"},
  };
}

// Widths tell the pictures apart on screen.
int WidthOf(const std::wstring& name) { return name == L"a.jpg" ? 64 : name == L"b.jpg" ? 80 : 96; }

class CopyToFolder : public testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    form_ = &tavik_test::App();
    for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg"}) {
      bytes_[name] = fixtures::QuarterJpeg(WidthOf(name), 32);
      source_.Write(name, bytes_[name]);
    }
  }
  void TearDown() override {
    tavik_test::CloseEverything();
    tavik_test::PumpPending();
  }
  // Shows the file as a user who walked there would: the one before it
  // first, so that it is kept when left.
  void Show(const std::wstring& name) {
    form_->OpenPath(source_.Path() + L"\\a.jpg");
    tavik_test::PumpPending();
    if (name != L"a.jpg") {
      form_->OpenPath(source_.Path() + L"\\" + name);
      tavik_test::PumpPending();
    }
  }
  TForm1* form_ = nullptr;
  Folder source_{L"source"};
  std::map<std::wstring, std::vector<std::uint8_t>> bytes_;
};

TEST_P(CopyToFolder, TheFileGoesWhereTheUserSaysAndNowhereElse) {
  const FolderCase& row = GetParam();
  Folder target(L"target");
  const std::wstring name = row.shown;
  const std::wstring source = source_.Path() + L"\\" + name;
  const std::wstring there = target.Path() + L"\\" + name;
  const std::vector<std::uint8_t> old = fixtures::SolidBmp24(8, 8, RGB(1, 2, 3));
  if (row.target != Target::Fresh && row.target != Target::SourceHeld) target.Write(name, old);
  if (row.target == Target::ExistingReadOnly) SetFileAttributesW(there.c_str(), FILE_ATTRIBUTE_READONLY);
  Show(name);
  ASSERT_EQ(form_->Image1->Width(), WidthOf(name));
  ASSERT_TRUE(form_->CopyToFolder1->Enabled());
  ui::UniqueFile held;
  if (row.target == Target::SourceHeld)
    held.Reset(CreateFileW(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));

  std::vector<std::wstring> boxes;
  bool picked = false;
  const wchar_t* title = row.move ? app::msg::MoveToFolderTitle : app::msg::CopyToFolderTitle;
  tavik_test::Watcher watcher([&] {
    CancelLeftOnExit cancelLeft;
    HWND picker = WaitForPicker(title);
    if (!picker) return;
    picked = true;
    Pick(picker, target.Path());
    WaitFor([picker] { return !IsWindow(picker); });
    if (row.answer) {
      HWND box = tavik_test::WaitForOwnWindow(L"#32770", L"Tavik", tavik_test::kHungMs);
      if (!box) return;
      // Gone while the user thinks it over.
      if (row.target == Target::Vanishes) {
        SetFileAttributesW(there.c_str(), FILE_ATTRIBUTE_NORMAL);
        tavik_test::RemoveTree(target.Path());
      }
      boxes.push_back(AnswerBox(row.answer));
    }
    if (row.error) boxes.push_back(AnswerBox(IDOK));
  });
  PostMessageW(form_->Handle(), WM_COMMAND, EditCommand(row.move ? form_->MoveToFolder1 : form_->CopyToFolder1), 0);
  ASSERT_TRUE(watcher.Join());
  tavik_test::BoxSentry sentry;
  tavik_test::PumpPending();
  EXPECT_TRUE(sentry.Stop().empty()) << "a box more than those expected";
  held.Reset();
  ASSERT_TRUE(picked) << "no folder picker";

  size_t box = 0;
  if (row.answer) {
    ASSERT_GT(boxes.size(), box);
    EXPECT_EQ(boxes[box++], ui::Format(app::msg::ReplaceFile, {name, target.Path()}));
  }
  if (row.error) {
    ASSERT_GT(boxes.size(), box);
    EXPECT_NE(boxes[box].find(ui::SysErrorMessage(row.error)), std::wstring::npos) << Narrow(boxes[box]);
    ++box;
  }
  EXPECT_EQ(boxes.size(), box);

  const bool done = row.error == 0 && row.answer != IDNO;
  const bool moved = done && row.move;
  EXPECT_EQ(tavik_test::ReadBytes(source), moved ? std::vector<std::uint8_t>{} : bytes_[name]) << "the source";
  if (row.target != Target::Vanishes) {
    const bool hadOld = row.target == Target::Existing || row.target == Target::ExistingReadOnly;
    EXPECT_EQ(tavik_test::ReadBytes(there), done ? bytes_[name] : hadOld ? old : std::vector<std::uint8_t>{})
        << "the target";
    // Nothing of a half-made copy is left beside it.
    EXPECT_EQ(NamesIn(target.Path()).size(), done || hadOld ? 1u : 0u);
    SetFileAttributesW(there.c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  std::vector<std::wstring> listed{L"a.jpg", L"b.jpg", L"c.jpg"};
  if (moved) listed.erase(std::find(listed.begin(), listed.end(), name));
  EXPECT_EQ(ListedNames(*form_), listed);
  EXPECT_EQ(form_->FileListBox1->SelectedFilePath(), source_.Path() + L"\\" + row.after);
  EXPECT_EQ(form_->Image1->Width(), WidthOf(row.after));
  // The file moved away is held neither ahead nor behind.
  if (moved) {
    EXPECT_FALSE(ui::SamePath(form_->ReadAhead().KeptPath(), source)) << Narrow(form_->ReadAhead().KeptPath());
    EXPECT_FALSE(ui::SamePath(form_->ReadAhead().Path(), source));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CopyToFolder, testing::ValuesIn(FolderCases()),
                         [](const testing::TestParamInfo<FolderCase>& row) { return row.param.name; });

TEST_F(CopyToFolder, TheLastFolderOfTheRunIsOfferedFirst) {
  Folder target(L"first-target");
  Show(L"b.jpg");
  RECT rect{};
  const auto copyTo = [&](const std::wstring& typed) {
    tavik_test::LoopMark mark;
    tavik_test::Watcher watcher([&] {
      CancelLeftOnExit cancelLeft;
      HWND picker = WaitForPicker(app::msg::CopyToFolderTitle);
      if (!picker) return;
      // Placed by the time the GUI thread handles a mark posted now.
      mark.Post();
      if (!WaitFor([&] { return mark.Handled(); })) return;
      GetWindowRect(picker, &rect);
      Pick(picker, typed);
    });
    PostMessageW(form_->Handle(), WM_COMMAND, EditCommand(form_->CopyToFolder1), 0);
    EXPECT_TRUE(watcher.Join());
    tavik_test::PumpPending();
  };
  copyTo(target.Path());
  ASSERT_EQ(NamesIn(target.Path()), std::vector<std::wstring>{L"b.jpg"});
  // Where the Open dialog opens: centred across the monitor, a third of
  // the free height above.
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(form_->Handle(), MONITOR_DEFAULTTONEAREST), &mi);
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  EXPECT_NEAR(rect.left, mi.rcMonitor.left + (mi.rcMonitor.right - mi.rcMonitor.left - w) / 2, 1);
  EXPECT_NEAR(rect.top, mi.rcMonitor.top + (mi.rcMonitor.bottom - mi.rcMonitor.top - h) / 3, 1);
  form_->OpenPath(source_.Path() + L"\\c.jpg");
  tavik_test::PumpPending();
  // "." is the folder the picker opens in.
  copyTo(L".");
  EXPECT_EQ(NamesIn(target.Path()), (std::vector<std::wstring>{L"b.jpg", L"c.jpg"}));
  EXPECT_EQ(tavik_test::ReadBytes(target.Path() + L"\\c.jpg"), bytes_[L"c.jpg"]);
}

TEST_F(CopyToFolder, TheItemsAreGreyedWithNoPictureShown) {
  const std::vector<ui::TMenuItem*> items{form_->CopyToFolder1, form_->MoveToFolder1, form_->Copy1};
  HMENU bar = GetMenu(form_->Handle());
  HMENU edit = GetSubMenu(bar, GetMenuItemCount(bar) - 1);
  const auto greyed = [&](ui::TMenuItem* item) {
    return (GetMenuState(edit, EditCommand(item), MF_BYCOMMAND) & MF_GRAYED) != 0 && !item->Enabled();
  };
  Show(L"b.jpg");
  for (ui::TMenuItem* item : items) EXPECT_FALSE(greyed(item)) << Narrow(item->Caption());
  // A file the viewer cannot read empties it.
  try {
    form_->OpenPath(source_.Write(L"broken.bmp", std::string("This is not a bitmap, only text.")));
  } catch (const ui::Exception& e) {
    ADD_FAILURE() << Narrow(e.Message());
  }
  tavik_test::PumpPending();
  ASSERT_EQ(form_->Image1->Picture()->Graphic(), nullptr);
  for (ui::TMenuItem* item : items) EXPECT_TRUE(greyed(item)) << Narrow(item->Caption());
  Show(L"a.jpg");
  for (ui::TMenuItem* item : items) EXPECT_FALSE(greyed(item)) << Narrow(item->Caption());
}

}  // namespace
