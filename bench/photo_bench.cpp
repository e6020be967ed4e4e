// Photos as the user waits for them, key to pixels: a step in the file
// list (Down or Up) to a 24-megapixel JPEG shown at 1:8 and at 1:1, and a
// walk with Down through a folder of 12-megapixel JPEGs. Each figure is
// paired in the same run with its floor: read the file with one ReadFile,
// decode it with libjpeg at the same settings into a DIB section, blit it
// once onto the same window. Last, a step to a picture read ahead during a
// pause, beside the same floor. Run: wine photo_bench.exe [pairs] [walk files]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "bench_common.h"
#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "ui/application.h"
#include "view/image.h"
#include "view/jpeg_image.h"

namespace {

using bench::Clock;
using bench::Ms;

// Files of one content under several names cost the same to show.
std::vector<std::wstring> MakeFolder(const std::wstring& dir, int count, int distinct, int w, int h) {
  std::vector<std::wstring> paths;
  std::vector<std::vector<std::uint8_t>> contents;
  for (int i = 0; i < count; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"\\p%03d.jpg", i);
    paths.push_back(dir + name);
    if (bench::Exists(paths.back())) continue;
    if (contents.empty())
      for (int d = 0; d < distinct; ++d) contents.push_back(bench::MakeJpeg(w, h, 777u + 31u * d));
    bench::WriteBytes(paths.back(), contents[static_cast<size_t>(i % distinct)]);
  }
  return paths;
}

// The four boxes set as a user would set them, before a picture is shown.
void ChooseSettings(const bench::JpegSettings& s) {
  Form1->Scale->SetItemIndex(s.scale);
  Form1->PixelFormat->SetItemIndex(s.pixelFormat);
  Form1->ColorSpace->SetItemIndex(s.grey ? 1 : 0);
  Form1->Performance->SetItemIndex(s.performance);
}

void ShowFirst(browser::TFileListBox& list) {
  list.SetItemIndex(0);
  list.Click();
  bench::Pump();
}

// One key to the file list, as a user presses it, and everything it
// brings about: the load, the resize, the decode and the paints.
double Key(browser::TFileListBox& list, UINT vk) {
  const auto start = Clock::now();
  PostMessageW(list.Handle(), WM_KEYDOWN, vk, 1);
  bench::Pump();
  return Ms(start);
}

void StepFigure(const char* label, const std::vector<std::wstring>& files, const bench::JpegSettings& s, int pairs) {
  browser::TFileListBox& list = *Form1->FileListBox1;
  ChooseSettings(s);
  ShowFirst(list);
  HWND image = Form1->Image1->Handle();
  bench::Pairs p;
  for (int i = -1; i < pairs; ++i) {  // the first pair warms up
    const bool down = (i + 1) % 2 == 0;
    const double t = Key(list, down ? VK_DOWN : VK_UP);
    const auto start = Clock::now();
    bench::FloorShowFile(files[down ? 1 : 0], s, image);
    const double f = Ms(start);
    bench::Pump();
    if (i >= 0) p.Add(t, f);
  }
  bench::PrintPairs(label, p, "ms");
}

void WalkFigure(const std::vector<std::wstring>& files, int pairs) {
  browser::TFileListBox& list = *Form1->FileListBox1;
  ChooseSettings({});
  HWND image = Form1->Image1->Handle();
  const int steps = static_cast<int>(files.size()) - 1;
  bench::Pairs perPicture, rate;
  for (int i = 0; i < pairs; ++i) {
    ShowFirst(list);
    auto start = Clock::now();
    for (int k = 0; k < steps; ++k) Key(list, VK_DOWN);
    const double t = Ms(start) / steps;
    start = Clock::now();
    for (int k = 1; k <= steps; ++k) bench::FloorShowFile(files[static_cast<size_t>(k)], {}, image);
    const double f = Ms(start) / steps;
    bench::Pump();
    perPicture.Add(t, f);
    rate.Add(1000.0 / t, 1000.0 / f);
  }
  char label[64];
  std::snprintf(label, sizeof label, "walk, %d steps, per picture", steps);
  bench::PrintPairs(label, perPicture, "ms");
  bench::PrintPairs("walk, pictures per second", rate, "/s");
}

// Waits, pumping, until the picture after the shown one is read ahead.
bool WaitReadAhead() {
  const auto start = Clock::now();
  while (!Form1->ReadAhead().Holding()) {
    if (Ms(start) > 20000) return false;
    bench::Pump();
    Sleep(2);
  }
  return true;
}

