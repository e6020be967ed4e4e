// Bitmap load-and-paint cost. A 6000 x 4000 24-bit .bmp loaded into the
// real display (Image1) and painted, timed to pixels on screen, beside a
// bare CreateDIBSection + SetDIBitsToDevice of the same pixels to the same
// window in this process (the floor). Then the repaint after scrolling by
// one line. Run: wine bmp_bench.exe [rounds]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "fixtures/bmp.h"
#include "test_files.h"
#include "ui/application.h"
#include "ui/handles.h"
#include "view/image.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

constexpr int kWidth = 6000, kHeight = 4000;
// Rounds a row up to a multiple of 4 bytes. 6000 pixels take 18000 bytes, which needs no padding.
constexpr int kStride = (kWidth * 3 + 3) & ~3;

// A pattern every byte of which differs from its neighbours.
std::vector<unsigned char> BigBmp() {
  return fixtures::Bmp24(
      kWidth, kHeight,
      [](int x, int y) {
        // The byte offset of the pixel times 7. The largest offset is 71,999,997, which fits an
        // int, and the product fits an unsigned.
        const unsigned i = static_cast<unsigned>(y * kStride + x * 3) * 7;
        // RGB keeps the low byte of each value. Pixel (1, 0) has i = 21, stored as blue 21, green
        // 28, red 35, so the bytes rise by 7 along the row.
        return RGB(i + 14, i + 7, i);
      },
      {false, true});
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The floor: the pixels, already in memory, into a DIB section and onto
// the visible part of the window.
double Floor(HWND wnd, const std::vector<unsigned char>& file) {
  const auto* fh = reinterpret_cast<const BITMAPFILEHEADER*>(file.data());
  // The info header is used in place, straight after the file header, so file must outlive both
  // pointers. 24-bit pixels need no colour table here.
  const auto* bi = reinterpret_cast<const BITMAPINFO*>(file.data() + sizeof(BITMAPFILEHEADER));
  const auto start = Clock::now();
  void* bits = nullptr;
  ui::UniqueBitmap section(CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  // Copies all 72,000,000 bytes, although only the part inside the client area is drawn
  // afterwards.
  std::memcpy(bits, file.data() + fh->bfOffBits, static_cast<std::size_t>(kStride) * kHeight);
  RECT r;
  GetClientRect(wnd, &r);
  ui::WindowDC dc(wnd);
  ui::UniqueDC memory(CreateCompatibleDC(dc.Get()));
  {
    ui::SelectObjectScope select(memory.Get(), section.Get());
    BitBlt(dc.Get(), 0, 0, r.right, r.bottom, memory.Get(), 0, 0, SRCCOPY);
  }
  // Batched GDI work has to be finished before the clock is read.
  GdiFlush();
  return Ms(start);
}

// Same section and copy as Floor, but the pixels go to the window straight from memory, with no
// memory DC or selected bitmap. With a client area 600 pixels high, the source starts at row 3400,
// counted from the bottom.
double FloorSetDIBits(HWND wnd, const std::vector<unsigned char>& file) {
  const auto* fh = reinterpret_cast<const BITMAPFILEHEADER*>(file.data());
  const auto* bi = reinterpret_cast<const BITMAPINFO*>(file.data() + sizeof(BITMAPFILEHEADER));
  const auto start = Clock::now();
  void* bits = nullptr;
  ui::UniqueBitmap section(CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  std::memcpy(bits, file.data() + fh->bfOffBits, static_cast<std::size_t>(kStride) * kHeight);
  RECT r;
  GetClientRect(wnd, &r);
  ui::WindowDC dc(wnd);
  // The visible top rows are the last rows of a bottom-up DIB.
  SetDIBitsToDevice(dc.Get(), 0, 0, static_cast<DWORD>(r.right), static_cast<DWORD>(r.bottom), 0,
                    static_cast<int>(kHeight - r.bottom), 0, static_cast<UINT>(kHeight), bits, bi, DIB_RGB_COLORS);
  GdiFlush();
  return Ms(start);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // At least one round always runs, even for 0 or text that is no number, so the minimum taken at
  // the end has a value.
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
  const std::wstring path = tavik_test::TempPath() + L"tavik-bmp-bench.bmp";
  const std::vector<unsigned char> file = BigBmp();
  tavik_test::WriteBytes(path, file);

  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  // About 400 ms of pumping lets start-up messages and first paints finish before anything is
  // timed.
  for (int i = 0; i < 20; ++i) {
    Pump();
    Sleep(20);
  }
  HWND box = Form1->ScrollBox1->Handle();

  RECT uncovered{};
  std::vector<double> load, ours, floorBlt, floorSet, scroll;
  for (int round = 0; round < rounds; ++round) {
    // Dropping the last round's picture, and painting that change before the clock starts, keeps
    // its cost out of the load figure.
    Form1->Image1->Picture()->SetGraphic(nullptr);
    UpdateWindow(box);
    Pump();
    auto start = Clock::now();
    Form1->Image1->Picture()->LoadByExtension(path);
    // Taken from the same start as the figure below, so the total with painting includes the load.
    load.push_back(Ms(start));
    UpdateWindow(box);
    // UpdateWindow sends WM_PAINT directly instead of waiting for the queue. The box and the image
    // are separate windows, so each is updated.
    UpdateWindow(Form1->Image1->Handle());
    GdiFlush();
    ours.push_back(Ms(start));

    start = Clock::now();
    SendMessageW(box, WM_VSCROLL, SB_LINEDOWN, 0);
    // Must be read before UpdateWindow, since painting validates the region and would leave it
    // empty. The rectangle printed at the end is the last round's.
    GetUpdateRect(Form1->Image1->Handle(), &uncovered, FALSE);
    UpdateWindow(Form1->Image1->Handle());
    GdiFlush();
    scroll.push_back(Ms(start));
    // Scrolls back outside the timing, so the next round's scroll starts from the top again.
    SendMessageW(box, WM_VSCROLL, SB_TOP, 0);
    Pump();

    // Both floors run in every round, so changes in machine load during the run touch all the
    // figures.
    floorBlt.push_back(Floor(box, file));
    floorSet.push_back(FloorSetDIBits(box, file));
  }
  // The smallest time is reported because interruptions by other work only add to a measurement.
  auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  std::printf("6000 x 4000 24-bit bmp, best of %d rounds\n", rounds);
  std::printf("  load + paint through Image1:                    %8.1f ms\n", best(ours));
  std::printf("    of which loading the file:                     %8.1f ms\n", best(load));
  std::printf("  floor: CreateDIBSection + copy + SetDIBitsToDevice: %8.1f ms\n", best(floorSet));
  std::printf("  floor: CreateDIBSection + copy + BitBlt:        %8.1f ms\n", best(floorBlt));
  // The two minimums may come from different rounds. The upper one includes loading from disk,
  // while the floor starts with the file in memory.
  std::printf("  ratio to the SetDIBitsToDevice floor:           %8.2f\n", best(ours) / best(floorSet));
  std::printf("  repaint after scrolling one line:               %8.2f ms\n", best(scroll));
  std::printf("  area repainted after that scroll:               %ld x %ld pixels\n",
              uncovered.right - uncovered.left, uncovered.bottom - uncovered.top);
  DeleteFileW(path.c_str());
  return 0;
}
