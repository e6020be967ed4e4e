// Start-up as the user waits for it: from the process start to the main
// window shown and painted with all its controls, for Tavik.exe and for
// startup_floor.exe (a bare Win32 program with the same window and child
// controls), started one after the other in the same folder. A window
// counts as painted once it is visible and neither it nor any of its
// visible child windows has anything left to paint.
// With --parts, the steps of Tavik's own start-up in this process instead, in
// the same folder.
// A second argument names another Tavik.exe to start (a stripped copy, say).
// Run: wine startup_bench.exe [pairs [Tavik.exe] | --parts]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

std::wstring WindowsPath(const char* path) {
  std::wstring out;
  if (path[0] == '/') out = L"Z:";
  for (const char* p = path; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return out;
}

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

bool Painted(HWND wnd) {
  if (GetUpdateRect(wnd, nullptr, FALSE)) return false;
  bool clean = true;
  EnumChildWindows(
      wnd,
      [](HWND w, LPARAM lp) -> BOOL {
        if (IsWindowVisible(w) && GetUpdateRect(w, nullptr, FALSE)) {
          *reinterpret_cast<bool*>(lp) = false;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&clean));
  return clean;
}

// Milliseconds from CreateProcess to the painted main window; -1 on failure.
double StartOnce(const std::wstring& exe, const wchar_t* cls, const std::wstring& folder) {
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const auto start = Clock::now();
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) return -1;
  double ms = -1;
  while (Ms(start) < 30000) {
    HWND main = MainWindowOf(pi.dwProcessId, cls);
    if (main && Painted(main)) {
      ms = Ms(start);
      PostMessageW(main, WM_CLOSE, 0, 0);
      break;
    }
    Sleep(1);
  }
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
  start = Clock::now();
  while (!Painted(Form1->Handle()) && Ms(start) < 10000) bench::Pump();
  const double paint = Ms(start);
  std::printf(
      "application %.1f ms, kinds %.1f ms, Form1 %.1f ms, Form2 and Form3 %.1f ms, show %.1f ms, first paint %.1f ms\n",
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
  const int pairs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  const std::wstring tavik = argc > 2 ? std::wstring(argv[2]) : WindowsPath(TAVIK_EXE);
  const std::wstring floor = WindowsPath(FLOOR_EXE);
  bench::Pairs p;
  StartOnce(tavik, L"TavikForm", folder);  // the first start of each warms the caches
  StartOnce(floor, L"TavikFloor", folder);
  for (int i = 0; i < pairs; ++i) {
    const double t = StartOnce(tavik, L"TavikForm", folder);
    const double f = StartOnce(floor, L"TavikFloor", folder);
    if (t > 0 && f > 0) p.Add(t, f);
  }
  bench::PrintPairs("start to the painted main window", p, "ms");
  return 0;
}
