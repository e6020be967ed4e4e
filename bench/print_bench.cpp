// Printing a 24-megapixel JPEG that is on show (already decoded): the time
// from the start of the job to the job spooled, and the size of what is
// spooled, for Tavik's drawing of the graphic on the page beside the floor
// that first reduces the bitmap to the printed size (HALFTONE stretch into
// a DIB of that size) and sends that. Both print to a file on the system's
// default printer, in pairs. Run: wine print_bench.exe [pairs]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "print/fit.h"
#include "print/print_graphic.h"
#include "ui/printer.h"
#include "ui/streams.h"
#include "view/jpeg_image.h"

namespace {

using bench::Clock;
using bench::Ms;

struct Job {
  double ms = 0;
  double mb = 0;
};

template <class Draw>
Job PrintToFile(const std::wstring& printer, const std::wstring& out, Draw draw) {
  DeleteFileW(out.c_str());
  const auto start = Clock::now();
  HDC dc = CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr);
  DOCINFOW doc{};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = L"";
  doc.lpszOutput = out.c_str();
  StartDocW(dc, &doc);
  StartPage(dc);
  draw(dc);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  Job job;
  job.ms = Ms(start);
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  if (GetFileAttributesExW(out.c_str(), GetFileExInfoStandard, &fa))
    job.mb = (static_cast<double>(fa.nFileSizeHigh) * 4294967296.0 + fa.nFileSizeLow) / 1048576.0;
  return job;
}

RECT Fitted(HDC dc, const view::TJPEGImage& jpeg) {
  const print::TPrintRect fit =
      print::FitToPage(jpeg.Width(), jpeg.Height(), GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
                       GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
  return {0, 0, fit.X, fit.Y};
}

// The reduced variant: the decoded bitmap halftoned down to the printed size first.
void DrawReduced(HDC dc, const view::TJPEGImage& jpeg, const RECT& r) {
  const view::TJPEGBitmap* bitmap = jpeg.DecodedBitmap();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = r.right;
  info.bmiHeader.biHeight = -r.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP small = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC target = CreateCompatibleDC(nullptr), source = CreateCompatibleDC(nullptr);
  HGDIOBJ oldTarget = SelectObject(target, small), oldSource = SelectObject(source, bitmap->Handle());
  SetStretchBltMode(target, HALFTONE);
  SetBrushOrgEx(target, 0, 0, nullptr);
  StretchBlt(target, 0, 0, r.right, r.bottom, source, 0, 0, bitmap->Width(), bitmap->Height(), SRCCOPY);
  GdiFlush();
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  StretchDIBits(dc, 0, 0, r.right, r.bottom, 0, 0, r.right, r.bottom, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  DeleteObject(small);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int pairs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
  std::wstring printer;
  try {
    printer = ui::DefaultPrinterName();
  } catch (...) {
    std::printf("no default printer: nothing measured (run beside a spooler, see README)\n");
    return 0;
  }
  const std::wstring dir = bench::TempDir(L"tavik-print-bench");
  const std::wstring file = dir + L"\\photo.jpg";
  if (!bench::Exists(file)) bench::WriteBytes(file, bench::MakeJpeg(6000, 4000, 4242u));
  view::TJPEGImage jpeg;
  jpeg.LoadFromFile(file);
  jpeg.DIBNeeded();
  const std::wstring out = dir + L"\\job.ps";
  bench::Pairs time, size;
  RECT printed{};
  for (int i = 0; i < pairs; ++i) {
    const Job t = PrintToFile(printer, out, [&](HDC dc) {
      printed = Fitted(dc, jpeg);
      print::DrawGraphic(dc, jpeg, printed);
    });
    const Job f = PrintToFile(printer, out, [&](HDC dc) { DrawReduced(dc, jpeg, Fitted(dc, jpeg)); });
    time.Add(t.ms, f.ms);
    size.Add(t.mb, f.mb);
  }
  std::printf("6000 x 4000 JPEG on %ls, printed as %ld x %ld device pixels:\n", printer.c_str(), printed.right,
              printed.bottom);
  bench::PrintPairs("  start of the job to spooled", time, "ms");
  bench::PrintPairs("  spooled", size, "MB");
  DeleteFileW(out.c_str());
  return 0;
}
