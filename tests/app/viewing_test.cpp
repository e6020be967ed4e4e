// Moving around a picture and seeing it whole, in the real main window:
// the wheel, dragging, the Ctrl keys, fitting, zoom steps, full screen,
// and files dropped on the window.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "fixtures/bmp.h"
#include "fixtures/gif.h"
#include "fixtures/tiff.h"
#include "harness.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/exceptions.h"
#include "ui/menus.h"
#include "ui/shortcut.h"
#include "ui/system_facts.h"
#include "view/image.h"

namespace {

// A 24-bit bitmap file; colourAt(x, y) gives each pixel.
template <class F>
std::vector<std::uint8_t> Bmp(int w, int h, F colourAt) {
  return fixtures::Bmp24(w, h, colourAt);
}
std::vector<std::uint8_t> Solid(int w, int h, COLORREF c) { return fixtures::SolidBmp24(w, h, c); }

// A folder of its own for each test: the cases of the suite share one
// process and one browser, which would take a folder of the same name for
// the one it already shows and list nothing new.
int FolderNumber() {
  // The static count outlives each test, and because it is raised before it is returned the first
  // folder gets 1, the next 2, with no number used twice in a run.
  static int made = 0;
  return ++made;
}

class Folder : public tavik_test::TempDir {
 public:
  // A name comes out like tavik-viewing-4321-7. The process id keeps two runs at the same time
  // apart, and the number keeps apart the folders of one run, including two made within a single
  // test.
  explicit Folder(const std::wstring& name = L"viewing")
      : TempDir(L"tavik-" + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(FolderNumber())) {}
  // The browser may stand in here: leave first, or the folder stays.
  ~Folder() { SetCurrentDirectoryW(L"C:\\"); }
};

// The fixture adds a fresh folder and a few measuring helpers to DisplayTest, which supplies
// form_, box_ and image_. Googletest builds a new fixture for each test, so folder_ is new each
// time, while the window carries its state over from one case to the next and has to be put back
// in TearDown.
class Viewing : public tavik_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
  }
  // Runs after a failed ASSERT too, so it can't assume how far the test got. Boxes are closed
  // first, then full screen is left, and only then are the zoom and the window's rectangle reset,
  // since they are to hold for the ordinary window.
  void TearDown() override {
    tavik_test::CloseEverything();
    tavik_test::PumpPending();
    // The command is a toggle: called without the check, it would take an ordinary window into
    // full screen.
    if (form_->FullScreen()) form_->FullScreen1Click(form_);
    form_->ActualSize1Click(form_);
    RestoreWindowRect();
    tavik_test::PumpPending();
  }
  // Goes through the same OpenPath the program uses, then empties the message queue so that layout
  // and painting that were only posted are done before the test measures. Opening the same name
  // again writes new bytes to the same path, as the fitting test does for each of its sizes.
  void Open(const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
    form_->OpenPath(folder_.Write(name, bytes));
    tavik_test::PumpPending();
  }
  // The space the fitting tests expect a picture to be fitted into and centred in. MaxPos measures
  // with ClientOf instead, because GetClientRect leaves out scroll bars that are showing.
  SIZE Area() const { return box_->FullClientSize(); }
  RECT ImageRect() const { return tavik_test::RectInParent(image_->Handle()); }
  POINT Pos() const { return {box_->HorzPosition(), box_->VertPosition()}; }
  // The bar numbers are those of SetPosition: 0 is horizontal, anything else vertical. The result
  // is how far the content can move: an extent of 1000 in a client area 400 high gives 600. It
  // means something only for a picture larger than the box, as a smaller one would give a negative
  // number.
  int MaxPos(int bar) const {
    return bar == 0 ? box_->HorzExtent() - ClientOf(box_->Handle()).cx
                    : box_->VertExtent() - ClientOf(box_->Handle()).cy;
  }
  static SIZE ClientOf(HWND wnd) {
    RECT r;
    GetClientRect(wnd, &r);
    return {r.right, r.bottom};
  }
  // What the screen shows once the picture has painted.
  COLORREF ScreenPixelOfImage(int x, int y) const {
    // Pumping first lets a pending WM_PAINT through, otherwise the capture could hold the previous
    // picture. The coordinates are those of the image window, so at 8x the point (8, 3) lies in
    // the second pixel column of the picture, wherever the box is scrolled to.
    tavik_test::PumpPending();
    return tavik_test::CaptureClient(image_->Handle()).At(x, y);
  }

  Folder folder_;
};

// Pumps the real loop while it waits, so the window can paint.
bool WaitFor(const std::function<bool()>& done) { return tavik_test::WaitFor(done); }

// Reads the user's own wheel setting rather than assuming one, so the expected distances hold on a
// machine with other settings. The 3 stays in place if the call fails.
int WheelStep() {
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  return static_cast<int>(lines) * ui::TScrollBox::kLine;
}

// Each delta goes out as a message of its own, with keys in the low word of wParam. The expected
// dx and dy are pixels to be added to a starting position of 100 both ways.
struct WheelCase {
  const char* label;
  UINT msg;
  std::vector<int> deltas;
  WORD keys;
  int dx, dy;  // expected move of the position, in wheel steps of 1/120
};

