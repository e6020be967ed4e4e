// Folder browser cost. Listing a folder of 20,000 picture files and
// 20,000 others in the real file list, beside bare FindFirstFile /
// FindNextFile loops over the same folder in this process (the floor);
// and walking 200 small pictures with the Down arrow, each picture loaded
// and painted. Run: wine browser_bench.exe [files]
// The big folder is kept in %TEMP%\tavik-browser-bench for the next run:
// Wine makes files ever slower as a folder grows, so the first run takes
// minutes, or make the same names from the host.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "application.h"
#include "browser.h"
#include "image.h"
#include "startup.h"
#include "unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

const wchar_t* const kMask = L"*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";

void Write(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

std::string SmallBmp(int side, unsigned char grey) {
  const int stride = (side * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = side;
  ih.biHeight = side;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biSizeImage = static_cast<DWORD>(stride * side);
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  std::string out(reinterpret_cast<const char*>(&fh), sizeof(fh));
  out.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
  out.append(ih.biSizeImage, static_cast<char>(grey));
  return out;
}

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(dir + L"\\" + name);
      else DeleteFileW((dir + L"\\" + name).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

// The floor: every pattern of the mask searched, names copied, nothing more.
size_t BareLoop(const std::wstring& dir, bool everyPattern) {
  std::vector<std::wstring> names;
  std::vector<std::wstring> patterns;
  if (everyPattern) patterns = {L"*.jpg", L"*.jpeg", L"*.bmp", L"*.ico", L"*.emf", L"*.wmf"};
  else patterns = {L"*.*"};
  for (const auto& p : patterns) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\" + p).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do names.emplace_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  return names.size();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
  const int files = argc > 1 ? _wtoi(argv[1]) : 20000;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"tavik-browser-bench";
  const std::wstring big = root + L"\\big", walk = root + L"\\walk";
  RemoveTree(walk);
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW(big.c_str(), nullptr);
  CreateDirectoryW(walk.c_str(), nullptr);

  const bool made = BareLoop(big, false) == static_cast<size_t>(2 * files + 2);
  if (!made) std::printf("making %d picture files and %d others...\n", files, files);
  for (int i = 0; i < files && !made; ++i) {
    // Names in no order, so sorting does real work.
    const unsigned key = (static_cast<unsigned>(i) * 2654435761u) % 1000003u;
    Write(big + L"\\p" + std::to_wstring(key) + L"_" + std::to_wstring(i) + L".jpg", "");
    Write(big + L"\\o" + std::to_wstring(key) + L"_" + std::to_wstring(i) + L".txt", "");
  }
  for (int i = 0; i < 200; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"\\w%03d.bmp", i);
    Write(walk + name, SmallBmp(32, static_cast<unsigned char>(i)));
  }

  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  Pump();
  view::TFileListBox& list = *Form1->FileListBox1;
  list.SetMask(kMask);
  Form1->DirectoryListBox1->SetDirectory(big);
  Pump();

  std::vector<double> listing, floorMask, floorAll;
  size_t found = 0;
  for (int run = 0; run < 5; ++run) {
    auto t = Clock::now();
    list.ReadFileNames();
    listing.push_back(Ms(t));
    t = Clock::now();
    found = BareLoop(big, true);
    floorMask.push_back(Ms(t));
    t = Clock::now();
    BareLoop(big, false);
    floorAll.push_back(Ms(t));
  }
  std::printf("listing %d entries (of %zu found by the bare loop):\n", list.Count(), found);
  std::printf("  file list ReadFileNames        %8.1f ms (median of 5)\n", Median(listing));
  std::printf("  bare loop, the mask's patterns %8.1f ms  -> ratio %.2f\n", Median(floorMask),
              Median(listing) / Median(floorMask));
  std::printf("  bare loop, *.* (all %d)     %8.1f ms\n", 2 * files, Median(floorAll));

  Form1->DirectoryListBox1->SetDirectory(walk);
  Pump();
  list.SetFocus();
  list.SetItemIndex(0);
  HWND image = Form1->Image1->Handle();
  int loaded = 0;
  const auto t = Clock::now();
  for (int i = 1; i < list.Count(); ++i) {
    SendMessageW(list.Handle(), WM_KEYDOWN, VK_DOWN, 1);
    UpdateWindow(image);
    Pump();
    loaded += Form1->Image1->Picture()->Graphic() != nullptr;
  }
  const double ms = Ms(t);
  std::printf("walking %d pictures with Down: %.1f ms, %.0f pictures per second (key repeat is about 30)\n",
              loaded, ms, loaded * 1000.0 / ms);

  SetCurrentDirectoryW(temp);
  RemoveTree(walk);
  return 0;
}
