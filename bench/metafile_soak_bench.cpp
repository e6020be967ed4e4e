// Metafile soak: each kind of metafile loaded into the real display (Image1)
// and painted, thousands of times, with the process's GDI object count
// printed along the way; it should stay flat. For comparison, the same
// placeable bodies through the system's SetWinMetaFileBits.
// Run: wine metafile_soak_bench.exe [loads-per-file]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "gdi_count.h"
#include "test_files.h"
#include "ui/application.h"
#include "ui/handles.h"
#include "view/image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// 200 x 100 pixels of the screen, the left half filled.
Bytes Enhanced() {
  // The frame is in hundredths of a millimetre, so pixels are scaled by the screen's own size and
  // resolution: on a screen 508 mm and 1920 pixels wide, 200 pixels give 200 * 50800 / 1920,
  // rounded to 5292.
  ui::WindowDC screen(nullptr);
  const RECT frame{0, 0, MulDiv(200, GetDeviceCaps(screen.Get(), HORZSIZE) * 100, GetDeviceCaps(screen.Get(), HORZRES)),
                   MulDiv(100, GetDeviceCaps(screen.Get(), VERTSIZE) * 100, GetDeviceCaps(screen.Get(), VERTRES))};
  ui::UniqueEnhMetaFileDc recorder(CreateEnhMetaFileW(screen.Get(), nullptr, &frame, nullptr));
  ui::UniqueBrush brush(CreateSolidBrush(RGB(0, 0, 255)));
  const RECT left{0, 0, 100, 100};
  FillRect(recorder.Get(), &left, brush.Get());
  // Release gives up the DC because CloseEnhMetaFile destroys it; the guard must not delete it a
  // second time.
  ui::UniqueEnhMetaFile emf(CloseEnhMetaFile(recorder.Release()));
  // The first call, with no buffer, returns only the size; the second fills the bytes.
  Bytes b(GetEnhMetaFileBits(emf.Get(), 0, nullptr));
  GetEnhMetaFileBits(emf.Get(), static_cast<UINT>(b.size()), b.data());
  return b;
}

// The same picture as a Windows metafile body of 200 x 100 units.
Bytes Recorded() {
  HDC dc = CreateMetaFileW(nullptr);
  SetWindowExtEx(dc, 200, 100, nullptr);
  ui::UniqueBrush brush(CreateSolidBrush(RGB(0, 0, 255)));
  SelectObject(dc, brush.Get());
  SelectObject(dc, GetStockObject(NULL_PEN));
  // With the null pen GDI draws a rectangle one unit smaller each way, so 101 fills the same 100 x
  // 100 area as FillRect does in Enhanced.
  Rectangle(dc, 0, 0, 101, 101);
  ui::UniqueMetaFile wmf(CloseMetaFile(dc));
  Bytes b(GetMetaFileBitsEx(wmf.Get(), 0, nullptr));
  GetMetaFileBitsEx(wmf.Get(), static_cast<UINT>(b.size()), b.data());
  return b;
}

// What GetWinMetaFileBits makes of the enhanced one: the enhanced metafile
// rides along in comment records, as in files Windows programs save.
Bytes Converted(const Bytes& emfBytes) {
  ui::UniqueEnhMetaFile emf(SetEnhMetaFileBits(static_cast<UINT>(emfBytes.size()), emfBytes.data()));
  ui::WindowDC screen(nullptr);
  // Both calls need the same mapping mode and reference DC, or the size asked for may not fit the
  // bytes then written.
  Bytes b(GetWinMetaFileBits(emf.Get(), 0, nullptr, MM_ANISOTROPIC, screen.Get()));
  GetWinMetaFileBits(emf.Get(), static_cast<UINT>(b.size()), b.data(), MM_ANISOTROPIC, screen.Get());
  return b;
}

// Puts the 22-byte placeable header before a bare metafile body: ten little-endian words, then
// their XOR as checksum. The bounds are 200 x 100 at 96 units to the inch. These words give
// 0x57DD, stored as DD 57; a change to one of them changes the sum, a change to the body does not.
Bytes Placeable(const Bytes& body) {
  const std::uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 200, 100, 96, 0, 0};
  Bytes b;
  std::uint16_t sum = 0;
  for (std::uint16_t w : words) {
    b.push_back(static_cast<std::uint8_t>(w));
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    sum ^= w;
  }
  b.push_back(static_cast<std::uint8_t>(sum));
  b.push_back(static_cast<std::uint8_t>(sum >> 8));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::wstring Write(const std::wstring& path, const Bytes& bytes) {
  tavik_test::WriteBytes(path, bytes);
  return path;
}

