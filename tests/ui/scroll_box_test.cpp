// The display area's scroll box: bars while the picture control reaches
// past the visible area, the scroll commands, and clamping when the
// picture or the window changes size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "harness.h"
#include "ui/application.h"
#include "view/image.h"

namespace {

class ScrollBox : public tavik_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_FALSE(box_->HorzBarVisible() || box_->VertBarVisible()) << "an earlier test left bars";
    RECT cr;
    GetClientRect(box_->Handle(), &cr);
    full_[0] = cr.right;
    full_[1] = cr.bottom;
    sb_[0] = GetSystemMetrics(SM_CXVSCROLL);  // the vertical bar takes width
    sb_[1] = GetSystemMetrics(SM_CYHSCROLL);
  }
  void TearDown() override {
    ResizeImage(225, 177);
    RestoreWindowRect();
    tavik_test::PumpPending();
    EXPECT_EQ(image_->Left(), 0);
    EXPECT_EQ(image_->Top(), 0);
  }

  // A new size at the current (possibly scrolled) place, as a new picture gets.
  void ResizeImage(int w, int h) {
    image_->SetBounds(image_->Left(), image_->Top(), w, h);
    tavik_test::PumpPending();
  }
  void Scroll(UINT msg, WORD code, int thumb = 0) {
    SendMessageW(box_->Handle(), msg, MAKEWPARAM(code, thumb), 0);
  }
  int Position(int bar) const { return bar == 0 ? box_->HorzPosition() : box_->VertPosition(); }
  // Where the image stands in the box: the negative scroll position.
  int ImageOffset(int bar) const {
    const RECT r = tavik_test::RectInParent(image_->Handle());
    return bar == 0 ? r.left : r.top;
  }
  int WindowsPosition(int bar) const { return GetScrollPos(box_->Handle(), bar == 0 ? SB_HORZ : SB_VERT); }
  bool StyleBar(int bar) const {
    return (GetWindowLongW(box_->Handle(), GWL_STYLE) & (bar == 0 ? WS_HSCROLL : WS_VSCROLL)) != 0;
  }
  SIZE Client() const {
    RECT cr;
    GetClientRect(box_->Handle(), &cr);
    return {cr.right, cr.bottom};
  }

  int full_[2] = {0, 0};  // the client area without bars
  int sb_[2] = {0, 0};
};

TEST_F(ScrollBox, ALargerPictureGetsBothBarsWithTheImageSizeAsExtent) {
  ResizeImage(1000, 800);
  EXPECT_TRUE(box_->HorzBarVisible());
  EXPECT_TRUE(box_->VertBarVisible());
  EXPECT_TRUE(StyleBar(0));
  EXPECT_TRUE(StyleBar(1));
  EXPECT_EQ(box_->HorzExtent(), 1000);
  EXPECT_EQ(box_->VertExtent(), 800);
  const SIZE client = Client();
  EXPECT_EQ(client.cx, full_[0] - sb_[0]);
  EXPECT_EQ(client.cy, full_[1] - sb_[1]);
  for (int bar : {SB_HORZ, SB_VERT}) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(box_->Handle(), bar, &si);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax + 1, bar == SB_HORZ ? 1000 : 800);
    EXPECT_EQ(static_cast<int>(si.nPage), bar == SB_HORZ ? client.cx : client.cy);
    EXPECT_EQ(si.nPos, 0);
  }
  EXPECT_EQ(ImageOffset(0), 0);
  EXPECT_EQ(ImageOffset(1), 0);
}

struct Step {
  const char* what;
  WORD code;
  int thumb;
  // The position expected after the step, from the visible size and the largest position.
  std::function<int(int visible, int limit)> expect;
};

