// The keyboard on the main window: where the focus starts, the Tab cycle,
// and the menu shortcuts F3 and Alt+X from wherever the focus is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "browser/directory_list_box.h"
#include "browser/drive_combo_box.h"
#include "browser/file_list_box.h"
#include "harness.h"
#include "tavik_process.h"
#include "ui/application.h"

namespace {

using tavik_test::App;

HWND H(ui::TControl* c) { return c->Handle(); }

void FocusOn(ui::TControl* c) {
  c->SetFocus();
  EXPECT_TRUE(tavik_test::WaitForFocus(c->Handle()));
}

// Presses Tab `presses` times and notes where the focus went each time.
std::vector<HWND> TabSequence(int presses) {
  std::vector<HWND> seen;
  for (int i = 0; i < presses; ++i) {
    HWND before = GetFocus();
    tavik_test::PostKey(before, VK_TAB);
    tavik_test::WaitFor([before] { return GetFocus() != before; });
    seen.push_back(GetFocus());
  }
  return seen;
}

// Real key presses through the system's input queue.
using tavik_test::PressKeys;

TEST(TabOrder, FocusStartsOnTheFolderListWhenTheWindowFirstActivates) {
  TForm1& form = App();
  EXPECT_EQ(tavik_test::MainFirstShow().focus, H(form.DirectoryListBox1));
}

TEST(TabOrder, TabCyclesFolderListFileListDriveBoxSkippingTheDisabledSettingBoxes) {
  TForm1& form = App();
  FocusOn(form.DirectoryListBox1);
  EXPECT_EQ(TabSequence(4), (std::vector<HWND>{H(form.FileListBox1), H(form.DriveComboBox1),
                                                H(form.DirectoryListBox1), H(form.FileListBox1)}));
}

TEST(TabOrder, ShiftTabFromTheRealKeyboardGoesBackwards) {
  TForm1& form = App();
  FocusOn(form.DirectoryListBox1);
  std::vector<HWND> seen;
  for (int i = 0; i < 3; ++i) {
    HWND before = GetFocus();
    PressKeys({VK_SHIFT, VK_TAB});
    tavik_test::WaitFor([before] { return GetFocus() != before; });
    seen.push_back(GetFocus());
  }
  // The key releases too, so that no Shift stays down for what comes next.
  tavik_test::PumpPending();
  EXPECT_EQ(seen, (std::vector<HWND>{H(form.DriveComboBox1), H(form.FileListBox1), H(form.DirectoryListBox1)}));
}

TEST(TabOrder, EnabledSettingBoxesJoinTheCycleInTheirOrder) {
  TForm1& form = App();
  struct Restore {
    TForm1& f;
    ~Restore() {
      f.Scale->SetEnabled(false);
      f.ColorSpace->SetEnabled(false);
    }
  } restore{form};
  form.Scale->SetEnabled(true);
  FocusOn(form.DirectoryListBox1);
  EXPECT_EQ(TabSequence(4), (std::vector<HWND>{H(form.FileListBox1), H(form.DriveComboBox1), H(form.Scale),
                                                H(form.DirectoryListBox1)}));
  // A later box alone: the ones between stay skipped.
  form.Scale->SetEnabled(false);
  form.ColorSpace->SetEnabled(true);
  FocusOn(form.DriveComboBox1);
  EXPECT_EQ(TabSequence(2), (std::vector<HWND>{H(form.ColorSpace), H(form.DirectoryListBox1)}));
}

// What the watcher saw of the dialog that F3 opened.
struct OpenDialogSeen {
  HWND dialog = nullptr;
  HWND owner = nullptr;
  std::wstring caption;
  bool closed = false;
};

TEST(Shortcuts, F3OpensTheOpenDialogWhicheverControlHasTheFocus) {
  TForm1& form = App();
  struct Restore {
    TForm1& f;
    ~Restore() { f.Scale->SetEnabled(false); }
  } restore{form};
  form.Scale->SetEnabled(true);
  for (ui::TControl* c : std::vector<ui::TControl*>{form.DirectoryListBox1, form.FileListBox1, form.DriveComboBox1,
                                                     form.Scale}) {
    SCOPED_TRACE(testing::Message() << "focus on " << std::string(c->Name().begin(), c->Name().end()));
    FocusOn(c);
    ASSERT_EQ(GetFocus(), H(c));
    OpenDialogSeen seen;
    tavik_test::Watcher watcher([&] {
      seen.dialog = tavik_test::WaitForOwnWindow(L"#32770", nullptr, tavik_test::kHungMs);
      if (seen.dialog) {
        seen.owner = GetWindow(seen.dialog, GW_OWNER);
        seen.caption = tavik_test::OwnTextOf(seen.dialog);
        PostMessageW(seen.dialog, WM_COMMAND, IDCANCEL, 0);
        seen.closed = tavik_test::WaitFor([&] { return !IsWindow(seen.dialog); });
      }
      tavik_test::CloseEverything();
    });
    tavik_test::PostKey(H(c), VK_F3);
    ASSERT_TRUE(watcher.Join());
    ASSERT_NE(seen.dialog, nullptr) << "no Open dialog appeared";
    EXPECT_EQ(seen.owner, form.Handle());
    EXPECT_EQ(seen.caption, L"Open");
    EXPECT_TRUE(seen.closed);
    tavik_test::WaitFor([] { return tavik_test::OwnWindows(L"#32770").empty(); });
    EXPECT_TRUE(tavik_test::OwnWindows(L"#32770").empty());
  }
}

// Alt+X ends the application, so each case runs in a process of its own.
[[noreturn]] void AltXFrom(const wchar_t* name, bool realKeyboard) {
  TForm1& form = App();
  auto* c = dynamic_cast<ui::TControl*>(form.FindComponent(name));
  if (!c) std::_Exit(10);
  FocusOn(c);
  if (GetFocus() != H(c)) std::_Exit(11);
  if (realKeyboard) PressKeys({VK_MENU, 'X'});
  else tavik_test::PostAltKey(H(c), 'X');
  tavik_test::WaitFor([] { return ui::Application->Terminated(); });
  std::_Exit(ui::Application->Terminated() ? 0 : 12);
}

// The child process's windows took the activation from ours while it ran,
// and what the window system said of that waits in our queue: handled,
// then the main window made the active one again, for the cases after this
// one in the same process.
void TakeBackTheActivation() {
  App();
  tavik_test::PumpPending();
  App();
}

TEST(Shortcuts, AltXEndsTheApplicationWhicheverControlHasTheFocus) {
  for (const wchar_t* name : {L"DirectoryListBox1", L"FileListBox1", L"DriveComboBox1"}) {
    SCOPED_TRACE(testing::Message() << "focus on " << std::string(name, name + wcslen(name)));
    EXPECT_EXIT(AltXFrom(name, false), testing::ExitedWithCode(0), "");
  }
  TakeBackTheActivation();
}

TEST(Shortcuts, AltXFromTheRealKeyboardEndsTheApplication) {
  EXPECT_EXIT(AltXFrom(L"FileListBox1", true), testing::ExitedWithCode(0), "");
  TakeBackTheActivation();
}

TEST(Shortcuts, XWithoutAltAndF3WithCtrlDoNothing) {
  TForm1& form = App();
  FocusOn(form.FileListBox1);
  tavik_test::BoxSentry sentry;
  tavik_test::PostKey(H(form.FileListBox1), 'X');
  // Ctrl+F3 is not F3: the held modifier comes from the keyboard state.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  tavik_test::PostKey(H(form.FileListBox1), VK_F3);
  // Both keys handled; a dialog either of them opened was met by the sentry meanwhile.
  tavik_test::PumpPending();
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_FALSE(ui::Application->Terminated());
  EXPECT_TRUE(sentry.Stop().empty()) << "a dialog opened";
}

}  // namespace
