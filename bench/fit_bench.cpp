// Fit to the window against actual size for a 24-megapixel JPEG: the time
// from the Down key in the file list to the end of the paint that shows
// the next picture, in the default window and maximised. Fitting decodes
// at libjpeg's reduced scale; actual size decodes every pixel. Beside them,
// libjpeg's own decode of the file at 1:1 and at the reduction fitting used.
// Run: wine fit_bench.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "application.h"
#include "browser.h"
#include "image.h"
#include "jpeg_image.h"
#include "startup.h"
#include "unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

std::vector<unsigned char> MakeJpeg(int w, int h, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
  unsigned seed = 12345;
  while (c.next_scanline < c.image_height) {
    const int y = c.next_scanline;
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = (seed >> 16) & 31;
      row[3 * x] = static_cast<JSAMPLE>((x * 255 / w + noise) & 255);
      row[3 * x + 1] = static_cast<JSAMPLE>((y * 255 / h + noise) & 255);
      row[3 * x + 2] = static_cast<JSAMPLE>(((x ^ y) + noise) & 255);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<unsigned char> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  free(out);
  return bytes;
}

// libjpeg alone at the reduction, 24-bit, the quality setting: the floor.
double FloorMs(const std::vector<unsigned char>& file, int reduction) {
  const auto start = Clock::now();
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), file.size());
  jpeg_read_header(&c, TRUE);
  c.scale_num = 1;
  c.scale_denom = static_cast<unsigned>(reduction);
  c.do_block_smoothing = TRUE;
  c.dct_method = JDCT_FLOAT;
  c.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&c);
  const size_t stride = ((static_cast<size_t>(c.output_width) * c.output_components + 3) / 4) * 4;
  std::vector<unsigned char> pixels(stride * c.output_height);
  std::vector<JSAMPROW> rows(c.output_height);
  for (JDIMENSION y = 0; y < c.output_height; ++y) rows[y] = &pixels[stride * y];
  while (c.output_scanline < c.output_height)
    jpeg_read_scanlines(&c, &rows[c.output_scanline], c.output_height - c.output_scanline);
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return Ms(start);
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void WriteFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

// Down or Up in the file list loads the other file; the paint follows at once.
double KeyToPixelsMs(bool down) {
  HWND list = Form1->FileListBox1->Handle();
  const auto start = Clock::now();
  SendMessageW(list, WM_KEYDOWN, down ? VK_DOWN : VK_UP, 0);
  UpdateWindow(Form1->ScrollBox1->Handle());
  UpdateWindow(Form1->Image1->Handle());
  return Ms(start);
}

double BestOf(int runs, bool& down) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    best = std::min(best, KeyToPixelsMs(down));
    down = !down;
    Pump();
  }
  return best;
}

}  // namespace

int wmain() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavik-fit-bench";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::vector<unsigned char> file = MakeJpeg(6000, 4000, false);
  WriteFileBytes(folder + L"\\a.jpg", file);
  WriteFileBytes(folder + L"\\b.jpg", file);

  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  Pump();
  Form1->OpenPath(folder + L"\\a.jpg");
  Pump();
  std::printf("baseline 6000x4000 JPEG, %.1f MB; best of 5, key to pixels\n", file.size() / 1048576.0);
  std::printf("  %-10s %10s %10s %8s %7s %9s %13s\n", "window", "area", "actual ms", "fit ms", "ratio", "reduction",
              "libjpeg 1:1/1:d");
  bool down = true;
  for (bool maximised : {false, true}) {
    ShowWindow(Form1->Handle(), maximised ? SW_MAXIMIZE : SW_RESTORE);
    Pump();
    Form1->ActualSize1Click(Form1);
    Pump();
    const double actualMs = BestOf(5, down);
    Form1->FitToWindow1Click(Form1);
    Pump();
    const double fitMs = BestOf(5, down);
    const SIZE area = Form1->ScrollBox1->FullClientSize();
    auto* jpeg = dynamic_cast<view::TJPEGImage*>(Form1->Image1->Picture()->Graphic());
    const int reduction = jpeg ? 1 << static_cast<int>(jpeg->Scale()) : 0;
    char areaText[32];
    std::snprintf(areaText, sizeof areaText, "%ldx%ld", area.cx, area.cy);
    double floorFull = 1e9, floorReduced = 1e9;
    for (int i = 0; i < 3; ++i) {
      floorFull = std::min(floorFull, FloorMs(file, 1));
      floorReduced = std::min(floorReduced, FloorMs(file, reduction));
    }
    std::printf("  %-10s %10s %10.0f %8.0f %7.3f %9s %6.0f/%.0f\n", maximised ? "maximised" : "default", areaText,
                actualMs, fitMs, fitMs / actualMs, ("1:" + std::to_string(reduction)).c_str(), floorFull, floorReduced);
    std::fflush(stdout);
  }
  Form1->Image1->Picture()->SetGraphic(nullptr);
  SetCurrentDirectoryW(temp);
  DeleteFileW((folder + L"\\a.jpg").c_str());
  DeleteFileW((folder + L"\\b.jpg").c_str());
  RemoveDirectoryW(folder.c_str());
  return 0;
}
