// Control hints: the tooltip that shows when the pointer rests over a
// control with a hint, disabled ones included, and hides again.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "browser/directory_list_box.h"
#include "harness.h"
#include "ui/application.h"
#include "ui/system_facts.h"

namespace {

using tavik_test::App;

HWND Tip() { return ui::Application->Hints().TipWindow(); }
bool TipShown() { return Tip() && IsWindowVisible(Tip()); }

std::wstring TipText() {
  wchar_t buf[256] = {};
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = ui::Application->Handle();
  ti.uId = 1;
  ti.lpszText = buf;
  SendMessageW(Tip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
  return buf;
}

bool Over(const ui::TControl* c) {
  for (const ui::TControl* under = ui::Application->Hints().Under(); under; under = under->Parent())
    if (under == c) return true;
  return false;
}

// Moves the pointer and waits until the loop has noticed where it is now.
void PointAt(ui::TControl* c) {
  RECT r;
  GetWindowRect(c->Handle(), &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(tavik_test::WaitFor([c] { return Over(c); }))
      << "the hint manager did not see the pointer over " << std::string(c->Name().begin(), c->Name().end());
}

// Parks the pointer over the picture area, which has no hint.
struct PointerAway {
  ~PointerAway() {
    PointAt(Form1->ScrollBox1);
    EXPECT_TRUE(tavik_test::WaitFor([] { return !TipShown(); }));
  }
};

// The clock the hint manager measures its delays on, from here on moved
// only by the test: a check that no tip shows after a rest passes the rest
// at once instead of waiting for it and hoping the loop kept up.
class TestClock {
 public:
  TestClock() : now_(GetTickCount()) {
    ui::SetTickCountSource([this] { return now_.load(); });
  }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  ~TestClock() { ui::SetTickCountSource(nullptr); }
  // The hint manager looks at the pointer, as the loop does when idle; this
  // long passes; it looks again.
  void Rest(unsigned long ms) {
    ui::Application->Hints().Update();
    now_ += ms;
    ui::Application->Hints().Update();
    tavik_test::PumpPending();
  }

 private:
  std::atomic<unsigned long> now_;
};

TEST(Hints, RestingOverADisabledSettingBoxShowsItsHintThenItHides) {
  TForm1& form = App();
  PointerAway away;
  PointAt(form.ScrollBox1);
  ASSERT_TRUE(tavik_test::WaitFor([] { return !TipShown(); }));
  ASSERT_FALSE(IsWindowEnabled(form.Scale->Handle()));
  PointAt(form.Scale);
  ASSERT_TRUE(tavik_test::WaitFor(TipShown)) << "no tooltip over Scale";
  EXPECT_EQ(TipText(), L"Масштаб");
  // Near the pointer.
  RECT tip;
  GetWindowRect(Tip(), &tip);
  POINT pt;
  GetCursorPos(&pt);
  EXPECT_LE(std::abs(tip.left - pt.x), 40);
  EXPECT_GE(tip.top, pt.y);
  EXPECT_LE(tip.top - pt.y, 40);
  EXPECT_TRUE(tavik_test::WaitFor([] { return !TipShown(); })) << "the tooltip stayed";
  // Resting on: it does not come back by itself.
  TestClock clock;
  clock.Rest(1000);
  EXPECT_FALSE(TipShown());
}

TEST(Hints, EachSettingBoxShowsItsOwnHint) {
  TForm1& form = App();
  PointerAway away;
  const struct {
    ui::TControl* box;
    const wchar_t* hint;
  } cases[] = {{form.Scale, L"Масштаб"},
               {form.PixelFormat, L"Битовость"},
               {form.ColorSpace, L"Изображение"},
               {form.Performance, L"Выполнение"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.box->Name().begin(), c.box->Name().end()));
    PointAt(c.box);
    EXPECT_TRUE(tavik_test::WaitFor([&] { return TipShown() && TipText() == c.hint; }));
    EXPECT_EQ(TipText(), c.hint);
  }
}

TEST(Hints, LeavingForAControlWithoutAHintHidesTheTipAndShowsNoOther) {
  TForm1& form = App();
  PointerAway away;
  PointAt(form.PixelFormat);
  ASSERT_TRUE(tavik_test::WaitFor(TipShown));
  TestClock clock;
  PointAt(form.DirectoryListBox1);
  EXPECT_TRUE(tavik_test::WaitFor([] { return !TipShown(); }));
  clock.Rest(1200);
  EXPECT_FALSE(TipShown()) << "a tooltip over a control without a hint";
}

TEST(Hints, AKeyPressHidesTheTip) {
  TForm1& form = App();
  PointerAway away;
  // A clock that stands still: only the key can hide the tip.
  TestClock clock;
  PointAt(form.Performance);
  clock.Rest(ui::THintManager::kShowDelay);
  ASSERT_TRUE(tavik_test::WaitFor(TipShown));
  tavik_test::PostKey(GetFocus(), VK_SHIFT);
  EXPECT_TRUE(tavik_test::WaitFor([] { return !TipShown(); }));
}

// A point of the screen over no window of this process.
bool PointOutsideOurWindows(POINT& out) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  for (const POINT p : {POINT{w - 1, h - 1}, POINT{0, h - 1}, POINT{w - 1, 0}, POINT{0, 0}}) {
    DWORD pid = 0;
    GetWindowThreadProcessId(WindowFromPoint(p), &pid);
    if (pid != GetCurrentProcessId()) {
      out = p;
      return true;
    }
  }
  return false;
}

// Handles what the window system sends, as the loop does, but without the
// loop's look at the pointer once the queue is empty: the wait's own timer
// would wake it for that every few milliseconds, which nothing does for a
// program whose windows the pointer has left.
bool HandleMessagesUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(tavik_test::kHungMs);
  while (!done() && std::chrono::steady_clock::now() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    ui::Application->ProcessMessages();
  }
  return done();
}

