// Printing a 24-megapixel JPEG from its file, as File > Print does: the
// picture loaded as the viewer loads it, decoded, drawn on the page of the
// system's default printer and the job handed to the spooler's queue; and
// the floor of the same work: the file read with one ReadFile, decoded by
// libjpeg at 1:1, halftoned down to the printed size in a DIB section and
// sent to the same queue. Both start from the file on disk. Each figure is
// paired, interleaved: the time to the job handed over (EndDoc returned),
// the time until the queue has written it out, and the size it wrote.
// The queue is the private spooler's (scripts/spooler.sh, see README): the
// time written out and the size need CUPS_SERVER, which names its folder.
// Run: wine print_bench.exe [pairs]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench_common.h"
#include "print/fit.h"
#include "print/print_graphic.h"
#include "ui/printer.h"
#include "view/jpeg_image.h"
#include "view/kinds.h"
#include "view/picture.h"

namespace {

using bench::Clock;
using bench::Ms;

struct Job {
  double handedMs = -1;   // to EndDoc returned
  double writtenMs = -1;  // to the queue's output file written, last change
  double mb = 0;
};

// The queue's output file: its size and last write, or nothing.
struct Stamp {
  ULONGLONG size = 0;
  FILETIME written{};
  bool operator==(const Stamp& o) const {
    return size == o.size && CompareFileTime(&written, &o.written) == 0;
  }
};

Stamp StampOf(const std::wstring& path) {
  Stamp s;
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa)) return s;
  s.size = (static_cast<ULONGLONG>(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
  s.written = fa.ftLastWriteTime;
  return s;
}

Job Print(const std::wstring& output, const std::function<void()>& print) {
  const Stamp before = StampOf(output);
  Job job;
  const auto start = Clock::now();
  print();
  job.handedMs = Ms(start);
  if (output.empty()) return job;
  // Written out once the file changed and then stayed the same for a second.
  Stamp last = before;
  double changed = -1;
  while (Ms(start) < 120000) {
    const Stamp now = StampOf(output);
    if (!(now == last)) {
      last = now;
      changed = Ms(start);
    } else if (changed >= 0 && Ms(start) - changed >= 1000) {
      break;
    }
    Sleep(5);
  }
  job.writtenMs = changed;
  job.mb = last.size / 1048576.0;
  return job;
}

// The floor: the file read, decoded at 1:1, reduced to the printed size,
// sent to the default printer's queue.
void FloorPrint(const std::wstring& printer, const std::wstring& file) {
  const bench::FloorPicture picture = bench::FloorDecode(bench::ReadBytes(file), {});
  HDC dc = CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr);
  DOCINFOW doc{};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = L"photo.jpg";
  StartDocW(dc, &doc);
  StartPage(dc);
  const print::TPrintRect fit =
      print::FitToPage(picture.width, picture.height, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
                       GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = fit.X;
  info.bmiHeader.biHeight = -fit.Y;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP small = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC target = CreateCompatibleDC(nullptr), source = CreateCompatibleDC(nullptr);
  HGDIOBJ oldTarget = SelectObject(target, small), oldSource = SelectObject(source, picture.dib);
  SetStretchBltMode(target, HALFTONE);
  SetBrushOrgEx(target, 0, 0, nullptr);
  StretchBlt(target, 0, 0, fit.X, fit.Y, source, 0, 0, picture.width, picture.height, SRCCOPY);
  GdiFlush();
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  StretchDIBits(dc, 0, 0, fit.X, fit.Y, 0, 0, fit.X, fit.Y, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  DeleteObject(small);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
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
  std::wstring output;
  if (const char* server = std::getenv("CUPS_SERVER")) {
    std::string dir = server;
    dir = dir.substr(0, dir.rfind('/'));
    output = bench::WindowsPath((dir + "/out.ps").c_str());
  }
  view::RegisterViewKinds();
  view::RegisterJPEGFormats();
  const std::wstring dir = bench::TempDir(L"tavik-print-bench");
  const std::wstring file = dir + L"\\photo.jpg";
  if (!bench::Exists(file)) bench::WriteBytes(file, bench::MakeJpeg(6000, 4000, 4242u));
  bench::Pairs handed, written, size;
  for (int i = -1; i < pairs; ++i) {  // the first pair warms up
    const Job t = Print(output, [&] {
      view::TPicture picture;
      picture.LoadByExtension(file);
      print::PrintPicture(ui::Printer(), picture);
    });
    const Job f = Print(output, [&] { FloorPrint(printer, file); });
    if (i < 0) continue;
    handed.Add(t.handedMs, f.handedMs);
    if (t.writtenMs > 0 && f.writtenMs > 0) {
      written.Add(t.writtenMs, f.writtenMs);
      size.Add(t.mb, f.mb);
    }
  }
  std::printf("6000 x 4000 JPEG from its file, printed on %ls:\n", printer.c_str());
  bench::PrintPairs("  file to the job handed to the queue", handed, "ms");
  if (output.empty()) {
    std::printf("  (CUPS_SERVER is not set: the queue's output is not watched)\n");
    return 0;
  }
  bench::PrintPairs("  file to the job written by the queue", written, "ms");
  bench::PrintPairs("  written", size, "MB");
  return 0;
}
