// The keyboard on the main window: where the focus starts, the Tab cycle,
// the menu shortcuts F3 and Alt+X from wherever the focus is, the zoom
// keys, and Space and Backspace walking the pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/directory_list_box.h"
#include "browser/drive_combo_box.h"
#include "browser/file_list_box.h"
#include "fixtures/bmp.h"
#include "fixtures/gif.h"
#include "fixtures/jpeg.h"
#include "fixtures/tiff.h"
#include "harness.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/application.h"
#include "ui/system_facts.h"
#include "view/image.h"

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

TEST(Shortcuts, Ctrl9FitsAndCtrlShiftPlusZoomsInFromTheRealKeyboard) {
  TForm1& form = App();
  tavik_test::TempDir dir;
  const SIZE area = form.ScrollBox1->FullClientSize();
  const SIZE large{area.cx * 3, area.cy * 3};
  form.OpenPath(dir.Write(L"large.bmp", fixtures::SolidBmp24(large.cx, large.cy, RGB(0, 0, 160))));
  tavik_test::PumpPending();
  struct Restore {
    TForm1& f;
    ~Restore() {
      f.ActualSize1Click(&f);
      SetCurrentDirectoryW(L"C:\\");
    }
  } restore{form};
  ASSERT_EQ(form.Image1->ZoomMode(), view::TZoomMode::ActualSize);
  FocusOn(form.FileListBox1);
  PressKeys({VK_CONTROL, '9'});
  EXPECT_TRUE(tavik_test::WaitFor([&] { return form.Image1->ZoomMode() == view::TZoomMode::Fit; }));
  const SIZE fitted = view::FitSize(large, area);
  EXPECT_EQ(form.Image1->Width(), fitted.cx);
  // "+" on a US keyboard: Shift and the key that makes "=".
  PressKeys({VK_CONTROL, VK_SHIFT, VK_OEM_PLUS});
  EXPECT_TRUE(tavik_test::WaitFor([&] { return form.Image1->ZoomMode() == view::TZoomMode::Factor; }));
  EXPECT_EQ(form.Image1->Width(), view::Zoomed(large, *view::NextZoomStep(large, fitted, true)).cx);
  tavik_test::PumpPending();
}

TEST(Shortcuts, CtrlSpacePausesTheAnimationAndCtrlAltPageKeysStepPagesFromTheRealKeyboard) {
  TForm1& form = App();
  tavik_test::TempDir dir;
  auto solid = [](int w, int h, std::uint8_t r) {
    return fixtures::MakeImage(w, h, [r](int, int) { return fixtures::Rgba{r, 0, 0, 255}; });
  };
  struct Restore {
    ~Restore() { SetCurrentDirectoryW(L"C:\\"); }
  } restore;
  form.OpenPath(dir.Write(L"moving.gif", fixtures::Gif({solid(20, 10, 255), solid(20, 10, 100)})));
  tavik_test::PumpPending();
  ASSERT_TRUE(form.Animator().Running());
  FocusOn(form.FileListBox1);
  PressKeys({VK_CONTROL, VK_SPACE});
  EXPECT_TRUE(tavik_test::WaitFor([&] { return form.AnimationPause1->Checked(); }));
  EXPECT_FALSE(form.Animator().Running());
  EXPECT_EQ(form.FileListBox1->SelectedFilePath(), dir.Path() + L"\\moving.gif") << "the list kept its place";
  PressKeys({VK_CONTROL, VK_SPACE});
  EXPECT_TRUE(tavik_test::WaitFor([&] { return !form.AnimationPause1->Checked(); }));
  EXPECT_TRUE(form.Animator().Running());

  form.OpenPath(dir.Write(L"pages.tif", fixtures::Tiff({solid(30, 20, 255), solid(50, 40, 100)}, true)));
  tavik_test::PumpPending();
  ASSERT_EQ(form.Image1->Width(), 30);
  FocusOn(form.FileListBox1);
  PressKeys({VK_CONTROL, VK_MENU, VK_NEXT});
  EXPECT_TRUE(tavik_test::WaitFor([&] { return form.Image1->Width() == 50; }));
  PressKeys({VK_CONTROL, VK_MENU, VK_PRIOR});
  EXPECT_TRUE(tavik_test::WaitFor([&] { return form.Image1->Width() == 30; }));
  tavik_test::PumpPending();
}