TEST_F(Viewing, WheelScrollsThePictureBySystemLinesOfTheArrowStep) {
  Open(L"large.bmp", Solid(1200, 1000, RGB(0, 0, 200)));
  const int step = WheelStep();
  // A negative vertical delta is a turn towards the user and raises the position, while for the
  // tilt messages a positive delta means right. Four deltas of -30 add up to the -120 of one
  // notch, so they must move exactly one step, and a single one moves a quarter of it.
  const WheelCase cases[] = {
      {"down one notch", WM_MOUSEWHEEL, {-120}, 0, 0, step},
      {"up one notch", WM_MOUSEWHEEL, {120}, 0, 0, -step},
      {"shift turns it horizontal", WM_MOUSEWHEEL, {-120}, MK_SHIFT, step, 0},
      {"tilt right", WM_MOUSEHWHEEL, {120}, 0, step, 0},
      {"tilt left", WM_MOUSEHWHEEL, {-120}, 0, -step, 0},
      {"four quarter notches make one", WM_MOUSEWHEEL, {-30, -30, -30, -30}, 0, 0, step},
      {"one quarter notch", WM_MOUSEWHEEL, {-30}, 0, 0, step / 4},
      {"back and forth cancels", WM_MOUSEWHEEL, {-120, 120}, 0, 0, 0},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Starting at 100 rather than 0 leaves room to move up and left as well, so a move that goes
    // back is not hidden by the clamp at the start.
    box_->SetPosition(0, 100);
    box_->SetPosition(1, 100);
    // A turn the other way starts afresh, so each case begins clean.
    SendMessageW(box_->Handle(), c.msg, MAKEWPARAM(0, c.deltas.front() > 0 ? -1 : 1), 0);
    // The one-unit turn above is there only to drop what an earlier case left over, for example a
    // lone -30. The position is set again so that this turn can't count towards the result, and
    // the first delta of the case, having the other sign, drops the one unit in its turn.
    box_->SetPosition(0, 100);
    box_->SetPosition(1, 100);
    // Sent to the image and measured on the box, so this also checks that the image hands its
    // wheel messages on. The cast to WORD keeps the sign bits: -120 becomes 0xFF88, which the
    // receiver reads back as a signed short.
    for (int d : c.deltas) SendMessageW(image_->Handle(), c.msg, MAKEWPARAM(c.keys, static_cast<WORD>(d)), 0);
    EXPECT_EQ(Pos().x, 100 + c.dx);
    EXPECT_EQ(Pos().y, 100 + c.dy);
    // Scrolling moves the image window itself by the negative of the position: at position 124 its
    // edge lies at -124 in its parent.
    EXPECT_EQ(ImageRect().left, -Pos().x);
    EXPECT_EQ(ImageRect().top, -Pos().y);
  }
  // Far past the end, clamped as the bars are.
  for (int i = 0; i < 200; ++i) SendMessageW(box_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(Pos().y, MaxPos(1));
}

TEST_F(Viewing, TheWheelGoesToWhatIsUnderThePointerNotToTheFocusedList) {
  // Forty entries are meant to overfill the list, as the last check needs it to have something to
  // scroll. Their names all have the same length, f100.bmp to f139.bmp.
  for (int i = 0; i < 40; ++i) folder_.Write(L"f" + std::to_wstring(100 + i) + L".bmp", Solid(4, 4, RGB(9, 9, 9)));
  Open(L"large.bmp", Solid(1200, 1000, RGB(0, 0, 200)));
  HWND list = form_->FileListBox1->Handle();
  // The whole case depends on the list having the focus: without it, a wheel that scrolls the
  // picture would prove nothing.
  ASSERT_TRUE(form_->FileListBox1->Focused());
  SendMessageW(list, LB_SETTOPINDEX, 0, 0);
  box_->SetPosition(1, 0);
  // WM_MOUSEWHEEL carries the pointer's place in screen coordinates, unlike most mouse messages,
  // so the centre comes straight from GetWindowRect without conversion.
  auto centre = [](HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // Through the message loop, as the system delivers it: to the focus.
  PostMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), centre(box_->Handle()));
  tavik_test::PumpPending();
  EXPECT_EQ(Pos().y, WheelStep());
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
  // The same message to the same window, differing only in the point it carries. Now the list must
  // scroll, and the picture must keep the single step it made before.
  PostMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), centre(list));
  tavik_test::PumpPending();
  EXPECT_EQ(Pos().y, WheelStep());
  EXPECT_GT(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(Viewing, DraggingMovesALargerPictureClampedLikeTheBars) {
  Open(L"large.bmp", Solid(1200, 1000, RGB(0, 0, 200)));
  HWND wnd = image_->Handle();
  RECT boxRect;
  GetWindowRect(box_->Handle(), &boxRect);
  // A point of the screen, 200 and 150 pixels in from the corner of the box. It stays put while
  // the image window moves beneath it, as a real pointer does.
  const POINT grab{boxRect.left + 200, boxRect.top + 150};
  auto send = [wnd](UINT msg, POINT screen) {
    // Converted anew for every message, because the image window shifts during the drag and the
    // same screen point then has other client coordinates. Reusing coordinates worked out at the
    // press would give a wrong distance.
    ScreenToClient(wnd, &screen);
    SendMessageW(wnd, msg, msg == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(screen.x, screen.y));
  };
  struct Move {
    int dx, dy;
    int h, v;  // the positions expected; -1 is the far end
  };
  // The picture follows the hand, so the position changes by the opposite of the move: from 100, a
  // move of -50 gives 150 and one of 30 gives 70. Moves of 5000 run past both ends and must stop
  // at the far end or at 0.
  const Move moves[] = {{-50, -80, 150, 180}, {-10, 0, 110, 100}, {30, 40, 70, 60}, {-5000, -5000, -1, -1},
                        {5000, 5000, 0, 0}};
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.dx << "," << m.dy);
    box_->SetPosition(0, 100);
    box_->SetPosition(1, 100);
    send(WM_LBUTTONDOWN, grab);
    // The capture keeps the moves coming when the pointer leaves the window in mid-drag. It has to
    // be gone after the button is released, or the image would go on swallowing the mouse.
    EXPECT_EQ(GetCapture(), wnd);
    send(WM_MOUSEMOVE, {grab.x + m.dx, grab.y + m.dy});
    send(WM_LBUTTONUP, {grab.x + m.dx, grab.y + m.dy});
    EXPECT_EQ(Pos().x, m.h < 0 ? MaxPos(0) : m.h);
    EXPECT_EQ(Pos().y, m.v < 0 ? MaxPos(1) : m.v);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // No real mouse moves here, so the message that makes a window choose its cursor is sent by
  // hand. Handles can be compared directly because LoadCursorW returns the same shared handle for
  // a system cursor each time.
  SendMessageW(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));

  // A picture that fits has nothing to move: no capture, no hand.
  Open(L"small.bmp", Solid(50, 40, RGB(0, 200, 0)));
  // The hand from the check above may still be set. Starting from the arrow means a hand found
  // below can only have come from the small picture.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  send(WM_LBUTTONDOWN, grab);
  EXPECT_EQ(GetCapture(), nullptr);
  send(WM_LBUTTONUP, grab);
  SendMessageW(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(Viewing, CtrlWithTheMovingKeysScrollsThePictureAndTheKeysAloneStayTheLists) {
  // Gives the last check an entry below a.bmp to walk to. Its width of 8 tells it from the 1200 of
  // the picture on show.
  folder_.Write(L"b.bmp", Solid(8, 8, RGB(9, 9, 9)));
  Open(L"a.bmp", Solid(1200, 1000, RGB(0, 0, 200)));
  HWND list = form_->FileListBox1->Handle();
  ASSERT_TRUE(form_->FileListBox1->Focused());
  const SIZE client = ClientOf(box_->Handle());
  struct KeyCase {
    UINT vk;
    bool shift;
    int h, v;  // -1: the far end
  };
  // An arrow moves 8 pixels and a page key one client height, or one client width with Shift.
  // VK_PRIOR expects 0 because a box more than 100 high would go below the start and is clamped
  // there. Home and End act on both directions at once.
  const KeyCase cases[] = {
      {VK_DOWN, false, 100, 108},  {VK_UP, false, 100, 92},      {VK_RIGHT, false, 108, 100},
      {VK_LEFT, false, 92, 100},   {VK_NEXT, false, 100, 100 + client.cy}, {VK_PRIOR, false, 100, 0},
      {VK_NEXT, true, 100 + client.cx, 100}, {VK_HOME, false, 0, 0}, {VK_END, false, -1, -1},
  };
  BYTE keys[256];
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "vk " << c.vk << (c.shift ? " with shift" : ""));
    box_->SetPosition(0, 100);
    box_->SetPosition(1, 100);
    // Starts from the present state so that only Ctrl and Shift are altered. The high bit, 0x80,
    // marks a key as held down.
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    keys[VK_SHIFT] = c.shift ? 0x80 : 0;
    SetKeyboardState(keys);
    tavik_test::PostKey(list, c.vk);
    // The key must be handled while the table still says Ctrl is down. Clearing the table before
    // pumping would turn it into a plain key for the list.
    tavik_test::PumpPending();
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    // A page may reach further than there is room: with 1000 rows in a client 700 high the far end
    // is 300, so 100 + 700 is cut to 300.
    EXPECT_EQ(Pos().x, c.h < 0 ? MaxPos(0) : std::min(c.h, MaxPos(0)));
    EXPECT_EQ(Pos().y, c.v < 0 ? MaxPos(1) : std::min(c.v, MaxPos(1)));
  }
  // Down alone walks the file list and leaves the picture's place alone.
  box_->SetPosition(1, 100);
  // The selection is compared with what it was rather than with a fixed index, so the check
  // doesn't depend on what else the list shows. Moving it by one also opens b.bmp, which the width
  // confirms.
  const LRESULT before = SendMessageW(list, LB_GETCURSEL, 0, 0);
  tavik_test::PostKey(list, VK_DOWN);
  tavik_test::PumpPending();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), before + 1);
  EXPECT_EQ(image_->Width(), 8);
}