// A step with Down after a pause long enough for the next picture to be
// read ahead, at 1:1: from the first entry to the second (which sets the
// direction), a pause, then the timed step to the third. The floor is the
// same picture read, decoded and blitted.
void ReadAheadFigure(const char* label, const std::vector<std::wstring>& files, int pairs) {
  browser::TFileListBox& list = *Form1->FileListBox1;
  ChooseSettings({});
  HWND image = Form1->Image1->Handle();
  bench::Pairs p;
  std::vector<double> handled;
  int missed = 0;
  for (int i = -1; i < pairs; ++i) {  // the first pair warms up
    ShowFirst(list);
    Key(list, VK_DOWN);
    if (!WaitReadAhead()) ++missed;
    const int handOvers = Form1->ReadAheadHandOvers();
    // The key handled is the load and the hand-over; the paint follows.
    const auto key = Clock::now();
    SendMessageW(list.Handle(), WM_KEYDOWN, VK_DOWN, 1);
    const double k = Ms(key);
    bench::Pump();
    const double t = Ms(key);
    if (Form1->ReadAheadHandOvers() != handOvers + 1) ++missed;
    const auto start = Clock::now();
    bench::FloorShowFile(files[2], {}, image);
    const double f = Ms(start);
    bench::Pump();
    if (i >= 0) {
      p.Add(t, f);
      handled.push_back(k);
    }
  }
  bench::PrintPairs(label, p, "ms");
  std::printf("    of it the key handled (the load and the hand-over, before the paint): %.1f ms [%.1f-%.1f]\n",
              bench::Median(handled), *std::min_element(handled.begin(), handled.end()),
              *std::max_element(handled.begin(), handled.end()));
  if (missed) std::printf("  (%d steps were not read ahead)\n", missed);
}

// Where a step's time goes before the paint: the key handled (the load,
// without the decode), and its parts measured alone.
void StepParts(const std::vector<std::wstring>& files, int rounds) {
  browser::TFileListBox& list = *Form1->FileListBox1;
  std::vector<double> key, release, load, read;
  for (int i = 0; i < rounds; ++i) {
    ShowFirst(list);
    auto start = Clock::now();
    SendMessageW(list.Handle(), WM_KEYDOWN, VK_DOWN, 1);
    key.push_back(Ms(start));
    bench::Pump();
    start = Clock::now();
    Form1->Image1->Picture()->SetGraphic(nullptr);
    release.push_back(Ms(start));
    bench::Pump();
    start = Clock::now();
    {
      view::TJPEGImage jpeg;
      jpeg.LoadFromFile(files[1]);
      load.push_back(Ms(start));
    }
    start = Clock::now();
    bench::ReadBytes(files[1]);
    read.push_back(Ms(start));
  }
  std::printf("  before the paint: key handled %.1f ms; alone: release of the shown picture %.1f ms, "
              "loading the file %.1f ms, bare ReadFile %.1f ms (medians of %d)\n",
              bench::Median(key), bench::Median(release), bench::Median(load), bench::Median(read), rounds);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int pairs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  const int walkFiles = argc > 2 ? std::max(2, _wtoi(argv[2])) : 12;
  const std::wstring root = bench::TempDir(L"tavik-photo-bench");
  const std::wstring big = bench::TempDir(L"tavik-photo-bench\\24mpx");
  const std::wstring walk = bench::TempDir(L"tavik-photo-bench\\walk12mpx");
  std::printf("making the pictures (kept in %ls for the next run)...\n", root.c_str());
  const std::vector<std::wstring> bigFiles = MakeFolder(big, 2, 2, 6000, 4000);
  const std::vector<std::wstring> walkFiles12 = MakeFolder(walk, walkFiles, 4, 4000, 3000);
  const std::wstring ahead = bench::TempDir(L"tavik-photo-bench\\24mpx-ahead");
  const std::vector<std::wstring> aheadFiles = MakeFolder(ahead, 3, 2, 6000, 4000);

  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  bench::Settle(300);

  Form1->DirectoryListBox1->SetDirectory(big);
  bench::Pump();
  Form1->FileListBox1->SetFocus();
  std::printf("6000 x 4000 JPEG, one key in the file list to the picture on screen:\n");
  StepFigure("  1:8, 24-bit, quality", bigFiles, {3, 0, false, 0}, pairs);
  StepFigure("  1:1, 24-bit, quality", bigFiles, {0, 0, false, 0}, pairs);

  Form1->DirectoryListBox1->SetDirectory(walk);
  bench::Pump();
  Form1->FileListBox1->SetFocus();
  std::printf("4000 x 3000 JPEGs, 1:1, Down from the first to the last:\n");
  WalkFigure(walkFiles12, std::max(5, pairs / 2 + 1));
  StepParts(walkFiles12, pairs);

  std::printf("a step with Down after a pause, the picture read ahead meanwhile, 1:1:\n");
  ReadAheadFigure("  4000 x 3000, read ahead", walkFiles12, pairs);
  Form1->DirectoryListBox1->SetDirectory(ahead);
  bench::Pump();
  Form1->FileListBox1->SetFocus();
  ReadAheadFigure("  6000 x 4000, read ahead", aheadFiles, pairs);
  Form1->Image1->Picture()->SetGraphic(nullptr);
  SetCurrentDirectoryW(root.c_str());
  return 0;
}