TEST_F(ScrollBox, ScrollCommandsMoveTheContentByTheirAmounts) {
  ResizeImage(1000, 800);
  const Step steps[] = {
      {"arrow down", SB_LINEDOWN, 0, [](int, int) { return 8; }},
      {"arrow down again", SB_LINEDOWN, 0, [](int, int) { return 16; }},
      {"arrow up", SB_LINEUP, 0, [](int, int) { return 8; }},
      {"trough down", SB_PAGEDOWN, 0, [](int vis, int) { return 8 + vis; }},
      {"trough up", SB_PAGEUP, 0, [](int, int) { return 8; }},
      {"arrow up to the top", SB_LINEUP, 0, [](int, int) { return 0; }},
      {"arrow up at the top", SB_LINEUP, 0, [](int, int) { return 0; }},
      {"end", SB_BOTTOM, 0, [](int, int limit) { return limit; }},
      {"arrow down at the end", SB_LINEDOWN, 0, [](int, int limit) { return limit; }},
      {"trough down at the end", SB_PAGEDOWN, 0, [](int, int limit) { return limit; }},
      {"home", SB_TOP, 0, [](int, int) { return 0; }},
      {"dragging the thumb", SB_THUMBTRACK, 300, [](int, int) { return 0; }},
      {"releasing the thumb", SB_THUMBPOSITION, 300, [](int, int) { return 300; }},
      {"the end of scrolling", SB_ENDSCROLL, 0, [](int, int) { return 300; }},
  };
  const SIZE client = Client();
  for (int bar = 0; bar < 2; ++bar) {
    const int visible = bar == 0 ? client.cx : client.cy;
    const int limit = (bar == 0 ? 1000 : 800) - visible;
    const UINT msg = bar == 0 ? WM_HSCROLL : WM_VSCROLL;
    for (const Step& s : steps) {
      SCOPED_TRACE(testing::Message() << (bar == 0 ? "horizontal " : "vertical ") << s.what);
      Scroll(msg, s.code, s.thumb);
      const int want = s.expect(visible, limit);
      EXPECT_EQ(Position(bar), want);
      EXPECT_EQ(WindowsPosition(bar), want);
      EXPECT_EQ(ImageOffset(bar), -want);
      EXPECT_EQ(Position(1 - bar), 0) << "the other direction moved";
    }
    Scroll(msg, SB_TOP);
  }
}

void MouseTo(int x, int y, DWORD buttons) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  SendInput(1, &in, sizeof(in));
}

// Where the bar shows the thumb being dragged; its position while it is not.
int TrackPosition(HWND wnd) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(wnd, SB_HORZ, &si);
  return si.nTrackPos;
}

HWND CaptureOf(HWND wnd) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof(gti);
  GetGUIThreadInfo(GetWindowThreadProcessId(wnd, nullptr), &gti);
  return gti.hwndCapture;
}

TEST_F(ScrollBox, DraggingTheThumbMovesTheContentOnlyWhenItIsReleased) {
  ResizeImage(1000, 800);
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof(sbi);
  ASSERT_TRUE(GetScrollBarInfo(box_->Handle(), OBJID_HSCROLL, &sbi));
  // The thumb, in screen coordinates along the bar.
  const int y = (sbi.rcScrollBar.top + sbi.rcScrollBar.bottom) / 2;
  const int x = sbi.rcScrollBar.left + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2;
  struct Seen {
    bool tracking = false;
    int stepsTracked = 0;
    int whileDragging = -1;
    int offsetWhileDragging = -1;
    bool released = false;
  } seen;
  HWND image = image_->Handle(), box = box_->Handle();
  tavik_test::Watcher watcher([&] {
    MouseTo(x, y, 0);
    tavik_test::WaitFor([&] {
      POINT at;
      GetCursorPos(&at);
      return std::abs(at.x - x) <= 1 && std::abs(at.y - y) <= 1;
    });
    MouseTo(x, y, MOUSEEVENTF_LEFTDOWN);
    // The bar tracks the thumb from here on, in a loop of its own on the GUI thread.
    seen.tracking = tavik_test::WaitFor([&] { return CaptureOf(box) == box; });
    // A step of 10 pixels is several positions of this extent: each step shows
    // in the tracked position once the bar has taken it.
    for (int step = 1; step <= 10 && seen.tracking; ++step) {
      const int before = TrackPosition(box);
      MouseTo(x + 10 * step, y, 0);
      // Under load a move can be lost on its way in: until the bar shows
      // the step, the pointer is moved there again, a pixel to and fro so
      // that each is a move, and each still past the step before.
      bool nudge = false;
      seen.stepsTracked += tavik_test::WaitFor([&] {
        if (TrackPosition(box) > before) return true;
        nudge = !nudge;
        MouseTo(x + 10 * step - (nudge ? 1 : 0), y, 0);
        return false;
      });
    }
    // The bar tells the box of the last step before it takes the next message.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_NORMAL, tavik_test::kHungMs, &ignored);
    seen.whileDragging = GetScrollPos(box, SB_HORZ);
    seen.offsetWhileDragging = tavik_test::RectInParent(image).left;
    MouseTo(x + 100, y, MOUSEEVENTF_LEFTUP);
    seen.released = tavik_test::WaitFor([&] { return CaptureOf(box) != box; });
  });
  ASSERT_TRUE(watcher.Join());
  tavik_test::PumpPending();
  ASSERT_TRUE(seen.tracking) << "the bar did not take the thumb";
  EXPECT_EQ(seen.stepsTracked, 10);
  EXPECT_TRUE(seen.released);
  EXPECT_EQ(seen.offsetWhileDragging, 0) << "the content moved while the thumb was dragged";
  EXPECT_GT(Position(0), 0) << "releasing the thumb did not move the content";
  EXPECT_EQ(WindowsPosition(0), Position(0));
  EXPECT_EQ(ImageOffset(0), -Position(0));
  EXPECT_EQ(Position(1), 0);
  std::printf("thumb dragged by 100 px: %d while dragging, %d after release\n", seen.whileDragging, Position(0));
}