struct FitCase {
  const char* label;
  int w, h;
};

TEST_F(Viewing, FitShowsALargerPictureWholeAndCentredAndASmallerOneAtItsOwnSize) {
  form_->FitToWindow1Click(form_);
  const SIZE area = Area();
  // The sizes are multiples of the area, so each case keeps its meaning whatever size the window
  // has on the machine at hand.
  const FitCase cases[] = {{"larger both ways", area.cx * 3, area.cy * 3},
                           {"wide", area.cx * 4, area.cy / 2},
                           {"tall", area.cx / 3, area.cy * 5},
                           {"smaller", area.cx / 2, area.cy / 3},
                           {"exactly the area", area.cx, area.cy}};
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.label);
    Open(L"fit.bmp", Solid(c.w, c.h, RGB(200, 0, 0)));
    // The window is compared with FitSize, and the checks below hold FitSize itself to its rules,
    // so the two can't be wrong together unnoticed. In an area of 600 by 400 the wide case is 2400
    // by 200: it fits at a quarter, 600 by 50, with its top at (400 - 50) / 2 = 175.
    const SIZE expected = view::FitSize({c.w, c.h}, area);
    const RECT r = ImageRect();
    EXPECT_EQ(r.right - r.left, expected.cx);
    EXPECT_EQ(r.bottom - r.top, expected.cy);
    EXPECT_LE(expected.cx, area.cx);
    EXPECT_LE(expected.cy, area.cy);
    // Whole: the limiting side fills the area.
    if (c.w > area.cx || c.h > area.cy) {
      EXPECT_TRUE(expected.cx == area.cx || expected.cy == area.cy);
    } else {
      EXPECT_EQ(expected.cx, c.w);
    }
    EXPECT_EQ(r.left, (area.cx - expected.cx) / 2);
    EXPECT_EQ(r.top, (area.cy - expected.cy) / 2);
    EXPECT_FALSE(box_->HorzBarVisible() || box_->VertBarVisible());
    // Scaling may shift a colour slightly, hence the tolerance of 4 instead of an exact match.
    EXPECT_TRUE(tavik_test::Near(ScreenPixelOfImage(expected.cx / 2, expected.cy / 2), RGB(200, 0, 0), 4));
  }
  // It follows the window's size.
  Open(L"fit.bmp", Solid(2000, 1500, RGB(200, 0, 0)));
  // At 2000 by 1500 the picture is meant to be larger than the area, so that the window's size is
  // what limits it and a larger window must show it larger. TearDown puts the window's rectangle
  // back.
  const int before = image_->Width();
  SetWindowPos(form_->Handle(), nullptr, 0, 0, formRect_.right - formRect_.left + 200,
               formRect_.bottom - formRect_.top + 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  tavik_test::PumpPending();
  EXPECT_GT(image_->Width(), before);
  EXPECT_EQ(SIZE(view::FitSize({2000, 1500}, Area())).cx, image_->Width());
  // Back at actual size, exactly as before: the corner, the picture's own size.
  form_->ActualSize1Click(form_);
  EXPECT_EQ(ImageRect().left, 0);
  EXPECT_EQ(ImageRect().top, 0);
  EXPECT_EQ(image_->Width(), 2000);
}

