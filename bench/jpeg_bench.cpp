// JPEG display cost: for a 6000 x 4000 baseline and progressive file, the
// time from LoadPicture to the end of the first paint at each setting,
// beside libjpeg's own decode of the same file with the same parameters
// in this process (the floor). Also the memory held while a 24-megapixel
// picture is shown at 1:1, and how soon pictures too large to hold are
// refused. Run: wine jpeg_bench.exe [--all]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/startup.h"
#include "app/unit1.h"
#include "bench_common.h"
#include "load_picture.h"
#include "ui/application.h"
#include "view/image.h"
#include "view/jpeg_image.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

std::vector<unsigned char> MakeJpeg(int w, int h, bool progressive) { return bench::MakeJpeg(w, h, 12345u, progressive); }

struct Setting {
  const char* name;
  int scale, pixelFormat, grey, performance;
};

// libjpeg alone: the same parameters, rows into one buffer, no progress.
double FloorMs(const std::vector<unsigned char>& file, const Setting& s) {
  const auto start = Clock::now();
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), file.size());
  bench::PrepareFloorDecode(c, {s.scale, s.pixelFormat, s.grey != 0, s.performance});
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

// Committed memory of the process, and its peak.
double CommittedMB(bool peak = false) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return (peak ? pmc.PeakPagefileUsage : pmc.PagefileUsage) / 1048576.0;
}

// A small file whose frame header claims another size.
std::vector<unsigned char> Claiming(bool progressive, int w, int h) {
  std::vector<unsigned char> file = MakeJpeg(64, 48, progressive);
  for (std::size_t i = 0; i + 8 < file.size(); ++i) {
    if (file[i] != 0xFF || (file[i + 1] != 0xC0 && file[i + 1] != 0xC2)) continue;
    file[i + 5] = static_cast<unsigned char>(h >> 8);
    file[i + 6] = static_cast<unsigned char>(h);
    file[i + 7] = static_cast<unsigned char>(w >> 8);
    file[i + 8] = static_cast<unsigned char>(w);
    break;
  }
  return file;
}

