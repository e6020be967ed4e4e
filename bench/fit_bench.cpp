// Fit to the window against its floor for a 24-megapixel JPEG: the time
// from the Down key in the file list to the end of the paint that shows
// the next picture fitted, in the default window and maximised, beside the
// floor of the same work: read the file with one ReadFile, let libjpeg
// decode it at its own reduced scale (scale_num / scale_denom, the
// reduction Tavik picks), average that down to the fitted size with the
// same area reduction Tavik uses, and blit it once onto the picture
// control. Actual size against libjpeg's 1:1 decode and blit is paired the
// same way, in the same interleaved rounds.
// Run: wine fit_bench.exe [pairs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/startup.h"
#include "app/unit1.h"
#include "bench_common.h"
#include "browser/file_list_box.h"
#include "ui/application.h"
#include "ui/scroll_box.h"
#include "view/image.h"
#include "view/jpeg_image.h"
#include "view/reduce.h"
#include "view/zoom.h"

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

// The floor of fitting: libjpeg's reduced decode into 32-bit pixels, the
// area reduction to the fitted size, one blit, centred in the area.
void FloorFit(const std::wstring& path, SIZE area, HWND wnd) {
  const std::vector<std::uint8_t> file = bench::ReadBytes(path);
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&c, TRUE);
  const SIZE full{static_cast<LONG>(c.image_width), static_cast<LONG>(c.image_height)};
  const SIZE fitted = view::FitSize(full, area);
  c.scale_num = 1;
  c.scale_denom = static_cast<unsigned>(view::JpegReduction(full, fitted));
  c.do_block_smoothing = TRUE;
  c.dct_method = JDCT_FLOAT;
  c.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&c);
  const int w = static_cast<int>(c.output_width), h = static_cast<int>(c.output_height);
  std::vector<std::uint32_t> decoded(static_cast<size_t>(w) * h);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(decoded.data() + static_cast<size_t>(c.output_scanline) * w);
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = fitted.cx;
  info.bmiHeader.biHeight = -fitted.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  view::ReduceByArea(decoded.data(), w, h, static_cast<std::uint32_t*>(bits), fitted.cx, fitted.cy);
  HDC dc = GetDC(wnd);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(dc, (area.cx - fitted.cx) / 2, (area.cy - fitted.cy) / 2, fitted.cx, fitted.cy, memory, 0, 0, SRCCOPY);
  GdiFlush();
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(wnd, dc);
  DeleteObject(dib);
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
  std::printf("6000 x 4000 baseline JPEG, quality 90, %.1f MB; %d interleaved rounds, key to pixels\n",
              file.size() / 1048576.0, pairs);
  bool down = true;
  for (bool maximised : {false, true}) {
    ShowWindow(Form1->Handle(), maximised ? SW_MAXIMIZE : SW_RESTORE);
    bench::Pump();
    const SIZE area = Form1->ScrollBox1->FullClientSize();
    Form1->FitToWindow1Click(Form1);
    bench::Pump();
    const int reduction = ReductionShown();
    const SIZE fitted = view::FitSize({6000, 4000}, area);
    std::printf("%s window, picture area %ldx%ld, fitted %ldx%ld, decoded at 1:%d:\n",
                maximised ? "maximised" : "default", area.cx, area.cy, fitted.cx, fitted.cy, reduction);
    bench::Pairs fit, actual, tavikOwn, floorOwn;
    HWND box = Form1->ScrollBox1->Handle();
    HWND image = Form1->Image1->Handle();
    for (int i = -1; i < pairs; ++i) {  // the first round warms up
      Form1->ActualSize1Click(Form1);
      bench::Pump();
      const double tavikActual = KeyToPixelsMs(down);
      down = !down;
      bench::Pump();
      auto start = Clock::now();
      bench::FloorShowFile(files[0], {}, image);
      const double floorActual = Ms(start);
      bench::Pump();
      Form1->FitToWindow1Click(Form1);
      bench::Pump();
      const double tavikFit = KeyToPixelsMs(down);
      down = !down;
      bench::Pump();
      start = Clock::now();
      FloorFit(files[1], area, box);
      const double floorFit = Ms(start);
      InvalidateRect(box, nullptr, TRUE);
      bench::Pump();
      if (i < 0) continue;
      fit.Add(tavikFit, floorFit);
      actual.Add(tavikActual, floorActual);
      tavikOwn.Add(tavikFit, tavikActual);
      floorOwn.Add(floorFit, floorActual);
    }
    bench::PrintPairs("  fitted", fit, "ms");
    bench::PrintPairs("  actual size", actual, "ms");
    bench::PrintPairs("  Tavik, fitted / actual size", tavikOwn, "ms", "fitted", "actual");
    bench::PrintPairs("  floor, fitted / 1:1", floorOwn, "ms", "fitted", "1:1");
    std::fflush(stdout);
  }
  Form1->Image1->Picture()->SetGraphic(nullptr);
  SetCurrentDirectoryW(folder.c_str());
  SetCurrentDirectoryW(L"..");
  bench::RemoveTree(folder);
  return 0;
}
