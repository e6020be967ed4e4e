/*
 * Drives the application's printing from two threads and reads back what the spooler made of it.
 * RunWatched holds the GUI thread while a body on a second thread finds, reads and dismisses
 * dialogs; PrintFromMenu is built on it from ChooseMenu, FindDialog, Press and Gone. PrintAlone
 * goes round the menus: it prints a graphic directly, waits for the job to be counted, then
 * renders its page. The count noted in SpoolerTest::SetUp is what tells a test's own job from
 * earlier ones.
 */
#include "print_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "app/unit1.h"
#include "fixtures/bmp.h"
#include "fixtures/jpeg.h"
#include "harness.h"
#include "print/print_graphic.h"
#include "spooler.h"
#include "tavik_process.h"
#include "ui/handles.h"
#include "ui/menus.h"
#include "ui/printer.h"
#include "ui/streams.h"
#include "view/bitmap.h"
#include "view/jpeg_image.h"
#include "view/picture.h"

namespace print_test {

namespace {
using tavik_test::WaitFor;
}  // namespace

std::vector<std::wstring> DialogsOfPendingWork() {
  tavik_test::BoxSentry sentry;
  tavik_test::PumpPending();
  std::vector<std::wstring> seen = sentry.Stop();
  // #32770 is the window class of system dialogs and message boxes alike.
  for (HWND d : tavik_test::OwnWindows(L"#32770")) seen.push_back(tavik_test::OwnTextOf(d));
  return seen;
}

TForm1& App() { return tavik_test::App(); }

// The GUI thread pumps messages until the body, on a second thread, is done.
bool RunWatched(const std::function<void()>& start, const std::function<void()>& body, int timeoutMs) {
  // The second thread must exist before start runs: start may block in a modal dialog that the
  // body has to dismiss.
  tavik_test::Watcher watcher(body);
  start();
  const bool finished = watcher.Join(timeoutMs);
  // Every wait of a body is bounded: let it end before its locals go.
  if (!finished) tavik_test::WaitFor([&] { return watcher.Done(); }, 10 * 60 * 1000);
  // Still the result of the first wait, so a body that ends during the ten extra minutes counts as
  // not finished.
  return finished;
}

// Passing the dialog just answered as `other` keeps it, if it lingers, from being taken for the
// box that follows.
HWND FindDialog(HWND other) {
  HWND found = nullptr;
  WaitFor([&] {
    found = nullptr;
    for (HWND w : tavik_test::OwnWindows(L"#32770"))
      if (w != other && !found) found = w;
    return found != nullptr;
  });
  return found;
}

bool Gone(HWND w) {
  // Hidden counts as gone, since a dialog can be hidden before it is destroyed.
  return WaitFor([w] { return !IsWindow(w) || !IsWindowVisible(w); });
}

// Posted, not sent, so the calling thread does not wait for whatever the click sets off.
void Press(HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// The text of a message box.
std::wstring BoxText(HWND box) {
  wchar_t t[512] = {};
  // The zeroed buffer yields an empty string if the control is absent; text past 511 characters is
  // cut.
  GetDlgItemTextW(box, 0xFFFF, t, 512);
  return t;
}

// Chooses a menu command as a user would: WM_COMMAND with the item's id.
void ChooseMenu(TForm1& form, ui::TMenuItem* item) {
  HMENU bar = GetMenu(form.Handle());
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU sub = GetSubMenu(bar, i);
    // A bar entry without a popup has a null sub and is passed over. Items in deeper submenus are
    // not searched.
    for (int j = 0; sub && j < GetMenuItemCount(sub); ++j) {
      wchar_t text[128] = {};
      GetMenuStringW(sub, static_cast<UINT>(j), text, 128, MF_BYPOSITION);
      if (text == item->MenuText()) {
        // Posting returns before the command runs, so a modal dialog it opens does not hold up
        // this call.
        PostMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(sub, j), 0), 0);
        return;
      }
    }
  }
  ADD_FAILURE() << "menu item not found";
}

std::vector<std::uint8_t> QuarterBitmapFile(int width, int height) {
  return fixtures::Bmp24(
      width, height, [=](int x, int y) { return fixtures::QuarterColour(x, y, width, height); }, {true, false});
}

std::unique_ptr<view::TBitmap> QuarterBitmap(int width, int height) {
  auto bitmap = std::make_unique<view::TBitmap>();
  const std::vector<std::uint8_t> file = QuarterBitmapFile(width, height);
  bitmap->LoadFromBytes(file.data(), file.size());
  return bitmap;
}

