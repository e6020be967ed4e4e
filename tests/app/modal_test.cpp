// The Help and About windows, shown modally on the GUI thread while a
// watcher thread reads them and presses their keys.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browser/file_list_box.h"
#include "harness.h"
#include "ui/application.h"
#include "ui/exceptions.h"

namespace {

using tavik_test::App;

// Runs `act` on a watcher against the shown `form` while the GUI thread
// opens it with `open`. Whatever act leaves open is closed, so a failing
// test does not hang.
void WithModal(ui::TForm& form, const std::function<void()>& open, const std::function<void(HWND)>& act) {
  // Asked here: a window waiting to be made is made on the GUI thread only.
  HWND wnd = form.Handle();
  // The watcher has to be running before open() is called, because ShowModal does not return until
  // the window has gone. Whatever looks at the window or closes it therefore happens in here, on
  // the other thread.
  tavik_test::Watcher watcher([&, wnd] {
    if (tavik_test::WaitFor([wnd] { return IsWindowVisible(wnd) != FALSE; })) {
      // Taken before act runs, since act may move the focus, move the window or close it. The
      // tests that read FirstShowOf depend on this call.
      tavik_test::NoteFirstShow(form);
      // Shown first, activated and focused after.
      tavik_test::WaitFor([wnd] { return IsChild(wnd, tavik_test::GuiFocus()) != FALSE; });
      act(wnd);
    }
    // What act pressed closes the window; only a hung one is closed here.
    if (!tavik_test::WaitFor([wnd] { return !IsWindowVisible(wnd); })) {
      tavik_test::CloseEverything();
      // CloseEverything is followed by a second wait, so that the watcher does not normally end
      // while the window is still on its way out.
      tavik_test::WaitFor([wnd] { return !IsWindowVisible(wnd); });
    }
  });
  // With ShowModal this returns only once the window has closed. With a posted menu command it
  // returns at once, and the window opens while the GUI thread waits in Join.
  open();
  EXPECT_TRUE(watcher.Join());
}

// Returns what ShowModal returned. The variables that act captures are written on the watcher and
// read by the caller after WithModal has joined it, which is why the tests collect into plain
// structs without a lock.
int ShowModalWith(ui::TForm& form, const std::function<void(HWND)>& act) {
  int result = -1;
  WithModal(form, [&] { result = form.ShowModal(); }, act);
  return result;
}

// Opens a window from the second menu (0: Help, 2: About) the way a click does.
void OpenFromMenu(ui::TForm& form, int itemPos, const std::function<void(HWND)>& act) {
  // Posted, not sent: the handler runs from the message loop, as it does for a real click. What
  // ShowModal returned is lost on this path, so a test that needs the result uses ShowModalWith.
  WithModal(form, [itemPos] { PostMessageW(Form1->Handle(), WM_COMMAND, tavik_test::MenuCommand(1, itemPos), 0); }, act);
}

// Tabs (from the watcher) until the focus is on `target`.
bool TabTo(HWND target) {
  // No key is sent if the target already has the focus. The About window has three stops, so four
  // presses are enough to come round to any of them. Each press waits for the focus to move,
  // otherwise the next Tab would go to a control that is about to lose it. The caller must check
  // the result, as the loop can run out.
  for (int i = 0; i < 4 && tavik_test::GuiFocus() != target; ++i) {
    HWND before = tavik_test::GuiFocus();
    tavik_test::PostKey(before, VK_TAB);
    tavik_test::WaitFor([before] { return tavik_test::GuiFocus() != before; });
  }
  return tavik_test::GuiFocus() == target;
}

// The key goes to whichever control has the focus at this moment, not to OK itself. From an edit
// field it closes the window only because the form passes Enter on to its OK button.
void PressEnter() { tavik_test::PostKey(tavik_test::GuiFocus(), VK_RETURN); }

std::wstring Name(const ui::TForm& f) { return &f == Form2 ? L"Help" : L"About"; }

// The sizes are those of the client area in pixels, without the frame and the title bar, and are
// compared exactly.
struct WindowCase {
  ui::TForm* form;
  const wchar_t* caption;
  int clientWidth, clientHeight;
};

// App() comes first because the list copies the values of Form2 and Form3 as it is built.
std::vector<WindowCase> Windows() {
  App();
  return {{Form2, L"Помощь", 265, 210}, {Form3, L"О программе...", 370, 154}};
}

// A form that starts hidden has no window until it is needed: then the
// whole form is made at once, hidden, owned by the main window, and only
// on its own thread.
TEST(HelpAbout, AHiddenFormsWindowIsMadeWhenFirstNeeded) {
  App();
  auto help = std::make_unique<TForm2>();
  help->Create();
  // HandleAllocated only asks, while Handle makes the window. The checks use the former wherever
  // the window must not exist yet, since asking for the handle would spoil what is being tested.
  EXPECT_FALSE(help->HandleAllocated());
  EXPECT_FALSE(help->BitBtn1->HandleAllocated());
  // Starts as something other than null, so that a null afterwards can only have come from the
  // call on the other thread. The thread is joined at once, which makes the variable fit to read
  // here.
  HWND seenElsewhere = reinterpret_cast<HWND>(1);
  std::thread([&] { seenElsewhere = help->BitBtn1->Handle(); }).join();
  EXPECT_EQ(seenElsewhere, nullptr);
  EXPECT_FALSE(help->HandleAllocated());

  // Asking for the button's handle on the GUI thread has to make its parent form too. Label7 below
  // was never asked for, so its having a window shows that the whole form was made in one go.
  HWND ok = help->BitBtn1->Handle();
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(help->HandleAllocated());
  EXPECT_EQ(GetParent(ok), help->Handle());
  EXPECT_FALSE(IsWindowVisible(help->Handle()));
  EXPECT_EQ(GetWindow(help->Handle(), GW_OWNER), Form1->Handle());
  EXPECT_TRUE(help->Label7->HandleAllocated());
}

TEST(HelpAbout, FirstShowIsCentredOnTheScreenByOuterSize) {
  for (const WindowCase& c : Windows()) {
    SCOPED_TRACE(testing::Message() << std::string(Name(*c.form).begin(), Name(*c.form).end()));
    // The window is shown here so that a first-show record exists even when this test runs alone.
    ShowModalWith(*c.form, [](HWND) { PressEnter(); });
    const tavik_test::FirstShow& first = tavik_test::FirstShowOf(*c.form);
    ASSERT_TRUE(first.seen);
    const int w = first.rect.right - first.rect.left, h = first.rect.bottom - first.rect.top;
    // Centred by the outer rectangle, frame included: on a screen 1920 wide, a window 376 wide
    // starts at (1920 - 376) / 2 = 772. A window larger than the screen would give a negative
    // number, which becomes 0 so that its top left corner stays in view.
    EXPECT_EQ(first.rect.left, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2));
    EXPECT_EQ(first.rect.top, std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2));
  }
}

