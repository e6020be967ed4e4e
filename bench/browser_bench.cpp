// Folder browser cost. Listing folders of 100, 1,000, 10,000 and 50,000
// picture files in the real file list, to the list painted, beside a floor
// doing the least the same result needs in the same run: one bare
// FindFirstFile / FindNextFile pass over the folder, the names sorted by
// sort keys, and a bare owner-drawn list of the same size and font given
// the count and painted; and a second floor whose list holds a copy of
// each name, as the file list does. The file list has the program's own
// mask. And walking 200 small pictures with the Down arrow, each picture
// loaded and painted.
// Run: wine browser_bench.exe [largest]
// The folders are kept in %TEMP%\tavik-browser-bench for the next run; they
// are made from the Unix side when Wine tells where that is (Wine makes
// files ever slower as a folder grows).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "bench_common.h"
#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "fixtures/bmp.h"
#include "ui/application.h"
#include "view/image.h"

namespace {

using bench::Clock;
using bench::Ms;

void Write(const std::wstring& path, const std::string& bytes) { bench::WriteBytes(path, bytes); }

std::vector<std::uint8_t> SmallBmp(int side, unsigned char grey) {
  return fixtures::SolidBmp24(side, side, RGB(grey, grey, grey), {false, true});
}

using bench::RemoveTree;

// Every entry of the folder, "." and ".." too: whether a folder made before
// is whole.
size_t EntriesOf(const std::wstring& dir) {
  size_t count = 0;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do ++count;
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return count;
}

// The Unix path of a Windows one, when Wine offers it.
std::string UnixPath(const std::wstring& path) {
  using Fn = char* (*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!fn) return {};
  char* unix = fn(path.c_str());
  if (!unix) return {};
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

// Names in no order, so sorting does real work.
std::wstring ListingName(int i) {
  const unsigned key = (static_cast<unsigned>(i) * 2654435761u) % 1000003u;
  return L"p" + std::to_wstring(key) + L"_" + std::to_wstring(i) + L".jpg";
}

void MakeListingFolder(const std::wstring& dir, int count) {
  if (EntriesOf(dir) == static_cast<size_t>(count) + 2) return;
  std::printf("making a folder of %d files...\n", count);
  std::fflush(stdout);
  RemoveTree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
  const std::string unix = UnixPath(dir), unixParent = UnixPath(parent);
  if (!unix.empty() && !unixParent.empty()) {
    const std::wstring done = parent + L"\\done.mark";
    DeleteFileW(done.c_str());
    Write(parent + L"\\make.sh", "cd '" + unix + "' && awk 'BEGIN{for(i=0;i<" + std::to_string(count) +
                                     ";i++) printf \"p%d_%d.jpg\\n\", (i*2654435761)%1000003, i}' | xargs touch\n"
                                     "touch '" + unixParent + "/done.mark'\n");
    std::string cmd = "/bin/sh " + unixParent + "/make.sh";
    std::wstring wide(cmd.begin(), cmd.end());
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      if (pi.hThread) CloseHandle(pi.hThread);
      if (pi.hProcess) CloseHandle(pi.hProcess);
      for (int k = 0; k < 6000 && GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++k) Sleep(20);
      if (EntriesOf(dir) == static_cast<size_t>(count) + 2) return;
    }
  }
  for (int i = 0; i < count; ++i) Write(dir + L"\\" + ListingName(i), "");
}

// The floor's list: owner-drawn without strings, as the file list is, in
// a bare window of its own.
std::vector<std::wstring>* floorNames = nullptr;
HFONT floorFont = nullptr;

LRESULT CALLBACK FloorProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 13;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(dis->itemState & ODS_SELECTED ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (floorNames && dis->itemID < floorNames->size()) {
      const std::wstring& name = (*floorNames)[dis->itemID];
      HGDIOBJ old = SelectObject(dis->hDC, floorFont);
      SetBkMode(dis->hDC, TRANSPARENT);
      ExtTextOutW(dis->hDC, dis->rcItem.left + 2, dis->rcItem.top, ETO_CLIPPED, &dis->rcItem, name.c_str(),
                  static_cast<UINT>(name.size()), nullptr);
      SelectObject(dis->hDC, old);
    }
    return TRUE;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

// With names, the list holds a copy of each, as the file list does for
// screen readers; without, it is given the count alone.
HWND MakeFloorList(bool names, int x) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = FloorProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavikListFloor";
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"floor", WS_POPUP | WS_VISIBLE | WS_BORDER, x, 100, 160, 280,
                               nullptr, nullptr, wc.hInstance, nullptr);
  if (!floorFont) floorFont = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"MS Sans Serif");
  const DWORD kind = names ? LBS_HASSTRINGS : LBS_NODATA;
  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | kind, 1, 1,
                              143, 259, frame, reinterpret_cast<HMENU>(1), wc.hInstance, nullptr);
  return list;
}

