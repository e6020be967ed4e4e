// Fit to the window against actual size for a 24-megapixel JPEG: the time
// from the Down key in the file list to the end of the paint that shows
// the next picture, in the default window and maximised, in interleaved
// pairs. Fitting decodes at libjpeg's reduced scale; actual size decodes
// every pixel. Beside them, the floor of that ratio: libjpeg's own decode
// of the same file (read from disk, into a DIB section, blitted once) at
// the reduction fitting used against 1:1.
// Run: wine fit_bench.exe [pairs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "bench_common.h"
#include "browser/file_list_box.h"
#include "ui/application.h"
#include "view/image.h"
#include "view/jpeg_image.h"

namespace {

using bench::Clock;
using bench::Ms;

// Down or Up in the file list loads the other file; the paint follows at once.
double KeyToPixelsMs(bool down) {
  HWND list = Form1->FileListBox1->Handle();
  const auto start = Clock::now();
  SendMessageW(list, WM_KEYDOWN, down ? VK_DOWN : VK_UP, 0);
  UpdateWindow(Form1->ScrollBox1->Handle());
  UpdateWindow(Form1->Image1->Handle());
  return Ms(start);
}

int ReductionShown() {
  auto* jpeg = dynamic_cast<view::TJPEGImage*>(Form1->Image1->Picture()->Graphic());
  return jpeg ? view::ReductionOf(jpeg->Scale()) : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int pairs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  const std::wstring folder = bench::TempDir(L"tavik-fit-bench");
  const std::vector<std::uint8_t> file = bench::MakeJpeg(6000, 4000, 12345u);
  const std::wstring files[2] = {folder + L"\\a.jpg", folder + L"\\b.jpg"};
  for (const std::wstring& f : files) bench::WriteBytes(f, file);

  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  bench::Settle(300);
  Form1->OpenPath(files[0]);
  bench::Pump();
  std::printf("6000 x 4000 baseline JPEG, quality 90, %.1f MB; %d interleaved pairs, key to pixels\n",
              file.size() / 1048576.0, pairs);
  bool down = true;
  for (bool maximised : {false, true}) {
    ShowWindow(Form1->Handle(), maximised ? SW_MAXIMIZE : SW_RESTORE);
    bench::Pump();
    const SIZE area = Form1->ScrollBox1->FullClientSize();
    Form1->FitToWindow1Click(Form1);
    bench::Pump();
    const int reduction = ReductionShown();
    std::printf("%s window, picture area %ldx%ld, fitting decodes at 1:%d:\n", maximised ? "maximised" : "default",
                area.cx, area.cy, reduction);
    bench::Pairs tavik, floor;
    HWND image = Form1->Image1->Handle();
    for (int i = -1; i < pairs; ++i) {  // the first pair warms up
      Form1->ActualSize1Click(Form1);
      bench::Pump();
      const double actual = KeyToPixelsMs(down);
      down = !down;
      Form1->FitToWindow1Click(Form1);
      bench::Pump();
      const double fit = KeyToPixelsMs(down);
      down = !down;
      bench::Pump();
      auto start = Clock::now();
      bench::FloorShowFile(files[0], {}, image);
      const double floorFull = Ms(start);
      start = Clock::now();
      bench::FloorShowFile(files[1], {reduction >= 8 ? 3 : reduction >= 4 ? 2 : reduction >= 2 ? 1 : 0}, image);
      const double floorReduced = Ms(start);
      InvalidateRect(image, nullptr, FALSE);
      bench::Pump();
      if (i < 0) continue;
      tavik.Add(fit, actual);
      floor.Add(floorReduced, floorFull);
    }
    bench::PrintPairs("  Tavik", tavik, "ms", "fitted", "actual size");
    bench::PrintPairs("  libjpeg alone", floor, "ms", "reduced", "1:1");
    std::fflush(stdout);
  }
  Form1->Image1->Picture()->SetGraphic(nullptr);
  SetCurrentDirectoryW(folder.c_str());
  SetCurrentDirectoryW(L"..");
  bench::RemoveTree(folder);
  return 0;
}