TEST(HelpAbout, TitleBarsShowOnlyTheCaptionAndTheFrameCannotBeResized) {
  for (const WindowCase& c : Windows()) {
    SCOPED_TRACE(testing::Message() << std::string(Name(*c.form).begin(), Name(*c.form).end()));
    struct Seen {
      std::wstring caption;
      LONG style = 0, exStyle = 0;
      RECT client{};
      LRESULT cornerHit = 0, edgeHit = 0;
      HMENU sysMenu = nullptr;
    } seen;
    ShowModalWith(*c.form, [&](HWND wnd) {
      seen.caption = tavik_test::OwnTextOf(wnd);
      seen.style = GetWindowLongW(wnd, GWL_STYLE);
      seen.exStyle = GetWindowLongW(wnd, GWL_EXSTYLE);
      GetClientRect(wnd, &seen.client);
      RECT wr;
      GetWindowRect(wnd, &wr);
      DWORD_PTR hit = 0;
      // Hit testing takes screen coordinates. The right and bottom of a window rectangle lie just
      // outside it, so the corner pixel is one less on both axes. The timeout keeps the watcher
      // from waiting for ever on a GUI thread that has stopped answering.
      SendMessageTimeoutW(wnd, WM_NCHITTEST, 0, MAKELPARAM(wr.right - 1, wr.bottom - 1), SMTO_ABORTIFHUNG,
                          tavik_test::kHungMs, &hit);
      seen.cornerHit = static_cast<LRESULT>(hit);
      SendMessageTimeoutW(wnd, WM_NCHITTEST, 0, MAKELPARAM(wr.left, (wr.top + wr.bottom) / 2), SMTO_ABORTIFHUNG,
                          tavik_test::kHungMs, &hit);
      seen.edgeHit = static_cast<LRESULT>(hit);
      PressEnter();
    });
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.client.right, c.clientWidth);
    EXPECT_EQ(seen.client.bottom, c.clientHeight);
    // WS_CAPTION is made of two bits, so the whole mask is compared; a test for non-zero would
    // also pass for a window with only a border.
    EXPECT_EQ(seen.style & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ(seen.style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_NE(seen.exStyle & WS_EX_DLGMODALFRAME, 0) << "a dialog frame, without an icon";
    // The frame offers no sizing handles.
    EXPECT_NE(seen.cornerHit, HTBOTTOMRIGHT);
    EXPECT_NE(seen.edgeHit, HTLEFT);
    EXPECT_EQ(GetWindow(c.form->Handle(), GW_OWNER), Form1->Handle());
  }
}

TEST(HelpAbout, FirstFocusIsTheOkButtonInHelpAndTheSelectedWebAddressInAbout) {
  App();
  ShowModalWith(*Form2, [](HWND) { PressEnter(); });
  ShowModalWith(*Form3, [](HWND) { PressEnter(); });
  EXPECT_EQ(tavik_test::FirstShowOf(*Form2).focus, Form2->BitBtn1->Handle());
  const tavik_test::FirstShow& about = tavik_test::FirstShowOf(*Form3);
  EXPECT_EQ(about.focus, Form3->Edit1->Handle());
  EXPECT_EQ(about.selStart, 0u);
  EXPECT_EQ(about.selEnd, Form3->Edit1->Text().size());
  // With an empty text a selection from 0 to 0 would satisfy the two checks above without anything
  // being selected.
  EXPECT_FALSE(Form3->Edit1->Text().empty());
}

TEST(HelpAbout, HelpFromTheMenuDisablesTheMainWindowAndGivesItBackAfterwards) {
  TForm1& form = App();
  form.FileListBox1->SetFocus();
  ASSERT_TRUE(tavik_test::WaitForFocus(form.FileListBox1->Handle()));
  HWND mainFocus = form.FileListBox1->Handle();

  std::atomic<int> markers{0};
  // The handler of the menu item posted below is swapped for a counter. It runs on the GUI thread
  // while the watcher reads the count, hence the atomic.
  tavik_test::HandlerSwap marker(form.PrinterSetup1->OnClick, [&markers](ui::TObject*) { ++markers; });
  struct Seen {
    bool mainEnabled = true;
    HWND focus = nullptr, active = nullptr;
    bool markerRan = false;
    size_t dialogs = 0;
  } seen;
  OpenFromMenu(*Form2, 0, [&](HWND) {
    seen.mainEnabled = IsWindowEnabled(form.Handle()) != FALSE;
    seen.focus = tavik_test::GuiFocus();
    seen.active = tavik_test::GuiActive();
    // F3 and Alt+X at the main window; the posted command after them shows they were handled.
    tavik_test::PostKey(mainFocus, VK_F3);
    tavik_test::PostAltKey(mainFocus, 'X');
    // Disabling a window keeps the user's mouse and keyboard from it, but not posted messages, so
    // this command still arrives. Messages posted from one thread to another are taken in order,
    // which puts it after both keys.
    PostMessageW(form.Handle(), WM_COMMAND, tavik_test::MenuCommand(0, 3), 0);
    seen.markerRan = tavik_test::WaitFor([&] { return markers == 1; });
    // Counted only after the marker has run; earlier, zero could just mean that F3 had not been
    // handled yet. The class name is the one Windows gives its dialog boxes.
    seen.dialogs = tavik_test::OwnWindows(L"#32770").size();
    PressEnter();
  });
  EXPECT_FALSE(seen.mainEnabled);
  EXPECT_EQ(seen.focus, Form2->BitBtn1->Handle());
  EXPECT_EQ(seen.active, Form2->Handle());
  EXPECT_TRUE(seen.markerRan);
  EXPECT_EQ(seen.dialogs, 0u) << "F3 opened the Open dialog behind the Help window";
  EXPECT_FALSE(ui::Application->Terminated()) << "Alt+X ended the program behind the Help window";

  // The activation and the focus come back to the main window after the Help window has gone.
  tavik_test::WaitFor([&] {
    // This runs on the GUI thread, where GetActiveWindow and GetFocus answer for its own windows.
    // On the watcher they would report the watcher's own state, so the code there uses GuiFocus
    // and GuiActive.
    return !IsWindowVisible(Form2->Handle()) && IsWindowEnabled(form.Handle()) && GetActiveWindow() == form.Handle() &&
           GetFocus() == mainFocus;
  });
  // The wait's result is not looked at; each condition is checked by itself, so that a failure
  // shows which one did not come about.
  EXPECT_FALSE(IsWindowVisible(Form2->Handle()));
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
  EXPECT_EQ(GetActiveWindow(), form.Handle());
  EXPECT_EQ(GetFocus(), mainFocus);
}

TEST(HelpAbout, AboutFromTheMenuTabsFromTheWebAddressToTheMailboxToOk) {
  App();
  // The handles are fetched here because a window still to be made is made on the GUI thread only;
  // from the watcher the answer could be null.
  HWND edit1 = Form3->Edit1->Handle(), edit2 = Form3->Edit2->Handle(), ok = Form3->BitBtn1->Handle();
  struct Seen {
    bool atEdit1 = false;
    std::vector<HWND> order;
    // The start begins at 1 so that a selection that was never read cannot pass for one starting
    // at 0.
    DWORD edit2Start = 1, edit2End = 0;
  } seen;
  OpenFromMenu(*Form3, 2, [&](HWND) {
    // The form remembers its focus from one showing to the next, so the walk is first brought to a
    // known place. Three Tabs from there must give the mailbox, OK and the web address again, a
    // full round.
    seen.atEdit1 = TabTo(edit1);
    for (int i = 0; i < 3; ++i) {
      HWND before = tavik_test::GuiFocus();
      tavik_test::PostKey(before, VK_TAB);
      tavik_test::WaitFor([before] { return tavik_test::GuiFocus() != before; });
      seen.order.push_back(tavik_test::GuiFocus());
      if (seen.order.back() == edit2) tavik_test::EditSelection(edit2, seen.edit2Start, seen.edit2End);
    }
    PressEnter();
  });
  ASSERT_TRUE(seen.atEdit1);
  EXPECT_EQ(seen.order, (std::vector<HWND>{edit2, ok, edit1}));
  // Entering the mailbox by keyboard selects all of it.
  EXPECT_EQ(seen.edit2Start, 0u);
  EXPECT_EQ(seen.edit2End, Form3->Edit2->Text().size());
  // The selection is hidden while a field does not have the focus.
  EXPECT_EQ(GetWindowLongW(edit1, GWL_STYLE) & ES_NOHIDESEL, 0);
}

TEST(HelpAbout, EscapeAndTypingChangeNothing) {
  App();
  const std::wstring text1 = Form3->Edit1->Text(), text2 = Form3->Edit2->Text();
  struct Seen {
    std::vector<HWND> at;
    std::vector<bool> visible;
    std::wstring text1, text2;
  } seen;
  const int result = ShowModalWith(*Form3, [&](HWND wnd) {
    for (ui::TControl* c : {static_cast<ui::TControl*>(Form3->Edit1), static_cast<ui::TControl*>(Form3->Edit2),
                            static_cast<ui::TControl*>(Form3->BitBtn1)}) {
      // A control that cannot be reached is skipped here and caught by the count of three at the
      // end.
      if (!TabTo(c->Handle())) continue;
      seen.at.push_back(c->Handle());
      HWND h = c->Handle();
      tavik_test::PostKey(h, VK_ESCAPE);
      for (UINT vk : {static_cast<UINT>('Q'), static_cast<UINT>(VK_BACK), static_cast<UINT>(VK_DELETE)})
        tavik_test::PostKey(h, vk);
      // Sent as a character, so that the letter does not depend on the keyboard layout in use.
      PostMessageW(h, WM_CHAR, L'ж', 1);
      PostMessageW(h, WM_PASTE, 0, 0);
      // The Tab after them moves on only once they have all been handled.
      tavik_test::PostKey(h, VK_TAB);
      tavik_test::WaitFor([h] { return tavik_test::GuiFocus() != h; });
      seen.visible.push_back(IsWindowVisible(wnd) != FALSE);
    }
    seen.text1 = tavik_test::OwnTextOf(Form3->Edit1->Handle());
    seen.text2 = tavik_test::OwnTextOf(Form3->Edit2->Handle());
    PressEnter();
  });
  EXPECT_EQ(seen.at.size(), 3u);
  EXPECT_EQ(seen.visible, std::vector<bool>(seen.at.size(), true)) << "Esc closed the window";
  EXPECT_EQ(seen.text1, text1);
  EXPECT_EQ(seen.text2, text2);
  EXPECT_EQ(result, 1);
}

// One way of closing a window. The form and the focus are looked up when the case runs. The
// expected result is 1 when OK was pressed and 2 for a close request, the same numbers as IDOK and
// IDCANCEL.
struct CloseCase {
  const char* how;
  ui::TForm* (*form)();
  ui::TControl* (*focus)();  // null: wherever it is
  std::function<void(HWND wnd)> press;
  int result;
};

TEST(HelpAbout, HowTheWindowsCloseAndWhatShowModalReturns) {
  App();
  auto about = [] { return static_cast<ui::TForm*>(Form3); };
  auto help = [] { return static_cast<ui::TForm*>(Form2); };
  auto enter = [](HWND) { PressEnter(); };
  auto click = [](HWND wnd) {
    // One lambda serves both forms and tells them apart by the window it is handed.
    HWND ok = wnd == Form2->Handle() ? Form2->BitBtn1->Handle() : Form3->BitBtn1->Handle();
    PostMessageW(ok, BM_CLICK, 0, 0);
  };
  auto space = [](HWND) { tavik_test::PostKey(tavik_test::GuiFocus(), VK_SPACE); };
  auto close = [](HWND wnd) { PostMessageW(wnd, WM_CLOSE, 0, 0); };
  const CloseCase cases[] = {
      {"Enter in the web address", about, [] { return static_cast<ui::TControl*>(Form3->Edit1); }, enter, 1},
      {"Enter in the mailbox", about, [] { return static_cast<ui::TControl*>(Form3->Edit2); }, enter, 1},
      {"Enter on OK", about, [] { return static_cast<ui::TControl*>(Form3->BitBtn1); }, enter, 1},
      {"Space on OK", about, [] { return static_cast<ui::TControl*>(Form3->BitBtn1); }, space, 1},
      {"a click on OK", about, nullptr, click, 1},
      {"a close request", about, nullptr, close, 2},
      {"Enter in Help", help, nullptr, enter, 1},
      {"a click on OK in Help", help, nullptr, click, 1},
      {"a close request to Help", help, nullptr, close, 2},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.how);
    ui::TForm* form = c.form();
    bool focused = true;
    const int result = ShowModalWith(*form, [&](HWND wnd) {
      // Without a wanted control the focus stays where it is and focused keeps its true, so the
      // check below holds for those cases too.
      if (c.focus) focused = TabTo(c.focus()->Handle());
      c.press(wnd);
    });
    EXPECT_TRUE(focused);
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(form->Modal());
  }
}