// `finished` is true even if no dialog was found, as long as the body returned in time. Callers
// tell that case by dialogRect, which then stays all zero.
PrintRun PrintFromMenu(TForm1& form, int answer, bool expectBox) {
  PrintRun run;
  run.finished = RunWatched([&] { ChooseMenu(form, form.Print1); },
                            [&] {
                              HWND dialog = FindDialog();
                              if (!dialog) return;
                              // Read before the press, after which the window may no longer exist.
                              GetWindowRect(dialog, &run.dialogRect);
                              run.dialogCaption = tavik_test::TextOf(dialog);
                              Press(dialog, answer);
                              Gone(dialog);
                              if (!expectBox) return;
                              HWND box = FindDialog(dialog);
                              if (!box) return;
                              run.boxText = BoxText(box);
                              Press(box, IDOK);
                              Gone(box);
                            });
  return run;
}

std::vector<std::uint8_t> QuarterJpegFile(int width, int height) { return fixtures::QuarterJpeg(width, height, 90); }

std::unique_ptr<view::TJPEGImage> QuarterJpeg(int width, int height) { return JpegFromBytes(QuarterJpegFile(width, height)); }

std::unique_ptr<view::TJPEGImage> JpegFromBytes(const std::vector<std::uint8_t>& file) {
  return GraphicFromBytes<view::TJPEGImage>(file);
}

void LoadFromBytes(view::TGraphic& graphic, const std::vector<std::uint8_t>& file) {
  ui::TMemoryStream stream;
  // The size comes first because the copy goes straight into the stream's buffer, which must
  // already hold that many bytes.
  stream.SetSize(file.size());
  std::memcpy(const_cast<std::uint8_t*>(stream.Memory()), file.data(), file.size());
  graphic.LoadFromStream(stream);
}

void SpoolerTest::SetUp() {
  if (const std::string missing = spooler::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  std::wstring name;
  ASSERT_NO_THROW(name = ui::DefaultPrinterName()) << "Wine has no default printer";
  ASSERT_EQ(name, L"TavikPS") << "the spooler's queue is not Wine's default printer";
  App();
  // An earlier test's job may still be on its way through a busy spooler.
  ASSERT_TRUE(spooler::WaitForCompleted(0)) << "an earlier job is still in the queue";
  // Noted after the wait, or an earlier job finishing late would pass for the test's own. With 3
  // completed here, a test waits for 4.
  completedBefore_ = spooler::CompletedJobs();
}

Device QueueDevice() {
  // No DEVMODE is passed, so the figures are for the driver's default settings, not for choices
  // made in a print dialog.
  ui::UniqueDC dc(CreateDCW(L"WINSPOOL", ui::DefaultPrinterName().c_str(), nullptr, nullptr));
  return Device{GetDeviceCaps(dc.Get(), HORZRES),         GetDeviceCaps(dc.Get(), VERTRES),
                GetDeviceCaps(dc.Get(), PHYSICALOFFSETX), GetDeviceCaps(dc.Get(), PHYSICALOFFSETY),
                GetDeviceCaps(dc.Get(), LOGPIXELSX),      GetDeviceCaps(dc.Get(), LOGPIXELSY)};
}

bool Near(COLORREF a, COLORREF b) {
  // The bound is strict: against a red of 255, 208 passes (47 apart) and 207 fails.
  return std::abs(GetRValue(a) - GetRValue(b)) < 48 && std::abs(GetGValue(a) - GetGValue(b)) < 48 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 48;
}

std::string Hex(COLORREF c) {
  char s[16];
  // A COLORREF keeps red in its lowest byte, so the channels are taken apart: RGB(255, 0, 0) is
  // 0x0000ff as a number but prints as #ff0000.
  std::snprintf(s, sizeof(s), "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return s;
}

// The step must not be (0, 0), or the loop would not end. With ink at x 5 to 8 and again at 12,
// going right from 0 gives 8: leading white is skipped and the first white after ink stops the
// walk.
int LastInk(const spooler::Page& page, int x, int y, int dx, int dy) {
  int last = -1;
  bool inked = false;
  for (; x >= 0 && y >= 0 && x < page.width && y < page.height; x += dx, y += dy) {
    if (!page.White(x, y)) {
      inked = true;
      // A step with any horizontal part reports x, a purely vertical one y.
      last = dx ? x : y;
    } else if (inked) {
      break;
    }
  }
  return last;
}

PrintedAlone PrintAlone(std::unique_ptr<view::TGraphic> graphic, int completedBefore) {
  PrintedAlone printed;
  view::TPicture picture;
  picture.SetGraphic(std::move(graphic));
  print::PrintPicture(ui::Printer(), picture);
  printed.completed = spooler::WaitForCompleted(completedBefore + 1);
  // Without a completed job, device and page keep their defaults, so callers check `completed`
  // first.
  if (!printed.completed) return printed;
  printed.device = QueueDevice();
  // Rendered at the device's own resolution, a page pixel matches a device pixel, so the offsets
  // in `device` serve as pixel coordinates.
  printed.page = spooler::RenderLastJob(printed.device.dpiX);
  return printed;
}

}  // namespace print_test
