// What the print tests share: the application made once per process,
// File menu commands chosen as a user would with the system's dialogs and
// boxes answered by a second thread, picture fixtures, and the fixture of
// the tests that need the private spooler.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spooler.h"
#include "tavik_process.h"

class TForm1;
namespace ui {
class TMenuItem;
}
namespace view {
class TBitmap;
class TGraphic;
class TJPEGImage;
}

namespace print_test {

// Handles what is queued on the GUI thread now; the dialogs (their
// captions) that work opened, each closed as it showed, and any open after.
std::vector<std::wstring> DialogsOfPendingWork();
// The application and its main window, made on first use, in front.
TForm1& App();
// The GUI thread runs start, then pumps messages until the body, on a
// second thread, is done; false when it took longer than the timeout.
bool RunWatched(const std::function<void()>& start, const std::function<void()>& body,
                int timeoutMs = tavik_test::kHungMs);
// A visible dialog window of this process other than `other`, as soon as
// one shows; nullptr only when none does before a hung test's deadline.
HWND FindDialog(HWND other = nullptr);
bool Gone(HWND w);
void Press(HWND dialog, int id);
// The text of a message box.
std::wstring BoxText(HWND box);
// Chooses a menu command as a user would: WM_COMMAND with the item's id.
void ChooseMenu(TForm1& form, ui::TMenuItem* item);

// Chooses File > Print and confirms the Print dialog as a user would; the
// dialog's place on the screen comes back in dialogRect. Then answers
// the error box, if one comes, and gives its text.
struct PrintRun {
  bool finished = false;
  RECT dialogRect{};
  std::wstring dialogCaption;
  std::wstring boxText;
};
PrintRun PrintFromMenu(TForm1& form, int answer, bool expectBox);

// A 24-bit bitmap, its four quarters red, green, blue and yellow from the
// top left, clockwise except the last two; as a file and loaded.
std::vector<std::uint8_t> QuarterBitmapFile(int width, int height);
std::unique_ptr<view::TBitmap> QuarterBitmap(int width, int height);
// The same quarters as a baseline JPEG file, and loaded.
std::vector<std::uint8_t> QuarterJpegFile(int width, int height);
std::unique_ptr<view::TJPEGImage> QuarterJpeg(int width, int height);
std::unique_ptr<view::TJPEGImage> JpegFromBytes(const std::vector<std::uint8_t>& file);

// Loads the graphic from a file's bytes held in memory.
void LoadFromBytes(view::TGraphic& graphic, const std::vector<std::uint8_t>& file);
template <class G>
std::unique_ptr<G> GraphicFromBytes(const std::vector<std::uint8_t>& file) {
  auto graphic = std::make_unique<G>();
  LoadFromBytes(*graphic, file);
  return graphic;
}

// Skips where the private spooler is missing; waits until an earlier job
// has left the queue and notes how many the queue has completed.
class SpoolerTest : public testing::Test {
 protected:
  void SetUp() override;
  int completedBefore_ = 0;
};

// What the queue's device says of its page.
struct Device {
  int pageWidth, pageHeight, offsetX, offsetY, dpiX, dpiY;
};
Device QueueDevice();
// Within a few steps of each other in every channel.
bool Near(COLORREF a, COLORREF b);
std::string Hex(COLORREF c);
// The last non-white pixel from (x, y) stepping by (dx, dy), from the first
// non-white one on; -1 if all white.
int LastInk(const spooler::Page& page, int x, int y, int dx, int dy);

// The graphic printed as the only picture, and the job the spooler
// completed rendered at the queue's resolution; completed is false when
// no job came.
struct PrintedAlone {
  bool completed = false;
  Device device{};
  spooler::Page page;
};
PrintedAlone PrintAlone(std::unique_ptr<view::TGraphic> graphic, int completedBefore);

}  // namespace print_test