TEST(HelpAbout, EnterWithAModifierHeldDoesNotPressOk) {
  App();
  for (BYTE modifier : {static_cast<BYTE>(VK_SHIFT), static_cast<BYTE>(VK_CONTROL)}) {
    SCOPED_TRACE(modifier == VK_SHIFT ? "Shift" : "Ctrl");
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[modifier] = 0x80;
    // This changes the key table of the calling thread, which is the GUI thread, so its handling
    // of the posted Enter sees the modifier as down. The high bit, 0x80, marks a key as held.
    SetKeyboardState(keys);
    const int result = ShowModalWith(*Form2, [&](HWND wnd) {
      tavik_test::PostKey(tavik_test::GuiFocus(), VK_RETURN);
      // Posted after Enter, so Enter has been handled when this closes the window.
      PostMessageW(wnd, WM_CLOSE, 0, 0);
    });
    // Released again, or the next round and later tests would still run with the modifier down.
    keys[modifier] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(result, 2) << "Enter pressed OK with the modifier held";
  }
}

TEST(HelpAbout, AMovedWindowOpensAgainWhereItWasLeft) {
  for (const WindowCase& c : Windows()) {
    SCOPED_TRACE(testing::Message() << std::string(Name(*c.form).begin(), Name(*c.form).end()));
    RECT before{}, moved{}, reopened{};
    ShowModalWith(*c.form, [&](HWND wnd) {
      GetWindowRect(wnd, &before);
      // Moves without resizing, which is why the two zeros for the size do no harm. The position
      // is read back on the next line and checked, so a move that was refused does not look like a
      // failure to remember.
      SetWindowPos(wnd, nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      GetWindowRect(wnd, &moved);
      PressEnter();
    });
    ShowModalWith(*c.form, [&](HWND wnd) {
      GetWindowRect(wnd, &reopened);
      // Back where it was, for the tests after this one.
      SetWindowPos(wnd, nullptr, before.left, before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      PressEnter();
    });
    EXPECT_EQ(moved.left, 37);
    EXPECT_EQ(moved.top, 41);
    EXPECT_EQ(reopened.left, 37);
    EXPECT_EQ(reopened.top, 41);
    EXPECT_EQ(reopened.right - reopened.left, before.right - before.left);
    EXPECT_EQ(reopened.bottom - reopened.top, before.bottom - before.top);
  }
}

TEST(HelpAbout, TheFocusIsRememberedFromOneShowingToTheNext) {
  App();
  HWND edit2 = Form3->Edit2->Handle();
  bool tabbed = false;
  ShowModalWith(*Form3, [&](HWND) {
    tabbed = TabTo(edit2);
    PressEnter();
  });
  // If the mailbox was never reached, the second showing would have nothing to remember and its
  // checks would mean nothing.
  ASSERT_TRUE(tabbed);
  HWND focus = nullptr;
  DWORD start = 1, end = 0;
  ShowModalWith(*Form3, [&](HWND wnd) {
    tavik_test::WaitFor([wnd] { return IsChild(wnd, tavik_test::GuiFocus()) != FALSE; });
    focus = tavik_test::GuiFocus();
    tavik_test::EditSelection(edit2, start, end);
    PressEnter();
  });
  EXPECT_EQ(focus, edit2);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, Form3->Edit2->Text().size());
}

TEST(HelpAbout, ShowModalOnAVisibleWindowFailsThroughTheErrorDialog) {
  TForm1& form = App();
  // The Print command now asks for the Help window a second time. It is posted while that window
  // is open, so the handler runs inside the modal loop already going, and its exception surfaces
  // as the error box. The box's text ends in a full stop that the exception's own message does not
  // have.
  tavik_test::HandlerSwap again(form.Print1->OnClick, [](ui::TObject*) { Form2->ShowModal(); });
  struct Seen {
    bool box = false;
    tavik_test::BoxView view;
    bool stillOpen = false;
  } seen;
  const int result = ShowModalWith(*Form2, [&](HWND wnd) {
    PostMessageW(form.Handle(), WM_COMMAND, tavik_test::MenuCommand(0, 2), 0);
    HWND box = tavik_test::WaitForOwnWindow(L"#32770", L"Tavik", tavik_test::kHungMs);
    if (box) {
      seen.box = true;
      seen.view = tavik_test::ReadMessageBox(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      tavik_test::WaitFor([box] { return !IsWindow(box); });
    }
    seen.stillOpen = IsWindowVisible(wnd) != FALSE;
    // The message box had the focus. Enter must wait until the focus is back in the Help window,
    // as PressEnter sends the key to whatever has it.
    tavik_test::WaitFor([wnd] { return IsChild(wnd, tavik_test::GuiFocus()) != FALSE; });
    PressEnter();
  });
  ASSERT_TRUE(seen.box);
  EXPECT_EQ(seen.view.text, L"Cannot make a visible window modal.");
  EXPECT_TRUE(seen.stillOpen);
  EXPECT_EQ(result, 1) << "the open window goes on after the failed request";
}

TEST(HelpAbout, ShowModalOnADisabledWindowFails) {
  App();
  // The window is hidden but disabled, and ShowModal refuses it with the same message it uses for
  // a visible one.
  EnableWindow(Form3->Handle(), FALSE);
  try {
    Form3->ShowModal();
    ADD_FAILURE() << "no exception";
  } catch (const ui::EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), L"Cannot make a visible window modal");
  }
  EnableWindow(Form3->Handle(), TRUE);
  EXPECT_FALSE(IsWindowVisible(Form3->Handle()));
  EXPECT_TRUE(IsWindowEnabled(Form1->Handle())) << "the failed request left the main window disabled";
}

// Ends the application, so it runs in a process of its own.
[[noreturn]] void TerminateWhileAboutIsOpen() {
  App();
  tavik_test::Watcher watcher([] {
    if (tavik_test::WaitFor([] { return IsWindowVisible(Form3->Handle()) != FALSE; }))
      PostMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
  });
  const int result = Form3->ShowModal();
  watcher.Join();
  const bool hidden = !IsWindowVisible(Form3->Handle());
  // The parent expects 0, which needs a cancel result of 2, a hidden window and a terminated
  // application all at once. Anything else gives 20 plus the result, for example 21 if OK had
  // closed it. _Exit ends the process without running destructors or exit handlers.
  std::_Exit(result == 2 && hidden && ui::Application->Terminated() ? 0 : 20 + result);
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

TEST(HelpAbout, TerminatingWhileOpenCancelsTheWindowAndEndsTheProgram) {
  EXPECT_EXIT(TerminateWhileAboutIsOpen(), testing::ExitedWithCode(0), "");
  TakeBackTheActivation();
}

}  // namespace