struct Sample {
  const char* name;
  Bytes file;
};

void Soak(const Sample& s, const std::wstring& path, int loads) {
  HWND image = Form1->Image1->Handle();
  std::printf("%-42s", s.name);
  const unsigned long start = tavik_test::GdiObjectCount();
  std::printf(" %6lu", start);
  const auto began = Clock::now();
  // At least 1, since fewer than 4 loads would make the modulo below divide by zero. 2000 loads
  // print at 500, 1000, 1500 and 2000; 10 loads have a step of 2 and print five counts.
  const int step = std::max(1, loads / 4);
  for (int i = 1; i <= loads; ++i) {
    Form1->Image1->Picture()->LoadByExtension(path);
    InvalidateRect(image, nullptr, FALSE);
    // Paints at once, so that each load is also drawn before the next one replaces it.
    UpdateWindow(image);
    Pump();
    if (i % step == 0) std::printf(" %6lu", tavik_test::GdiObjectCount());
  }
  // Signed before subtracting, so a falling count prints as a negative number instead of wrapping.
  std::printf("   %+ld objects, %.3f ms a load\n", static_cast<long>(tavik_test::GdiObjectCount()) - static_cast<long>(start),
              Ms(began) / loads);
}

// The system's conversion of the same body, each result deleted at once.
void SystemConversion(const char* name, const Bytes& body, int loads) {
  // The extents are in hundredths of a millimetre and match the placeable header: 200 / 96 inch is
  // 5292, 100 / 96 inch is 2646.
  METAFILEPICT picture{MM_ANISOTROPIC, 5292, 2646, nullptr};
  const unsigned long start = tavik_test::GdiObjectCount();
  for (int i = 0; i < loads; ++i) {
    ui::UniqueEnhMetaFile emf(SetWinMetaFileBits(static_cast<UINT>(body.size()), body.data(), nullptr, &picture));
  }
  std::printf("%-42s %6lu -> %6lu   %+ld objects\n", name, start, tavik_test::GdiObjectCount(),
              static_cast<long>(tavik_test::GdiObjectCount()) - static_cast<long>(start));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // _wtoi gives 0 for text that is no number, which then runs as one load.
  const int loads = argc > 1 ? std::max(1, _wtoi(argv[1])) : 2000;
  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  // At least 400 ms of message handling, so that work still queued from startup is done before the
  // first count.
  for (int i = 0; i < 20; ++i) {
    Pump();
    Sleep(20);
  }

  const Bytes emf = Enhanced();
  const Bytes recorded = Recorded();
  const Bytes converted = Converted(emf);
  Bytes noTable = recorded;
  // Bytes 10 and 11 hold the header's object count. The body still creates its brush, so it uses
  // an object the header does not announce.
  noTable[10] = noTable[11] = 0;  // the header's object table: none
  const Sample samples[] = {
      {"enhanced", emf},
      {"placeable, recorded", Placeable(recorded)},
      {"placeable, converted from enhanced", Placeable(converted)},
      {"placeable, object table declared empty", Placeable(noTable)},
  };
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::printf("GDI objects of the process over %d loads and paints of each file through Image1\n", loads);
  std::printf("%-42s  start  then at each quarter\n", "");
  for (const Sample& s : samples) {
    // Every sample, the enhanced one too, is written under the same .wmf name and deleted before
    // the next.
    const std::wstring path = Write(std::wstring(temp) + L"tavik-soak.wmf", s.file);
    Soak(s, path, loads);
    DeleteFileW(path.c_str());
  }
  Form1->Image1->Picture()->SetGraphic(nullptr);
  std::printf("\nthe same bodies through SetWinMetaFileBits, %d times\n", loads);
  // The bare bodies go in here, because SetWinMetaFileBits expects no placeable header.
  SystemConversion("recorded", recorded, loads);
  SystemConversion("converted from enhanced", converted, loads);
  SystemConversion("object table declared empty", noTable, loads);
  return 0;
}