TEST_F(Viewing, ZoomStepsKeepPixelsCrispAboveActualSizeAndSmoothBelow) {
  // Red and blue columns: enlarged they stay pure, halved they mix.
  Open(L"stripes.bmp", Bmp(40, 20, [](int x, int) { return x % 2 ? RGB(0, 0, 255) : RGB(255, 0, 0); }));
  const int in[] = {60, 80, 120, 160, 240, 320};  // 3/2, 2, 3, 4, 6, 8
  for (int w : in) {
    // The steps are taken one after another from actual size, so the table checks their order as
    // well as their sizes. The picture is twice as wide as high, which is why the height is always
    // w / 2.
    form_->ZoomIn1Click(form_);
    EXPECT_EQ(image_->Width(), w);
    EXPECT_EQ(image_->Height(), w / 2);
  }
  form_->ZoomIn1Click(form_);
  EXPECT_EQ(image_->Width(), 320) << "8x is the last step";
  // At 8x each picture pixel is an 8x8 block of its own colour.
  box_->SetPosition(0, 0);
  box_->SetPosition(1, 0);
  // Pixels 7 and 8 lie on either side of the border between the first two columns, 15 and 16 on
  // either side of the next. Exact colours right at the borders show that nothing is blended.
  EXPECT_EQ(ScreenPixelOfImage(7, 3), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixelOfImage(8, 3), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixelOfImage(15, 3), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixelOfImage(16, 3), RGB(255, 0, 0));
  form_->ActualSize1Click(form_);
  EXPECT_EQ(image_->Width(), 40);
  // Widths are rounded to the nearest pixel: 40 * 2/3 is 26.67 and becomes 27, 40 / 3 is 13.33 and
  // becomes 13, 40 / 6 is 6.67 and becomes 7.
  const int out[] = {27, 20, 13, 10, 7, 5};  // 2/3, 1/2, 1/3, 1/4, 1/6, 1/8
  for (int w : out) {
    form_->ZoomOut1Click(form_);
    EXPECT_EQ(image_->Width(), w);
  }
  // Halved, neighbouring columns are averaged rather than one dropped.
  form_->ActualSize1Click(form_);
  form_->ZoomOut1Click(form_);
  form_->ZoomOut1Click(form_);
  ASSERT_EQ(image_->Width(), 20);
  // A plain mean of red and blue has about 127 of each. Had one column been dropped, one of the
  // two channels would be 0, so a limit of 40 tells the cases apart without fixing the filter.
  const COLORREF mixed = ScreenPixelOfImage(10, 5);
  EXPECT_GT(GetRValue(mixed), 40);
  EXPECT_GT(GetBValue(mixed), 40);
  // The zoom stays when the next picture comes.
  Open(L"next.bmp", Solid(100, 60, RGB(0, 200, 0)));
  EXPECT_EQ(image_->Width(), 50);
}

TEST_F(Viewing, ZoomingFromFitGoesOnFromTheFittedScaleAndNeverTheWrongWay) {
  form_->FitToWindow1Click(form_);
  const SIZE area = Area();
  // More than 8 times the view: no step is smaller than the fitted scale.
  const SIZE huge{area.cx * 9, area.cy};
  Open(L"huge.bmp", Solid(huge.cx, huge.cy, RGB(0, 0, 200)));
  const SIZE fitted = view::FitSize(huge, area);
  ASSERT_EQ(image_->Width(), fitted.cx);
  form_->ZoomOut1Click(form_);
  // Any step would enlarge the picture here, so zooming out must do nothing and must leave the
  // mode at Fit, not turn it into a factor of the same size.
  EXPECT_EQ(image_->ZoomMode(), view::TZoomMode::Fit);
  EXPECT_EQ(image_->Width(), fitted.cx);
  EXPECT_EQ(image_->Height(), fitted.cy);
  form_->ZoomIn1Click(form_);
  EXPECT_EQ(image_->ZoomMode(), view::TZoomMode::Factor);
  // Zooming in takes the nearest larger step, 1/8. With an area 600 wide the picture is 5400 wide,
  // shown at 600 when fitted and at 675 afterwards.
  EXPECT_EQ(image_->Width(), view::Zoomed(huge, {1, 8}).cx);
  // Smaller than the view, fitted at its own size: the steps next to 1:1.
  const struct {
    // The picture is smaller than the view and so is fitted at 1:1. One step in is 3/2, giving
    // 150, and one step out is 2/3, giving 66.67, rounded to 67.
    bool in;
    int width;
  } small[] = {{true, 150}, {false, 67}};
  for (const auto& c : small) {
    // The zoom of the previous pass leaves fitting, so it has to be switched on again for each
    // pass.
    form_->FitToWindow1Click(form_);
    Open(L"small.bmp", Solid(100, 60, RGB(0, 200, 0)));
    ASSERT_EQ(image_->Width(), 100);
    if (c.in) form_->ZoomIn1Click(form_);
    else form_->ZoomOut1Click(form_);
    EXPECT_EQ(image_->Width(), c.width) << (c.in ? "in" : "out");
  }
}

TEST_F(Viewing, CtrlWheelZoomsAboutThePointer) {
  Open(L"large.bmp", Bmp(800, 600, [](int x, int y) { return RGB(x % 256, y % 256, 0); }));
  box_->SetPosition(0, 100);
  box_->SetPosition(1, 50);
  RECT boxRect;
  GetWindowRect(box_->Handle(), &boxRect);
  const POINT at{120, 90};  // in the box
  // At actual size the picture pixel is the scroll position plus the place in the box: 100 + 120 =
  // 220 across and 50 + 90 = 140 down.
  const POINT under{100 + at.x, 50 + at.y};  // the picture's pixel there
  SendMessageW(image_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120),
               MAKELPARAM(boxRect.left + 2 + at.x, boxRect.top + 2 + at.y));
  ASSERT_EQ(image_->ZoomMode(), view::TZoomMode::Factor);
  ASSERT_EQ(image_->Width(), 1200);
  // The same picture point stays under the pointer.
  RECT client;
  GetClientRect(box_->Handle(), &client);
  POINT origin{0, 0};
  ClientToScreen(box_->Handle(), &origin);
  // The message was placed 2 pixels in from the box's outer corner, while the client area begins
  // after the real border. Measuring that border lets the sums below hold for a border of another
  // width too.
  const int borderX = origin.x - boxRect.left, borderY = origin.y - boxRect.top;
  const double px = (at.x + 2 - borderX) + box_->HorzPosition(), py = (at.y + 2 - borderY) + box_->VertPosition();
  // With a border of 2, pixel 220 lies at 330 once enlarged by 3/2. To stay at 120 in the box the
  // position must become 210, and (120 + 210) / 1.5 is 220 again. The tolerance of 1.5 picture
  // pixels leaves room for rounding to whole positions.
  EXPECT_NEAR(px / 1.5, under.x + 2 - borderX, 1.5);
  EXPECT_NEAR(py / 1.5, under.y + 2 - borderY, 1.5);
  // A delta of -240 is two notches: from 3/2 to 1, then to 2/3, and 800 * 2/3 is 533.33. Only the
  // width is checked, so the pointer's place doesn't matter and is left at 0.
  SendMessageW(image_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-240)), 0);
  EXPECT_EQ(image_->Width(), 533);  // two steps out: 2/3
}

