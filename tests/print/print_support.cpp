#include "print_support.h"

#include <jpeglib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "application.h"
#include "bitmap.h"
#include "jpeg_image.h"
#include "menus.h"
#include "printer.h"
#include "spooler.h"
#include "startup.h"
#include "streams.h"
#include "tavik_process.h"
#include "unit1.h"

namespace print_test {

namespace {
using Clock = std::chrono::steady_clock;
using tavik_test::ClassOf;
using tavik_test::TextOf;
using tavik_test::WaitFor;
}  // namespace

// The application and its windows, once per process.
class AppEnvironment : public testing::Environment {
 public:
  void TearDown() override { app.reset(); }
  std::unique_ptr<ui::TApplication> app;
};
auto* environment = static_cast<AppEnvironment*>(testing::AddGlobalTestEnvironment(new AppEnvironment));

void PumpFor(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    ui::Application->ProcessMessages();
    Sleep(10);
  }
}

TForm1& App() {
  if (!environment->app) {
    environment->app = std::make_unique<ui::TApplication>();
    CreateTavikForms(*environment->app);
    Form1->ShowState(SW_SHOWNORMAL);
    PumpFor(200);
  }
  SetForegroundWindow(Form1->Handle());
  PumpFor(50);
  return *Form1;
}

// The GUI thread pumps messages until the body, on a second thread, is done.
bool RunWatched(const std::function<void()>& start, const std::function<void()>& body, int timeoutMs) {
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    body();
    done = true;
  });
  start();
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done && Clock::now() < end) {
    ui::Application->ProcessMessages();
    Sleep(10);
  }
  const bool finished = done;
  // Every wait of a body is bounded: let it end before its locals go.
  while (!done) {
    ui::Application->ProcessMessages();
    Sleep(10);
  }
  watcher.join();
  return finished;
}


// A visible dialog window of this process, nullptr after the timeout.
HWND FindDialog(int timeoutMs, HWND other) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        found = nullptr;
        struct Q {
          HWND other;
          HWND* out;
        } q{other, &found};
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
              auto* query = reinterpret_cast<Q*>(lp);
              DWORD pid = 0;
              GetWindowThreadProcessId(w, &pid);
              if (pid == GetCurrentProcessId() && w != query->other && IsWindowVisible(w) &&
                  ClassOf(w) == L"#32770") {
                *query->out = w;
                return FALSE;
              }
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&q));
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

bool Gone(HWND w) {
  return WaitFor([w] { return !IsWindow(w) || !IsWindowVisible(w); }, 10000);
}

void Press(HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// The text of a message box.
std::wstring BoxText(HWND box) {
  wchar_t t[512] = {};
  GetDlgItemTextW(box, 0xFFFF, t, 512);
  return t;
}

// Chooses a menu command as a user would: WM_COMMAND with the item's id.
void ChooseMenu(TForm1& form, ui::TMenuItem* item) {
  HMENU bar = GetMenu(form.Handle());
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU sub = GetSubMenu(bar, i);
    for (int j = 0; sub && j < GetMenuItemCount(sub); ++j) {
      wchar_t text[128] = {};
      GetMenuStringW(sub, static_cast<UINT>(j), text, 128, MF_BYPOSITION);
      if (text == item->MenuText()) {
        PostMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(sub, j), 0), 0);
        return;
      }
    }
  }
  ADD_FAILURE() << "menu item not found";
}

// A 24-bit bitmap file in memory, its four quarters red, green, blue and
// yellow from the top left, clockwise except the last two.
std::vector<std::uint8_t> QuarterBitmapFile(int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = width;
  ih.biHeight = -height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(stride * height);
  std::vector<std::uint8_t> file(fh.bfSize);
  std::memcpy(file.data(), &fh, sizeof(fh));
  std::memcpy(file.data() + sizeof(fh), &ih, sizeof(ih));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, bottom = y >= height / 2;
      const COLORREF c = !bottom ? (right ? RGB(0, 255, 0) : RGB(255, 0, 0)) : (right ? RGB(255, 255, 0) : RGB(0, 0, 255));
      std::uint8_t* p = file.data() + fh.bfOffBits + y * stride + x * 3;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  return file;
}

std::unique_ptr<view::TBitmap> QuarterBitmap(int width, int height) {
  auto bitmap = std::make_unique<view::TBitmap>();
  const std::vector<std::uint8_t> file = QuarterBitmapFile(width, height);
  bitmap->LoadFromBytes(file.data(), file.size());
  return bitmap;
}

// A baseline JPEG file of the four coloured quarters, made with libjpeg;
// flat colours keep the blocks exact enough for the corner checks.
std::vector<std::uint8_t> QuarterJpegFile(int width, int height) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(static_cast<size_t>(width) * 3);
  while (c.next_scanline < c.image_height) {
    const bool bottom = static_cast<int>(c.next_scanline) >= height / 2;
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const COLORREF col = !bottom ? (right ? RGB(0, 255, 0) : RGB(255, 0, 0)) : (right ? RGB(255, 255, 0) : RGB(0, 0, 255));
      row[x * 3] = GetRValue(col);
      row[x * 3 + 1] = GetGValue(col);
      row[x * 3 + 2] = GetBValue(col);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> file(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return file;
}

std::unique_ptr<view::TJPEGImage> QuarterJpeg(int width, int height) { return JpegFromBytes(QuarterJpegFile(width, height)); }

std::unique_ptr<view::TJPEGImage> JpegFromBytes(const std::vector<std::uint8_t>& file) {
  ui::TMemoryStream stream;
  stream.SetSize(file.size());
  std::memcpy(const_cast<std::uint8_t*>(stream.Memory()), file.data(), file.size());
  auto jpeg = std::make_unique<view::TJPEGImage>();
  jpeg->LoadFromStream(stream);
  return jpeg;
}

void SpoolerTest::SetUp() {
  if (const std::string missing = spooler::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  std::wstring name;
  ASSERT_NO_THROW(name = ui::DefaultPrinterName()) << "Wine has no default printer";
  ASSERT_EQ(name, L"TavikPS") << "the spooler's queue is not Wine's default printer";
  App();
  // An earlier test's job may still be on its way through a busy spooler.
  ASSERT_TRUE(spooler::WaitForCompleted(0, 60000)) << "an earlier job is still in the queue";
  completedBefore_ = spooler::CompletedJobs();
}

}  // namespace print_test