// The clock the lists' type-ahead measures its half second on, moved only
// by the test.
class TestClock {
 public:
  TestClock() : now_(GetTickCount()) {
    ui::SetTickCountSource([this] { return now_.load(); });
  }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  ~TestClock() { ui::SetTickCountSource(nullptr); }
  void Pass(unsigned long ms) { now_ += ms; }

 private:
  std::atomic<unsigned long> now_;
};

// A folder of pictures of different widths, browsed to: the width on
// screen names the picture shown.
class Walking : public testing::Test {
 protected:
  static constexpr int kPictures = 4;
  void SetUp() override {
    form_ = &App();
    for (int i = 0; i < kPictures; ++i)
      dir_.Write(std::wstring(1, static_cast<wchar_t>(L'a' + i)) + L".bmp",
                 fixtures::SolidBmp24(Width(i), 10, RGB(0, 40 * i, 0)));
    form_->OpenPath(dir_.Path());
    ASSERT_TRUE(tavik_test::WaitFor([this] { return form_->FileListBox1->Count() == kPictures; }));
    // Nothing typed just now: the clock is half a second past any key.
    clock_.Pass(1000);
  }
  void TearDown() override {
    tavik_test::PumpPending();
    SetCurrentDirectoryW(L"C:\\");
  }
  static int Width(int picture) { return 20 + 10 * picture; }
  // The picture on show, by its width, or -1.
  int Shown() const {
    for (int i = 0; i < kPictures; ++i)
      if (form_->Image1->Width() == Width(i)) return i;
    return -1;
  }
  void Show(int picture) {
    form_->FileListBox1->SetItemIndex(picture);
    form_->FileListBox1DblClick(form_->FileListBox1);
    ASSERT_EQ(Shown(), picture);
  }
  // A key, or a character's key, through the loop as the keyboard sends it.
  static void Press(UINT vk) {
    tavik_test::PostKey(GetFocus(), vk);
    tavik_test::PumpPending();
  }

  TestClock clock_;
  tavik_test::TempDir dir_;
  TForm1* form_ = nullptr;
};

TEST_F(Walking, AFolderOpenedGivesTheFileListTheFocus) {
  EXPECT_EQ(GetFocus(), H(form_->FileListBox1));
  Press(VK_DOWN);
  EXPECT_EQ(form_->FileListBox1->ItemIndex(), 0);
  EXPECT_EQ(Shown(), 0);
}

TEST_F(Walking, SpaceAndBackspaceGoToTheNextAndPreviousPictureWhereverTheFocusIs) {
  const struct {
    const char* label;
    HWND focus;
  } places[] = {{"file list", H(form_->FileListBox1)},
                {"folder list", H(form_->DirectoryListBox1)},
                {"drive box", H(form_->DriveComboBox1)},
                {"picture", H(form_->ScrollBox1)},
                {"window", form_->Handle()}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.label);
    Show(1);
    SetFocus(place.focus);
    ASSERT_TRUE(tavik_test::WaitForFocus(place.focus));
    Press(VK_SPACE);
    EXPECT_EQ(form_->FileListBox1->ItemIndex(), 2);
    EXPECT_EQ(Shown(), 2);
    Press(VK_SPACE);
    EXPECT_EQ(Shown(), 3);
    Press(VK_SPACE);
    EXPECT_EQ(Shown(), 3) << "past the last picture";
    Press(VK_BACK);
    Press(VK_BACK);
    EXPECT_EQ(form_->FileListBox1->ItemIndex(), 1);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(GetFocus(), place.focus) << "the focus moved";
  }
}