TEST_F(Viewing, FullScreenShowsThePictureAloneOnBlackAndEscPutsTheWindowBack) {
  for (bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    folder_.Write(L"b.bmp", Solid(300, 200, RGB(0, 160, 0)));
    Open(L"a.bmp", Solid(3000, 2000, RGB(200, 0, 0)));
    ShowWindow(form_->Handle(), maximised ? SW_MAXIMIZE : SW_RESTORE);
    // The window may reach its new state some time after ShowWindow, and measuring too early would
    // record the wrong rectangle to come back to.
    ASSERT_TRUE(WaitFor([&] { return (IsZoomed(form_->Handle()) != FALSE) == maximised; }));
    tavik_test::PumpPending();
    RECT before;
    GetWindowRect(form_->Handle(), &before);
    const RECT boxBefore = tavik_test::RectInParent(box_->Handle());
    const LONG style = GetWindowLongW(form_->Handle(), GWL_STYLE);

    tavik_test::PostKey(form_->FileListBox1->Handle(), VK_F11);
    tavik_test::PumpPending();
    ASSERT_TRUE(form_->FullScreen());
    MONITORINFO mi{};
    // GetMonitorInfoW fails unless cbSize is set first. The rectangle used below is rcMonitor, the
    // whole screen with the taskbar's strip, not the smaller work area.
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(form_->Handle(), MONITOR_DEFAULTTONEAREST), &mi);
    RECT now;
    GetWindowRect(form_->Handle(), &now);
    EXPECT_TRUE(EqualRect(&now, &mi.rcMonitor));
    EXPECT_EQ(GetMenu(form_->Handle()), nullptr);
    EXPECT_FALSE(IsWindowVisible(form_->Panel1->Handle()));
    const SIZE screen{mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top};
    const SIZE fitted = view::FitSize({3000, 2000}, screen);
    EXPECT_EQ(image_->Width(), fitted.cx);
    EXPECT_EQ(image_->Height(), fitted.cy);
    // The result is dropped on purpose: this only gives the screen time to show the picture, and
    // the check on the shot below reports a failure.
    WaitFor([&] {
      return tavik_test::Near(tavik_test::CaptureScreen(mi.rcMonitor).At(screen.cx / 2, screen.cy / 2), RGB(200, 0, 0), 4);
    });
    const tavik_test::Shot shot = tavik_test::CaptureScreen(mi.rcMonitor);
    const RECT ir = ImageRect();
    EXPECT_TRUE(tavik_test::Near(shot.At(screen.cx / 2, screen.cy / 2), RGB(200, 0, 0), 4));
    // Black bands exist only where the screen's proportions differ from 3 to 2. On 1920 by 1080
    // the picture is 1620 by 1080, leaving 150 pixels at each side and none above, so only the
    // side band is looked at.
    if (ir.top > 2) {
      EXPECT_EQ(shot.At(screen.cx / 2, ir.top / 2), RGB(0, 0, 0));
    }
    if (ir.left > 2) {
      EXPECT_EQ(shot.At(ir.left / 2, screen.cy / 2), RGB(0, 0, 0));
    }

    // Down still walks the file list: the next picture, fitted.
    tavik_test::PostKey(form_->Handle(), VK_DOWN);
    tavik_test::PumpPending();
    // The picture b.bmp is smaller than the screen and so keeps its own width instead of being
    // blown up.
    EXPECT_EQ(image_->Width(), 300);

    tavik_test::PostKey(form_->Handle(), VK_ESCAPE);
    tavik_test::PumpPending();
    // The window system may still be placing the window: wait for it to stand still where it was.
    WaitFor([&] {
      RECT r;
      GetWindowRect(form_->Handle(), &r);
      return !form_->FullScreen() && EqualRect(&r, &before);
    });
    EXPECT_FALSE(form_->FullScreen());
    GetWindowRect(form_->Handle(), &now);
    EXPECT_TRUE(EqualRect(&now, &before)) << now.left << "," << now.top << "," << now.right << "," << now.bottom
                                          << " was " << before.left << "," << before.top << "," << before.right << ","
                                          << before.bottom;
    EXPECT_EQ(IsZoomed(form_->Handle()) != FALSE, maximised);
    EXPECT_EQ(GetWindowLongW(form_->Handle(), GWL_STYLE), style);
    EXPECT_EQ(GetMenu(form_->Handle()), form_->MainMenu1->Handle());
    EXPECT_TRUE(IsWindowVisible(form_->Panel1->Handle()));
    const RECT boxAfter = tavik_test::RectInParent(box_->Handle());
    EXPECT_TRUE(EqualRect(&boxAfter, &boxBefore)) << boxAfter.left << "," << boxAfter.top << "," << boxAfter.right
                                                  << "," << boxAfter.bottom << " was " << boxBefore.left << ","
                                                  << boxBefore.top << "," << boxBefore.right << "," << boxBefore.bottom;
    // Full screen fits the picture for its own time only, so the earlier zoom mode must return.
    // The picture itself stays the one walked to, b.bmp with its width of 300.
    EXPECT_EQ(image_->ZoomMode(), view::TZoomMode::ActualSize);
    EXPECT_EQ(image_->Width(), 300);
    ShowWindow(form_->Handle(), SW_RESTORE);
    EXPECT_TRUE(WaitFor([&] { return !IsZoomed(form_->Handle()); }));
    tavik_test::PumpPending();
  }
}