// Pictures too large to hold: how soon the draw gives up, and whether the
// process's peak commit moved on the way.
void EnormousClaims(const std::wstring& temp) {
  struct Claim {
    const char* name;
    bool progressive;
    int w, h;
    view::TJPEGScale scale;
    view::TJPEGPixelFormat pixelFormat;
  };
  const Claim claims[] = {
      {"progressive 64250x64250, 1:1 24-bit", true, 64250, 64250, view::jsFullSize, view::jf24Bit},
      {"progressive 64250x64250, 1:8 8-bit", true, 64250, 64250, view::jsEighth, view::jf8Bit},
      {"baseline 22500x33300, 1:1 24-bit", false, 22500, 33300, view::jsFullSize, view::jf24Bit},
      {"baseline 22500x33300, 1:1 8-bit", false, 22500, 33300, view::jsFullSize, view::jf8Bit},
  };
  std::printf("enormous claims\n  %-38s %10s %14s  %s\n", "file and setting", "refused ms", "peak commit +MB",
              "error");
  for (const Claim& c : claims) {
    const std::vector<unsigned char> file = Claiming(c.progressive, c.w, c.h);
    const std::wstring path = temp + L"bench-claim.jpg";
    bench::WriteBytes(path, file);
    view::TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    view::TJPEGDecodeSettings settings;
    settings.scale = c.scale;
    settings.pixelFormat = c.pixelFormat;
    jpeg.SetDecodeSettings(settings);
    const double peakBefore = CommittedMB(true);
    const auto start = Clock::now();
    std::string error = "none";
    try {
      jpeg.DIBNeeded();
    } catch (const ui::Exception& e) {
      error = std::string(e.ClassName(), e.ClassName() + std::wcslen(e.ClassName()));
    }
    std::printf("  %-38s %10.1f %14.1f  %s\n", c.name, Ms(start), CommittedMB(true) - peakBefore, error.c_str());
    DeleteFileW(path.c_str());
  }
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool all = argc > 1 && std::wcscmp(argv[1], L"--all") == 0;
  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  Pump();

  std::vector<Setting> settings;
  const char* scaleNames[] = {"1:1", "1:2", "1:4", "1:8"};
  for (int scale = 0; scale < 4; ++scale)
    for (int pf = 0; pf < 2; ++pf)
      for (int grey = 0; grey < 2; ++grey)
        for (int perf = 0; perf < 2; ++perf) {
          if (!all && scale != 0 && (pf || grey)) continue;
          settings.push_back({scaleNames[scale], scale, pf, grey, perf});
        }

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  EnormousClaims(temp);
  for (bool progressive : {false, true}) {
    const std::vector<unsigned char> file = MakeJpeg(6000, 4000, progressive);
    const std::wstring path = std::wstring(temp) + (progressive ? L"bench-progressive.jpg" : L"bench-baseline.jpg");
    bench::WriteBytes(path, file);
    std::printf("%s 6000x4000, %.1f MB\n", progressive ? "progressive" : "baseline", file.size() / 1048576.0);
    std::printf("  %-5s %-6s %-5s %-8s %10s %10s %10s %7s %10s\n", "scale", "depth", "grey", "perf", "shown ms", "of it load",
                "floor ms", "ratio", "decode ms");
    for (const Setting& s : settings) {
      Form1->Scale->SetItemIndex(s.scale);
      Form1->PixelFormat->SetItemIndex(s.pixelFormat);
      Form1->ColorSpace->SetItemIndex(s.grey);
      Form1->Performance->SetItemIndex(s.performance);
      // The best of three runs each: the machine is shared and noisy.
      double floorMs = 1e9, shownMs = 1e9, loadMs = 1e9, decodeMs = 1e9;
      for (int run = 0; run < 3; ++run) {
        floorMs = std::min(floorMs, FloorMs(file, s));
        {
          // The graphic's own decode at the boxes' settings, without the
          // window around it.
          view::TJPEGImage jpeg;
          jpeg.LoadFromFile(path);
          jpeg.SetDecodeSettings(Form1->JPEGBoxSettings());
          const auto start = Clock::now();
          jpeg.DIBNeeded();
          decodeMs = std::min(decodeMs, Ms(start));
        }
        Form1->Image1->Picture()->SetGraphic(nullptr);  // the old picture's release is not this one's cost
        Pump();
        const auto start = Clock::now();
        LoadPictureAccess::Load(*Form1, path);
        loadMs = std::min(loadMs, Ms(start));
        UpdateWindow(Form1->Image1->Handle());
        shownMs = std::min(shownMs, Ms(start));
        Pump();
      }
      std::printf("  %-5s %-6s %-5s %-8s %10.0f %10.0f %10.0f %7.3f %10.0f\n", s.name, s.pixelFormat ? "8" : "24",
                  s.grey ? "grey" : "rgb", s.performance ? "speed" : "quality", shownMs, loadMs, floorMs,
                  shownMs / floorMs, decodeMs);
      std::fflush(stdout);
      Pump();
    }
    // Memory while the picture is shown at 1:1, 24-bit.
    Form1->Scale->SetItemIndex(0);
    Form1->PixelFormat->SetItemIndex(0);
    Form1->ColorSpace->SetItemIndex(0);
    Form1->Performance->SetItemIndex(0);
    Form1->Image1->Picture()->SetGraphic(nullptr);
    Pump();
    const double before = CommittedMB();
    LoadPictureAccess::Load(*Form1, path);
    UpdateWindow(Form1->Image1->Handle());
    Pump();
    const double after = CommittedMB();
    const double bitmapMB = 6000.0 * 3 * 4000 / 1048576.0, fileMB = file.size() / 1048576.0;
    std::printf("  memory held while shown: %.1f MB (file %.1f + bitmap %.1f + 16 = limit %.1f)\n", after - before,
                fileMB, bitmapMB, fileMB + bitmapMB + 16);
    Form1->Image1->Picture()->SetGraphic(nullptr);
    DeleteFileW(path.c_str());
  }
  return 0;
}