TEST_F(ScrollBox, ASmallerPictureAtTheBottomRightIsClampedIntoView) {
  ResizeImage(1000, 800);
  Scroll(WM_HSCROLL, SB_BOTTOM);
  Scroll(WM_VSCROLL, SB_BOTTOM);
  const SIZE client = Client();
  ASSERT_EQ(Position(0), 1000 - client.cx);
  ASSERT_EQ(Position(1), 800 - client.cy);

  // Shorter but still too tall: the view moves up to the picture's bottom edge.
  ResizeImage(1000, 600);
  EXPECT_EQ(Position(0), 1000 - client.cx);
  EXPECT_EQ(Position(1), 600 - client.cy);
  EXPECT_EQ(ImageOffset(1), -(600 - client.cy));
  EXPECT_EQ(box_->VertExtent(), 600);

  // Small enough to fit: back to the top-left corner, no bars.
  ResizeImage(300, 200);
  EXPECT_EQ(Position(0), 0);
  EXPECT_EQ(Position(1), 0);
  EXPECT_EQ(ImageOffset(0), 0);
  EXPECT_EQ(ImageOffset(1), 0);
  EXPECT_FALSE(box_->HorzBarVisible());
  EXPECT_FALSE(box_->VertBarVisible());
  EXPECT_FALSE(StyleBar(0) || StyleBar(1));
}

TEST_F(ScrollBox, ALargerPictureKeepsTheScrollPosition) {
  ResizeImage(1000, 800);
  for (int i = 0; i < 3; ++i) {
    Scroll(WM_HSCROLL, SB_LINEDOWN);
    Scroll(WM_VSCROLL, SB_LINEDOWN);
  }
  ResizeImage(1200, 1000);
  EXPECT_EQ(Position(0), 24);
  EXPECT_EQ(Position(1), 24);
  EXPECT_EQ(ImageOffset(0), -24);
  EXPECT_EQ(ImageOffset(1), -24);
  EXPECT_EQ(box_->HorzExtent(), 1200);
  EXPECT_EQ(box_->VertExtent(), 1000);
}

struct BarCase {
  const char* what;
  int dw, dh;         // the picture size relative to the bar-less client area
  int subW, subH;     // minus this many bar widths / heights
  bool horz, vert;
};