// Whatever the window showed before, full screen is the picture on black
// out to the screen's very edges: no row or column of the window's grey;
// and back in the window no black is left.
TEST_F(Viewing, FullScreenIsBlackToEveryEdgeOfTheScreen) {
  const COLORREF colour = RGB(0, 0, 128);
  for (bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    Open(L"small.bmp", Solid(200, 150, colour));
    ShowWindow(form_->Handle(), maximised ? SW_MAXIMIZE : SW_RESTORE);
    ASSERT_TRUE(WaitFor([&] { return (IsZoomed(form_->Handle()) != FALSE) == maximised; }));
    tavik_test::PumpPending();
    form_->FullScreen1Click(form_);
    tavik_test::PumpPending();
    ASSERT_TRUE(form_->FullScreen());
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(form_->Handle(), MONITOR_DEFAULTTONEAREST), &mi);
    RECT picture;
    GetWindowRect(image_->Handle(), &picture);
    // The shot counts its pixels from the monitor's corner, which isn't (0, 0) on every screen, so
    // the picture's screen rectangle is shifted to match.
    OffsetRect(&picture, -mi.rcMonitor.left, -mi.rcMonitor.top);
    ASSERT_TRUE(WaitFor([&] {
      return tavik_test::CaptureScreen(mi.rcMonitor).At((picture.left + picture.right) / 2,
                                                        (picture.top + picture.bottom) / 2) == colour;
    }));
    const tavik_test::Shot shot = tavik_test::CaptureScreen(mi.rcMonitor);
    int notBlack = 0;
    POINT first{-1, -1};
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const POINT p{x, y};
        // PtInRect leaves out the right and bottom edges, just as a window's rectangle does, so
        // the row and column directly beyond the picture are checked as well.
        if (PtInRect(&picture, p) || shot.At(x, y) == RGB(0, 0, 0)) continue;
        // Counts every stray pixel but keeps the place of the first one only, which is enough to
        // show in the message which edge it lies on.
        if (notBlack++ == 0) first = p;
      }
    EXPECT_EQ(notBlack, 0) << "the first at " << first.x << "," << first.y << ": " << std::hex
                           << shot.At(first.x < 0 ? 0 : first.x, first.y < 0 ? 0 : first.y);
    // Back in the window, nothing of the black stays around the picture.
    form_->FullScreen1Click(form_);
    tavik_test::PumpPending();
    // Taken again after leaving full screen, since the picture now has another place, and measured
    // relative to the box so that it matches the capture of the box's client area.
    const RECT inBox = ImageRect();
    const tavik_test::Shot box = tavik_test::CaptureClient(box_->Handle());
    int black = 0;
    for (int y = 0; y < box.height; ++y)
      for (int x = 0; x < box.width; ++x)
        if (!PtInRect(&inBox, POINT{x, y}) && box.At(x, y) == RGB(0, 0, 0)) ++black;
    EXPECT_EQ(black, 0) << "black pixels left in the window's picture area";
    ShowWindow(form_->Handle(), SW_RESTORE);
    EXPECT_TRUE(WaitFor([&] { return !IsZoomed(form_->Handle()); }));
    tavik_test::PumpPending();
  }
}

