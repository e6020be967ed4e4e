// Start-up as the user waits for it: from the process start to the main
// window's pixels on the screen, all of them, for Tavik.exe and for
// startup_floor.exe (a bare Win32 program that makes and paints the same
// window), started one after the other in the same folder. What "all of
// them" is comes from each program's first start: its client area read
// back from the screen once it has stayed the same for a second. A later
// start counts as painted at the first read-back of the screen that shows
// that client area again.
// With --parts, the steps of Tavik's own start-up in this process instead, in
// the same folder. With --shots DIR, the settled client areas of both, as
// DIR\tavik.bmp and DIR\floor.bmp, to compare them by eye.
// A second argument names another Tavik.exe to start (a stripped copy, say).
// Run: wine startup_bench.exe [pairs [Tavik.exe] | --parts | --shots DIR]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/unit1.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "bench_common.h"
#include "browser/kinds.h"
#include "ui/application.h"
#include "view/jpeg_image.h"
#include "view/kinds.h"
#include "view/wic_image.h"

namespace {

using bench::Clock;
using bench::Ms;

struct Find {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

HWND MainWindowOf(DWORD pid, const wchar_t* cls) {
  Find f{pid, cls, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* q = reinterpret_cast<Find*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t name[64] = {};
        GetClassNameW(w, name, 64);
        if (owner != q->pid || !IsWindowVisible(w) || std::wstring(name) != q->cls) return TRUE;
        q->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// A window's client area as the screen shows it.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Shot& o) const {
    return width == o.width && height == o.height && pixels == o.pixels;
  }
};

Shot ReadBack(HWND wnd) {
  Shot shot;
  RECT r;
  if (!GetClientRect(wnd, &r)) return shot;
  POINT origin{0, 0};
  ClientToScreen(wnd, &origin);
  shot.width = r.right;
  shot.height = r.bottom;
  if (shot.width <= 0 || shot.height <= 0) return shot;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = shot.width;
  info.bmiHeader.biHeight = -shot.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  shot.pixels.assign(p, p + static_cast<size_t>(shot.width) * shot.height);
  for (auto& px : shot.pixels) px &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(dib);
  ReleaseDC(nullptr, screen);
  return shot;
}

void WriteBmp(const std::wstring& path, const Shot& s) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = s.width;
  info.biHeight = -s.height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  const size_t bytes = s.pixels.size() * 4;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = static_cast<DWORD>(file.bfOffBits + bytes);
  std::vector<std::uint8_t> out(file.bfSize);
  std::memcpy(out.data(), &file, sizeof(file));
  std::memcpy(out.data() + sizeof(file), &info, sizeof(info));
  std::memcpy(out.data() + file.bfOffBits, s.pixels.data(), bytes);
  bench::WriteBytes(path, out);
}

// Milliseconds from CreateProcess to the main window's client area on the
// screen as `painted` shows it; -1 on failure. Without `painted` (an empty
// shot), waits until the client area stays the same for a second and keeps
// that in `painted`.
double StartOnce(const std::wstring& exe, const wchar_t* cls, const std::wstring& folder, Shot& painted) {
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const auto start = Clock::now();
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) return -1;
  double ms = -1;
  const bool learn = painted.pixels.empty();
  Shot last;
  auto since = Clock::now();
  HWND main = nullptr;
  while (Ms(start) < 30000) {
    if (!main) main = MainWindowOf(pi.dwProcessId, cls);
    if (main) {
      Shot now = ReadBack(main);
      if (!learn && now == painted) {
        ms = Ms(start);
        break;
      }
      if (learn) {
        if (!(now == last)) {
          last = std::move(now);
          since = Clock::now();
        } else if (Ms(since) >= 1000) {
          painted = std::move(last);
          ms = Ms(start);
          break;
        }
      }
    }
    Sleep(1);
  }
  if (main) PostMessageW(main, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ms;
}

// The steps of the start-up in this process, each timed once.
int Parts() {
  auto start = Clock::now();
  ui::TApplication app;
  const double application = Ms(start);
  // As CreateTavikForms does, step by step.
  start = Clock::now();
  view::RegisterViewKinds();
  browser::RegisterBrowserKinds();
  view::RegisterJPEGFormats();
  view::RegisterWICFormats();
  app.SetTitle(L"Tavik");
  const double kinds = Ms(start);
  start = Clock::now();
  app.CreateForm(Form1);
  const double main = Ms(start);
  start = Clock::now();
  app.CreateForm(Form2);
  app.CreateForm(Form3);
  const double hidden = Ms(start);
  start = Clock::now();
  Form1->ShowState(SW_SHOWNORMAL);
  const double show = Ms(start);
  // The first paint: until the screen shows the same client area twice, 50 ms apart.
  start = Clock::now();
  Shot last;
  double paint = -1;
  while (Ms(start) < 10000) {
    bench::Settle(50);
    Shot now = ReadBack(Form1->Handle());
    if (now == last) {
      paint = Ms(start) - 50;
      break;
    }
    last = std::move(now);
  }
  std::printf("application %.1f ms, kinds %.1f ms, Form1 %.1f ms, Form2 and Form3 %.1f ms, show %.1f ms, "
              "first paint on screen %.1f ms (to 50 ms)\n",
              application, kinds, main, hidden, show, paint);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The folder both start in (the steps too): a few pictures for the file list.
  const std::wstring folder = bench::TempDir(L"tavik-startup-bench");
  for (int i = 0; i < 30; ++i) bench::WriteBytes(folder + L"\\picture" + std::to_wstring(i) + L".jpg", std::vector<std::uint8_t>{});
  if (argc > 1 && std::wstring(argv[1]) == L"--parts") {
    SetCurrentDirectoryW(folder.c_str());
    return Parts();
  }
  const bool shots = argc > 2 && std::wstring(argv[1]) == L"--shots";
  const int pairs = argc > 1 && !shots ? std::max(1, _wtoi(argv[1])) : 7;
  const std::wstring tavik = argc > 2 && !shots ? std::wstring(argv[2]) : bench::WindowsPath(TAVIK_EXE);
  const std::wstring floor = bench::WindowsPath(FLOOR_EXE);
  // The first start of each warms the caches and shows what painted is.
  Shot tavikPainted, floorPainted;
  if (StartOnce(tavik, L"TavikForm", folder, tavikPainted) < 0 ||
      StartOnce(floor, L"TavikFloor", folder, floorPainted) < 0) {
    std::printf("a window never settled: nothing measured\n");
    return 0;
  }
  if (shots) {
    WriteBmp(std::wstring(argv[2]) + L"\\tavik.bmp", tavikPainted);
    WriteBmp(std::wstring(argv[2]) + L"\\floor.bmp", floorPainted);
    return 0;
  }
  bench::Pairs p;
  int failed = 0;
  for (int i = 0; i < pairs; ++i) {
    const double t = StartOnce(tavik, L"TavikForm", folder, tavikPainted);
    const double f = StartOnce(floor, L"TavikFloor", folder, floorPainted);
    if (t > 0 && f > 0) p.Add(t, f);
    else ++failed;
  }
  bench::PrintPairs("start to the main window on screen", p, "ms");
  if (failed) std::printf("  (%d pairs where a window never showed its settled pixels)\n", failed);
  return 0;
}