double FloorListing(HWND list, const std::wstring& dir, std::vector<std::wstring>& names) {
  const auto start = Clock::now();
  names.clear();
  SetCurrentDirectoryW(dir.c_str());
  // The folders hold only pictures: every file found is listed.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do
      if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        names.emplace_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  // Sorted by the system's sort keys, made once per name.
  std::vector<std::pair<std::string, size_t>> keys(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const int len = static_cast<int>(names[i].size());
    const int bytes = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, names[i].c_str(), len,
                                   nullptr, 0);
    keys[i].first.resize(static_cast<size_t>(std::max(bytes, 0)));
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, names[i].c_str(), len,
                 reinterpret_cast<LPWSTR>(keys[i].first.data()), bytes);
    keys[i].second = i;
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::wstring> sorted;
  sorted.reserve(names.size());
  for (auto& k : keys) sorted.push_back(std::move(names[k.second]));
  names = std::move(sorted);
  if (GetWindowLongW(list, GWL_STYLE) & LBS_NODATA) {
    // A list without strings takes the new count in one step.
    SendMessageW(list, LB_SETCOUNT, names.size(), 0);
  } else {
    // Each name copied in, with redrawing off and the storage made once.
    size_t chars = 0;
    for (const std::wstring& n : names) chars += n.size() + 1;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SendMessageW(list, LB_INITSTORAGE, names.size(), static_cast<LPARAM>(chars * sizeof(wchar_t)));
    for (const std::wstring& n : names) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  }
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  GdiFlush();
  return Ms(start);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int largest = argc > 1 ? _wtoi(argv[1]) : 50000;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"tavik-browser-bench";
  const std::wstring walk = root + L"\\walk";
  RemoveTree(walk);
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW(walk.c_str(), nullptr);
  std::vector<int> sizes;
  for (int n : {100, 1000, 10000, 50000})
    if (n <= largest) sizes.push_back(n);
  for (int n : sizes) MakeListingFolder(root + L"\\l" + std::to_wstring(n), n);
  for (int i = 0; i < 200; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"\\w%03d.bmp", i);
    bench::WriteBytes(walk + name, SmallBmp(32, static_cast<unsigned char>(i)));
  }

  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  bench::Settle(300);
  browser::TFileListBox& list = *Form1->FileListBox1;
  HWND floorList = MakeFloorList(false, 700);
  HWND namesList = MakeFloorList(true, 880);
  std::vector<std::wstring> names;
  floorNames = &names;
  bench::Pump();

  std::printf("listing a folder of picture files, to the list painted:\n");
  for (int n : sizes) {
    const std::wstring dir = root + L"\\l" + std::to_wstring(n);
    Form1->DirectoryListBox1->SetDirectory(dir);
    bench::Pump();
    FloorListing(floorList, dir, names);
    FloorListing(namesList, dir, names);
    bench::Pump();
    bench::Pairs p, q;
    for (int run = 0; run < 7; ++run) {
      const auto start = Clock::now();
      list.ReadFileNames();
      UpdateWindow(list.Handle());
      GdiFlush();
      const double t = Ms(start);
      bench::Pump();
      const double f = FloorListing(floorList, dir, names);
      bench::Pump();
      const double g = FloorListing(namesList, dir, names);
      bench::Pump();
      p.Add(t, f);
      q.Add(t, g);
    }
    char label[64];
    std::snprintf(label, sizeof label, "  %d files (%d listed)", n, list.Count());
    bench::PrintPairs(label, p, "ms");
    std::snprintf(label, sizeof label, "  the same, floor holding the names");
    bench::PrintPairs(label, q, "ms");
  }

  Form1->DirectoryListBox1->SetDirectory(walk);
  bench::Pump();
  list.SetFocus();
  list.SetItemIndex(0);
  HWND image = Form1->Image1->Handle();
  int loaded = 0;
  const auto t = Clock::now();
  for (int i = 1; i < list.Count(); ++i) {
    SendMessageW(list.Handle(), WM_KEYDOWN, VK_DOWN, 1);
    UpdateWindow(image);
    bench::Pump();
    loaded += Form1->Image1->Picture()->Graphic() != nullptr;
  }
  const double ms = Ms(t);
  std::printf("walking %d small pictures with Down: %.1f ms, %.0f pictures per second\n", loaded, ms,
              loaded * 1000.0 / ms);

  SetCurrentDirectoryW(temp);
  RemoveTree(walk);
  return 0;
}