TEST_F(Viewing, TheViewMenuComesAfterTheOthersWithShortcutTexts) {
  HMENU bar = GetMenu(form_->Handle());
  ASSERT_EQ(GetMenuItemCount(bar), 4);
  wchar_t text[128] = {};
  GetMenuStringW(bar, 2, text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Вид");
  HMENU view = GetSubMenu(bar, 2);
  const std::pair<ui::TMenuItem*, const wchar_t*> items[] = {
      {form_->FitToWindow1, L"По размеру окна"}, {form_->ActualSize1, L"Исходный размер"},
      {form_->ZoomIn1, L"Увеличить"},            {form_->ZoomOut1, L"Уменьшить"},
      {form_->FullScreen1, L"Во весь экран"}};
  int pos = 0;
  for (const auto& [item, caption] : items) {
    // The separator takes up position 4, so the fifth item, full screen, is found at position 5.
    if (pos == 4) ++pos;  // the separator
    GetMenuStringW(view, static_cast<UINT>(pos++), text, 128, MF_BYPOSITION);
    std::wstring expected = caption;
    // In a Windows menu the text after a tab is set apart as the shortcut. An item without a
    // shortcut must not have the tab either.
    if (item->ShortCut()) expected += L"\t" + ui::ShortCutToText(item->ShortCut());
    EXPECT_EQ(text, expected);
  }
  EXPECT_EQ(form_->FitToWindow1->ShortCut(), ui::scCtrl | '9');
  EXPECT_EQ(form_->ZoomIn1->ShortCut(), ui::scCtrl | VK_OEM_PLUS);
  EXPECT_EQ(form_->ZoomOut1->ShortCut(), ui::scCtrl | VK_OEM_MINUS);
  EXPECT_EQ(form_->FullScreen1->ShortCut(), VK_F11);
}

// The program's clock, moved by the test alone.
class TestClock {
 public:
  // The lambda holds a pointer to this object, which is why copying is forbidden and why the
  // destructor has to withdraw the source: otherwise the program would read the time from an
  // object that is gone.
  TestClock() { ui::SetTickCountSource([this] { return now; }); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  ~TestClock() { ui::SetTickCountSource(nullptr); }
  unsigned long now = 50000;
};

TEST_F(Viewing, AnAnimatedGifShowsEachFrameAtItsTimeAndPausesByTheMenuAndWhenMinimised) {
  // Set up before the picture is opened, so that the first frame is already timed by this clock.
  TestClock clock;
  auto whole = [](COLORREF c) {
    return fixtures::MakeImage(40, 30, [c](int, int) {
      return fixtures::Rgba{GetRValue(c), GetGValue(c), GetBValue(c), 255};
    });
  };
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 200, 0), blue = RGB(0, 0, 255);
  // Delays of 0 (shown for 100 ms), 300 and 20 ms.
  Open(L"three.gif", fixtures::AnimatedGif(40, 30, {{whole(red), 0, 0, 0}, {whole(green), 0, 0, 30}, {whole(blue), 0, 0, 2}}));
  ASSERT_EQ(image_->Width(), 40);
  EXPECT_EQ(ScreenPixelOfImage(20, 15), red) << "the first frame at once";
  view::TAnimator& animator = form_->Animator();
  ASSERT_TRUE(animator.Running());
  EXPECT_EQ(animator.Due(), clock.now + 100);

  // Each frame on screen from its time on the program's clock, not before.
  const unsigned long start = clock.now;
  // Each change is looked at one millisecond before and at its moment. Green starts at 100, blue
  // at 100 + 300 = 400, and red again at 400 + 20 = 420, so the animation runs round; red then
  // lasts 100 once more and green returns at 520.
  const struct {
    unsigned long at;
    COLORREF shown;
  } times[] = {{99, red}, {100, green}, {399, green}, {400, blue}, {419, blue}, {420, red}, {519, red}, {520, green}};
  for (const auto& t : times) {
    clock.now = start + t.at;
    // The test calls Tick itself after moving the clock, so it needs no real waiting.
    animator.Tick();
    EXPECT_EQ(ScreenPixelOfImage(20, 15), t.shown) << "at " << t.at << " ms";
  }

  // Paused by the View menu, the frame stays however long; resumed, it
  // stays its whole time again.
  EXPECT_EQ(form_->AnimationPause1->ShortCut(), ui::scCtrl | VK_SPACE);
  form_->AnimationPause1Click(form_);
  EXPECT_TRUE(form_->AnimationPause1->Checked());
  EXPECT_FALSE(animator.Running());
  clock.now += 5000;
  animator.Tick();
  EXPECT_EQ(ScreenPixelOfImage(20, 15), green);
  form_->AnimationPause1Click(form_);
  ASSERT_TRUE(animator.Running());
  // Due is counted from the moment of resuming, with the full 300 ms of the green frame. The 5000
  // ms that passed during the pause neither skip frames nor shorten this one.
  EXPECT_EQ(animator.Due(), clock.now + 300);

  // Minimised, nothing is timed; restored, the frame on show starts afresh.
  ShowWindow(form_->Handle(), SW_MINIMIZE);
  tavik_test::PumpPending();
  EXPECT_FALSE(animator.Running());
  clock.now += 5000;
  animator.Tick();
  ShowWindow(form_->Handle(), SW_RESTORE);
  tavik_test::PumpPending();
  ASSERT_TRUE(animator.Running());
  EXPECT_EQ(animator.Due(), clock.now + 300);
  EXPECT_EQ(ScreenPixelOfImage(20, 15), green);

  // Another picture: nothing more is timed.
  Open(L"still.bmp", Solid(20, 10, blue));
  EXPECT_FALSE(animator.Running());
}

TEST_F(Viewing, PageKeysWalkTheTiffsPagesAndTheCaptionSaysWhichShows) {
  auto page = [](int w, int h, COLORREF c) {
    return fixtures::MakeImage(w, h, [c](int, int) {
      return fixtures::Rgba{GetRValue(c), GetGValue(c), GetBValue(c), 255};
    });
  };
  const std::wstring before = form_->Caption();
  // The pages differ in size as well as colour, so the width alone tells which one is on show.
  Open(L"pages.tif", fixtures::Tiff({page(30, 20, RGB(255, 0, 0)), page(50, 40, RGB(0, 0, 255))}, true));
  ASSERT_EQ(image_->Width(), 30);
  EXPECT_EQ(form_->NextPage1->ShortCut(), ui::scCtrl | ui::scAlt | VK_NEXT);
  EXPECT_EQ(form_->PrevPage1->ShortCut(), ui::scCtrl | ui::scAlt | VK_PRIOR);
  // Stepping back from the first page must do nothing, not wrap round to the last; the same is
  // checked at the other end below.
  form_->PrevPage1Click(form_);
  EXPECT_EQ(image_->Width(), 30) << "no page before the first";
  form_->NextPage1Click(form_);
  tavik_test::PumpPending();
  EXPECT_EQ(image_->Width(), 50);
  EXPECT_EQ(image_->Height(), 40);
  EXPECT_EQ(ScreenPixelOfImage(25, 20), RGB(0, 0, 255));
  EXPECT_EQ(form_->Caption(), L"Tavik - Страница 2 из 2");
  form_->NextPage1Click(form_);
  EXPECT_EQ(image_->Width(), 50) << "no page past the last";
  form_->PrevPage1Click(form_);
  tavik_test::PumpPending();
  EXPECT_EQ(image_->Width(), 30);
  EXPECT_EQ(form_->Caption(), L"Tavik - Страница 1 из 2");
  // The next picture takes the caption back.
  Open(L"after.bmp", Solid(20, 10, RGB(0, 0, 200)));
  EXPECT_EQ(form_->Caption(), before);
}

// A drop from Explorer: a DROPFILES block the window takes over.
HGLOBAL DropOf(const std::vector<std::wstring>& paths) {
  // The list of paths ends with an extra null after the one that closes the last path. Two paths
  // of 10 and 12 characters need 1 + 11 + 13 = 25.
  size_t chars = 1;
  for (auto& p : paths) chars += p.size() + 1;
  // GHND gives zeroed memory, and the nulls between and after the paths rely on that: the loop
  // below copies only the characters and steps over one more.
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(h));
  // The offset from the start of the block to the first path, which follows directly after the
  // header.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(drop + 1);
  for (auto& p : paths) {
    std::copy(p.begin(), p.end(), out);
    out += p.size() + 1;
  }
  GlobalUnlock(h);
  return h;
}

// Drops the file on the window and reads the one box it shows ("" when
// none came); a box that stays, or a second one, is a failure.
std::wstring DropAndReadTheOneBox(HWND form, const std::wstring& path) {
  std::wstring text;
  // The watcher has to be running before the drop is sent: SendMessageW doesn't return while a
  // modal box is open, so this function couldn't press OK itself. If no box comes within the time
  // allowed, the text stays empty.
  tavik_test::Watcher watcher([&] {
    HWND box = tavik_test::WaitForOwnWindow(L"#32770", L"Tavik", tavik_test::kHungMs);
    if (!box) return;
    text = tavik_test::ReadMessageBox(box).text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    tavik_test::WaitFor([box] { return !IsWindow(box); });
  });
  SendMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({path})), 0);
  // Joined before text is read, as the watcher writes to it by reference.
  EXPECT_TRUE(watcher.Join()) << "the box did not go";
  tavik_test::BoxSentry sentry;
  tavik_test::PumpPending();
  EXPECT_TRUE(sentry.Stop().empty()) << "a second box followed";
  return text;
}