TEST_F(ScrollBox, ABarAppearsOnlyWhenTheExtentExceedsWhatIsVisibleWithTheOtherBar) {
  const BarCase cases[] = {
      {"exactly the client area", 0, 0, 0, 0, false, false},
      {"one pixel too wide, short enough for a bar below", 1, 0, 0, 1, true, false},
      {"one pixel too wide, one pixel too tall once the bar is there", 1, 1, 0, 1, true, true},
      {"one pixel too tall, narrow enough for a bar beside", 0, 1, 1, 0, false, true},
      {"one pixel too tall, one pixel too wide once the bar is there", 1, 1, 1, 0, true, true},
      {"one pixel too tall, as wide as the client area", 0, 1, 0, 0, true, true},
      {"much too wide, very low", 200, -300, 0, 0, true, false},
      {"much too tall, very narrow", -400, 200, 0, 0, false, true},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int w = full_[0] + c.dw - c.subW * sb_[0], h = full_[1] + c.dh - c.subH * sb_[1];
    ResizeImage(w, h);
    EXPECT_EQ(box_->HorzBarVisible(), c.horz);
    EXPECT_EQ(box_->VertBarVisible(), c.vert);
    EXPECT_EQ(StyleBar(0), c.horz);
    EXPECT_EQ(StyleBar(1), c.vert);
    const SIZE client = Client();
    EXPECT_EQ(client.cx, full_[0] - (c.vert ? sb_[0] : 0));
    EXPECT_EQ(client.cy, full_[1] - (c.horz ? sb_[1] : 0));
    EXPECT_EQ(box_->HorzExtent(), w);
    EXPECT_EQ(box_->VertExtent(), h);
    // The whole extent can be reached, and no more.
    Scroll(WM_HSCROLL, SB_BOTTOM);
    Scroll(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(Position(0), c.horz ? w - client.cx : 0);
    EXPECT_EQ(Position(1), c.vert ? h - client.cy : 0);
    Scroll(WM_HSCROLL, SB_TOP);
    Scroll(WM_VSCROLL, SB_TOP);
    ResizeImage(225, 177);
  }
}

TEST_F(ScrollBox, AWindowLargeEnoughRemovesTheBarsAndReturnsToZero) {
  ResizeImage(1000, 800);
  Scroll(WM_HSCROLL, SB_PAGEDOWN);
  Scroll(WM_VSCROLL, SB_BOTTOM);
  ASSERT_GT(Position(0), 0);
  ASSERT_GT(Position(1), 0);

  // The client area the scroll box needs to show all of the picture.
  RECT boxOuter;
  GetWindowRect(box_->Handle(), &boxOuter);
  const int boxFrameW = (boxOuter.right - boxOuter.left) - full_[0];
  const int boxFrameH = (boxOuter.bottom - boxOuter.top) - full_[1];
  const RECT boxInForm = tavik_test::RectInParent(box_->Handle());
  RECT want{0, 0, boxInForm.left + 1000 + boxFrameW, boxInForm.top + 800 + boxFrameH};
  AdjustWindowRectEx(&want, static_cast<DWORD>(GetWindowLongW(form_->Handle(), GWL_STYLE)), TRUE,
                     static_cast<DWORD>(GetWindowLongW(form_->Handle(), GWL_EXSTYLE)));
  SetWindowPos(form_->Handle(), nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  tavik_test::PumpPending();
  ASSERT_GE(box_->ClientWidth(), 1000) << "the screen is too small for this test";
  ASSERT_GE(box_->ClientHeight(), 800);
  EXPECT_FALSE(box_->HorzBarVisible());
  EXPECT_FALSE(box_->VertBarVisible());
  EXPECT_FALSE(StyleBar(0) || StyleBar(1));
  EXPECT_EQ(Position(0), 0);
  EXPECT_EQ(Position(1), 0);
  EXPECT_EQ(ImageOffset(0), 0);
  EXPECT_EQ(ImageOffset(1), 0);

  // Smaller again: the bars come back at position 0.
  SetWindowPos(form_->Handle(), nullptr, 0, 0, formRect_.right - formRect_.left, formRect_.bottom - formRect_.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  tavik_test::PumpPending();
  EXPECT_TRUE(box_->HorzBarVisible());
  EXPECT_TRUE(box_->VertBarVisible());
  EXPECT_EQ(Position(0), 0);
  EXPECT_EQ(Position(1), 0);
  const RECT boxNow = tavik_test::RectInParent(box_->Handle());
  EXPECT_EQ(boxNow.right - boxNow.left, 473) << "the scroll box follows the window back";
  EXPECT_EQ(boxNow.bottom - boxNow.top, 380);
}

}  // namespace

namespace {

TEST_F(ScrollBox, BarsThatStayTheSameAreNotSetAgain) {
  ResizeImage(1000, 800);
  Scroll(WM_VSCROLL, SB_LINEDOWN);
  tavik_test::PumpPending();
  const int before = box_->BarUpdates();
  // A layout pass, a size message of the size it has and a recount change nothing.
  box_->UpdateScrollBars();
  const SIZE client = Client();
  SendMessageW(box_->Handle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
  form_->AlignControls();
  tavik_test::PumpPending();
  EXPECT_EQ(box_->BarUpdates(), before);
  EXPECT_EQ(WindowsPosition(1), 8);
  EXPECT_EQ(Position(1), 8);

  // A change still reaches the bar, and only the one that changed.
  ResizeImage(1200, 800);
  EXPECT_EQ(box_->BarUpdates(), before + 1);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(box_->Handle(), SB_HORZ, &si);
  EXPECT_EQ(si.nMax + 1, 1200);
  EXPECT_EQ(WindowsPosition(1), 8);

  // Hidden and shown again with the same range: shown, and its range true.
  ResizeImage(100, 800);
  EXPECT_FALSE(box_->HorzBarVisible());
  ResizeImage(1200, 800);
  EXPECT_TRUE(box_->HorzBarVisible());
  EXPECT_TRUE(StyleBar(0));
  GetScrollInfo(box_->Handle(), SB_HORZ, &si);
  EXPECT_EQ(si.nMax + 1, 1200);
  EXPECT_EQ(static_cast<int>(si.nPage), Client().cx);
}

}  // namespace
