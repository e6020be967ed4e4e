// Control hints: the tooltip that shows when the pointer rests over a
// control with a hint, disabled ones included, and hides again.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include <string>

#include "harness.h"
#include "ui/application.h"
#include "view/browser.h"

namespace {

using harness::App;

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

// Moves the pointer and lets the loop notice where it is now.
void PointAt(ui::TControl* c) {
  RECT r;
  GetWindowRect(c->Handle(), &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  harness::PumpFor(100);
}

// Parks the pointer over the picture area, which has no hint.
struct PointerAway {
  ~PointerAway() {
    PointAt(Form1->ScrollBox1);
    harness::PumpUntil([] { return !TipShown(); }, 3000);
  }
};

TEST(Hints, RestingOverADisabledSettingBoxShowsItsHintThenItHides) {
  TForm1& form = App();
  PointerAway away;
  PointAt(form.ScrollBox1);
  harness::PumpUntil([] { return !TipShown(); }, 3000);
  ASSERT_FALSE(IsWindowEnabled(form.Scale->Handle()));
  PointAt(form.Scale);
  ASSERT_TRUE(harness::PumpUntil(TipShown, 5000)) << "no tooltip over Scale";
  EXPECT_EQ(TipText(), L"Масштаб");
  // Near the pointer.
  RECT tip;
  GetWindowRect(Tip(), &tip);
  POINT pt;
  GetCursorPos(&pt);
  EXPECT_LE(std::abs(tip.left - pt.x), 40);
  EXPECT_GE(tip.top, pt.y);
  EXPECT_LE(tip.top - pt.y, 40);
  EXPECT_TRUE(harness::PumpUntil([] { return !TipShown(); }, 10000)) << "the tooltip stayed";
  // Resting on: it does not come back by itself.
  harness::PumpFor(1000);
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
    EXPECT_TRUE(harness::PumpUntil([&] { return TipShown() && TipText() == c.hint; }, 5000));
    EXPECT_EQ(TipText(), c.hint);
  }
}

TEST(Hints, LeavingForAControlWithoutAHintHidesTheTipAndShowsNoOther) {
  TForm1& form = App();
  PointerAway away;
  PointAt(form.PixelFormat);
  ASSERT_TRUE(harness::PumpUntil(TipShown, 5000));
  PointAt(form.DirectoryListBox1);
  EXPECT_TRUE(harness::PumpUntil([] { return !TipShown(); }, 3000));
  harness::PumpFor(1200);
  EXPECT_FALSE(TipShown()) << "a tooltip over a control without a hint";
}

TEST(Hints, AKeyPressHidesTheTip) {
  TForm1& form = App();
  PointerAway away;
  PointAt(form.Performance);
  ASSERT_TRUE(harness::PumpUntil(TipShown, 5000));
  harness::PostKey(GetFocus(), VK_SHIFT);
  EXPECT_TRUE(harness::PumpUntil([] { return !TipShown(); }, 2000));
}

TEST(Hints, ThePointerOverAnotherTavikProcessFindsNoControlOfOurs) {
  TForm1& form = App();
  PointerAway away;
  harness::OtherTavik other;
  ASSERT_TRUE(other.Started());
  HWND theirs = other.MainWindow();
  ASSERT_NE(theirs, nullptr);
  // Its setting box sits where ours does: over it, our hint manager must see nothing.
  HWND theirPanel = FindWindowExW(theirs, nullptr, L"TavikPanel", nullptr);
  ASSERT_NE(theirPanel, nullptr);
  EXPECT_EQ(ui::TControl::FromHandle(theirs), nullptr);
  EXPECT_EQ(ui::TControl::FromHandle(theirPanel), nullptr);
  SetWindowPos(theirs, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  RECT r;
  GetWindowRect(form.Scale->Handle(), &r);
  POINT offset{r.left, r.top};
  ScreenToClient(form.Handle(), &offset);
  POINT at{offset.x + 10, offset.y + 5};
  ClientToScreen(theirs, &at);
  SetCursorPos(at.x, at.y);
  harness::PumpFor(1200);
  EXPECT_FALSE(TipShown()) << "a tooltip for a window of another process";
}

}  // namespace