// Back onto the pixel it left, as a pointer that another program moves
// comes (xdotool's): Wine then sends no move, and only the loop's look at
// the pointer when something wakes it sees it back. The move that
// SetCursorPos makes is taken away to be sure of that.
void ComeBackWithoutAMove(ui::TControl* c) {
  RECT r;
  GetWindowRect(c->Handle(), &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  MSG m;
  while (PeekMessageW(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE) ||
         PeekMessageW(&m, nullptr, WM_NCMOUSEMOVE, WM_NCMOUSEMOVE, PM_REMOVE)) {
  }
  EXPECT_TRUE(tavik_test::WaitFor([c] { return Over(c); }));
}

TEST(Hints, BackOverTheSameControlAfterThePointerLeftTheWindowTheHintShowsAgain) {
  TForm1& form = App();
  PointerAway away;
  TestClock clock;
  POINT outside;
  ASSERT_TRUE(PointOutsideOurWindows(outside)) << "every corner of the screen is ours";
  PointAt(form.Scale);
  // Each time back to the very pixel it left: the window system then
  // sends no move, only what wakes the loop.
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    clock.Rest(ui::THintManager::kShowDelay);
    ASSERT_TRUE(tavik_test::WaitFor(TipShown)) << "no tooltip over Scale";
    EXPECT_EQ(TipText(), L"Масштаб");
    clock.Rest(ui::THintManager::kHideDelay);
    ASSERT_TRUE(tavik_test::WaitFor([] { return !TipShown(); }));
    // Straight out of the window, as a quick hand moves, onto the bare screen.
    SetCursorPos(outside.x, outside.y);
    ASSERT_TRUE(HandleMessagesUntil([] { return ui::Application->Hints().Under() == nullptr; }))
        << "the hint manager never heard that the pointer left";
    // Back, without passing over any other control.
    ComeBackWithoutAMove(form.Scale);
  }
}

TEST(Hints, ThePointerOverAnotherTavikProcessFindsNoControlOfOurs) {
  TForm1& form = App();
  PointerAway away;
  tavik_test::OtherTavik other;
  ASSERT_TRUE(other.Started());
  HWND theirs = other.MainWindow(tavik_test::kHungMs);
  ASSERT_NE(theirs, nullptr);
  // Its setting box sits where ours does: over it, our hint manager must see nothing.
  HWND theirPanel = FindWindowExW(theirs, nullptr, L"TavikPanel", nullptr);
  ASSERT_NE(theirPanel, nullptr);
  EXPECT_EQ(ui::TControl::FromHandle(theirs), nullptr);
  EXPECT_EQ(ui::TControl::FromHandle(theirPanel), nullptr);
  SetWindowPos(theirs, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  TestClock clock;
  RECT r;
  GetWindowRect(form.Scale->Handle(), &r);
  POINT offset{r.left, r.top};
  ScreenToClient(form.Handle(), &offset);
  POINT at{offset.x + 10, offset.y + 5};
  ClientToScreen(theirs, &at);
  SetCursorPos(at.x, at.y);
  ASSERT_TRUE(tavik_test::WaitFor([&] { return GetAncestor(WindowFromPoint(at), GA_ROOT) == theirs; }))
      << "their window is not the one under the pointer";
  clock.Rest(1200);
  EXPECT_FALSE(TipShown()) << "a tooltip for a window of another process";
}

}  // namespace