TEST_F(Viewing, ADroppedFileOpensAndIsSelectedAndADroppedFolderIsBrowsed) {
  // Windows delivers dropped files only to a window with this style; the messages sent below by
  // hand would arrive without it.
  EXPECT_NE(GetWindowLongW(form_->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  const std::wstring first = folder_.Write(L"dropped.bmp", Solid(70, 50, RGB(0, 0, 200)));
  const std::wstring second = folder_.Write(L"other.bmp", Solid(90, 60, RGB(0, 0, 200)));
  // Two files are dropped and the first is the one to open: the width must be 70, not 90.
  SendMessageW(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({first, second})), 0);
  tavik_test::PumpPending();
  EXPECT_EQ(image_->Width(), 70);
  EXPECT_EQ(form_->FileListBox1->SelectedFilePath(), first);

  Folder other(L"dropped-folder");
  SendMessageW(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({other.Path()})), 0);
  tavik_test::PumpPending();
  EXPECT_EQ(form_->DirectoryListBox1->Directory(), other.Path());
  EXPECT_EQ(form_->FileListBox1->Count(), 0);
  EXPECT_EQ(image_->Width(), 70) << "browsing leaves the picture";
}

TEST_F(Viewing, ADroppedDeviceGivesTheBoxOfAMissingFileAndChangesNothing) {
  const std::wstring shown = folder_.Write(L"shown.bmp", Solid(70, 50, RGB(0, 0, 200)));
  form_->OpenPath(shown);
  tavik_test::PumpPending();
  ASSERT_EQ(image_->Width(), 70);
  // NUL is a device name in Windows even with an extension and a folder in front of it, so no such
  // file is written here.
  const std::wstring device = folder_.Path() + L"\\NUL.jpg";
  const std::wstring text = DropAndReadTheOneBox(form_->Handle(), device);
  // The system's part of the text is in the language of the machine, so it is fetched from the
  // error code instead of being written out.
  EXPECT_EQ(text, L"Cannot open file \"" + device + L"\". " + ui::SysErrorMessage(ERROR_INVALID_NAME) + L".");
  EXPECT_EQ(image_->Width(), 70) << "the picture on show stays";
  EXPECT_EQ(form_->DirectoryListBox1->Directory(), folder_.Path());
}

TEST_F(Viewing, ADroppedFileOfAKindNothingShowsSaysSoInOneLineAndChangesNothing) {
  const std::wstring shown = folder_.Write(L"shown.bmp", Solid(70, 50, RGB(0, 0, 200)));
  form_->OpenPath(shown);
  tavik_test::PumpPending();
  ASSERT_EQ(image_->Width(), 70);
  Folder elsewhere(L"saved-from-the-web");
  // The bytes are those of a good bitmap, so the refusal expected here goes by the extension. The
  // mixed case of the name also checks that the message gives it in small letters.
  const std::wstring webp = elsewhere.Write(L"Photo.WebP", Solid(20, 10, RGB(0, 200, 0)));
  const std::wstring text = DropAndReadTheOneBox(form_->Handle(), webp);
  EXPECT_EQ(text, L"Cannot show .webp pictures: no decoder for them is installed.");
  EXPECT_EQ(image_->Width(), 70) << "the picture on show stays";
  EXPECT_EQ(form_->DirectoryListBox1->Directory(), folder_.Path());
}

TEST_F(Viewing, FileOpenMovesTheBrowserToTheFileAndSelectsItSoDownWalksOn) {
  const std::wstring first = folder_.Write(L"a.bmp", Solid(40, 30, RGB(0, 0, 200)));
  folder_.Write(L"b.bmp", Solid(60, 50, RGB(0, 200, 0)));
  // The browser starts elsewhere.
  form_->OpenPath(L"C:\\");
  tavik_test::PumpPending();
  // Without this the later check on the folder could pass although the Open command had moved
  // nothing.
  ASSERT_NE(form_->DirectoryListBox1->Directory(), folder_.Path());
  // Started before Open1Click, which doesn't return until the dialog is closed. It waits for the
  // dialog, fills in the path and presses OK.
  tavik_test::Watcher watcher([&first] {
    HWND dialog = nullptr;
    tavik_test::WaitFor(
        [&] {
          for (HWND d : tavik_test::OwnWindows(L"#32770"))
            if (GetDlgItem(d, 0x470)) dialog = d;  // the file-type box names the Open dialog
          return dialog != nullptr;
        });
    if (!dialog) return;
    HWND name = GetDlgItem(dialog, 0x47C);
    // The dialog's name field goes by one of two ids, and the second is tried only when the first
    // isn't there.
    if (!name) name = GetDlgItem(dialog, 0x480);
    DWORD_PTR ignored = 0;
    // The text must be in place before OK is pressed, so the call waits for it, but with a time
    // limit: a dialog that hangs must not hold the watcher for ever.
    SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(first.c_str()), SMTO_ABORTIFHUNG,
                        tavik_test::kHungMs, &ignored);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  form_->Open1Click(form_);
  ASSERT_TRUE(watcher.Join());
  EXPECT_EQ(image_->Width(), 40);
  EXPECT_EQ(form_->DirectoryListBox1->Directory(), folder_.Path());
  EXPECT_EQ(form_->FileListBox1->SelectedFilePath(), first);
  // The focus comes back once the main window is active again.
  ASSERT_TRUE(tavik_test::WaitFor([this] { return form_->FileListBox1->Focused(); }));
  tavik_test::PostKey(form_->FileListBox1->Handle(), VK_DOWN);
  tavik_test::PumpPending();
  // Reaching b.bmp with one key shows that the list was really filled from the file's folder and
  // that the selection stood on a.bmp.
  EXPECT_EQ(image_->Width(), 60);
}

}  // namespace