TEST_F(Walking, ANameBeingTypedInAListKeepsItsSpaceAndBackspace) {
  FocusOn(form_->FileListBox1);
  Show(0);
  // "b" finds b.bmp; "b " finds nothing, so nothing moves, as a walk would.
  Press('B');
  ASSERT_EQ(Shown(), 1);
  Press(VK_SPACE);
  EXPECT_EQ(form_->FileListBox1->ItemIndex(), 1);
  EXPECT_EQ(Shown(), 1);
  // Back to "b", then empty: the list's own first entry, not the previous picture.
  Press(VK_BACK);
  EXPECT_EQ(form_->FileListBox1->ItemIndex(), 1);
  Press(VK_BACK);
  EXPECT_EQ(form_->FileListBox1->ItemIndex(), 0);
  // Half a second on, the name is no longer being typed: they walk again.
  clock_.Pass(500);
  Press(VK_SPACE);
  EXPECT_EQ(Shown(), 1);
  Press(VK_BACK);
  EXPECT_EQ(Shown(), 0);
  // The folder list's typing alike: the space goes to its search, the pictures stay.
  FocusOn(form_->DirectoryListBox1);
  const int folder = form_->DirectoryListBox1->ItemIndex();
  Press('C');
  Press(VK_SPACE);
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(form_->FileListBox1->ItemIndex(), 0);
  // Put back where it was, without opening anything.
  form_->DirectoryListBox1->SetItemIndex(folder);
}

}  // namespace

namespace {

LRESULT Shown(ui::TComboBox* box) { return SendMessageW(box->Handle(), CB_GETCURSEL, 0, 0); }

}  // namespace

// The JPEG settings are read from what the boxes hold; a box's chosen item
// is what it shows after whatever the user did with it, closed or dropped.
TEST(SettingBoxes, TheChosenItemIsTheOneShownAfterTheUsersKeys) {
  TForm1& form = App();
  ui::TComboBox* box = form.PixelFormat;
  struct Restore {
    TForm1& f;
    ~Restore() {
      SendMessageW(f.PixelFormat->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
      f.PixelFormat->SetItemIndex(0);
      f.Image1->Picture()->SetGraphic(nullptr);
      f.SetJPEGOptions(&f);
      tavik_test::PumpPending();
    }
  } restore{form};
  // With a JPEG shown the boxes stay enabled whatever is picked.
  LoadPictureAccess::Load(form, tavik_test::WriteTempFile(L"boxes.jpg", fixtures::MakeJpeg({})));
  box->SetItemIndex(0);
  form.SetJPEGOptions(&form);
  ASSERT_TRUE(box->Enabled());
  FocusOn(box);
  const struct {
    const char* name;
    bool drop;
    std::vector<UINT> keys;
  } cases[] = {
      {"Down in the closed box", false, {VK_DOWN}},
      {"Up in the closed box", false, {VK_UP}},
      {"End in the closed box", false, {VK_END}},
      {"Home, dropped, then Enter", true, {VK_HOME, VK_RETURN}},
      {"Down, dropped, then Enter", true, {VK_DOWN, VK_RETURN}},
      {"Up, dropped, then Escape", true, {VK_UP, VK_ESCAPE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LRESULT before = Shown(box);
    if (c.drop) SendMessageW(box->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
    for (UINT vk : c.keys) tavik_test::PostKey(GetFocus(), vk);
    tavik_test::PumpPending();
    SendMessageW(box->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
    tavik_test::PumpPending();
    EXPECT_EQ(box->ItemIndex(), Shown(box));
    EXPECT_EQ(static_cast<int>(form.JPEGBoxSettings().pixelFormat), Shown(box));
    if (!c.drop || c.keys.back() == VK_RETURN) {
      EXPECT_NE(Shown(box), before) << "the keys chose nothing: not the case";
    }
  }
  // Set from the program, an item that is not there or none at all.
  for (int index : {7, -1}) {
    box->SetItemIndex(index);
    EXPECT_EQ(box->ItemIndex(), Shown(box)) << index;
  }
  box->SetItemIndex(1);
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(Shown(box), 1);
}
