// Photos as the user waits for them, key to pixels: every figure posts its
// keys from another thread, as a keyboard's arrive, and ends when the new
// picture's pixels are on the screen, read back from it (each photo
// carries a flat block of a colour of its own at its top-left corner).
// First Down in the file list from one 24-megapixel JPEG to the next, shown
// at 1:8 and at 1:1, each to a picture neither side holds decoded; then a folder of 200 distinct 12-megapixel photos:
// Down held for 2 s (60 repeats 33 ms apart), the pictures shown; Down
// pressed 199 times, each as soon as the picture before is on screen; a
// Down after a pause long enough to read the next picture ahead.
// The floors are a bare window beside Tavik's that reads the file with one
// ReadFile, decodes it with libjpeg at the same settings into a DIB section
// and blits it once, passing over a picture while another key waits; for
// the walk also with a thread of its own that reads the next picture ahead.
// Tavik and floor run in turn, in interleaved pairs. The photos are made
// once and kept in the build folder.
// Also Down from one small photo to the next (400 x 400 and 1 Mpx), each
// decoded afresh as the 24 Mpx steps are.
// Run: wine photo_bench.exe [pairs] [big] [small] [mega] [held] [back] [pause] [nolist]
// (the figures named only; all of them by default; nolist: a floor without
// the list of files beside its picture)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "bench_common.h"
#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "ui/application.h"
#include "ui/streams.h"
#include "view/image.h"
#include "view/jpeg_image.h"

namespace {

using bench::Clock;
using bench::Ms;

constexpr int kWalk = 200;
constexpr int kHeldRepeats = 60;
constexpr int kRepeatMs = 33;
constexpr double kWaitMs = 60000;

// The four boxes set as a user would set them, before a picture is shown.
void ChooseSettings(const bench::JpegSettings& s) {
  Form1->Scale->SetItemIndex(s.scale);
  Form1->PixelFormat->SetItemIndex(s.pixelFormat);
  Form1->ColorSpace->SetItemIndex(s.grey ? 1 : 0);
  Form1->Performance->SetItemIndex(s.performance);
}

void ShowEntry(browser::TFileListBox& list, int index) {
  list.SetItemIndex(index);
  list.Click();
  bench::Pump();
}

// Where a step's time goes before the paint: the key handled (the load,
// without the decode), and its parts measured alone.
void StepParts(const std::vector<std::wstring>& files, int rounds) {
  browser::TFileListBox& list = *Form1->FileListBox1;
  std::vector<double> key, release, load, read;
  for (int i = 0; i < rounds; ++i) {
    ShowEntry(list, 0);
    auto start = Clock::now();
    SendMessageW(list.Handle(), WM_KEYDOWN, VK_DOWN, 1);
    key.push_back(Ms(start));
    bench::Pump();
    start = Clock::now();
    Form1->Image1->Picture()->SetGraphic(nullptr);
    release.push_back(Ms(start));
    bench::Pump();
    start = Clock::now();
    {
      view::TJPEGImage jpeg;
      jpeg.LoadFromFile(files[1]);
      load.push_back(Ms(start));
    }
    start = Clock::now();
    bench::ReadBytes(files[1]);
    read.push_back(Ms(start));
  }
  std::printf("  before the paint: key handled %.1f ms; alone: release of the shown picture %.1f ms, "
              "loading the file %.1f ms, bare ReadFile %.1f ms (medians of %d)\n",
              bench::Median(key), bench::Median(release), bench::Median(load), bench::Median(read), rounds);
  // The decode alone, the window's and the floor's, of the same bytes in turn.
  const std::vector<std::uint8_t> bytes = bench::ReadBytes(files[1]);
  bench::Pairs decode;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    {
      ui::TMemoryStream copy;
      copy.SetSize(bytes.size());
      std::copy(bytes.begin(), bytes.end(), copy.Writable());
      view::TJPEGImage jpeg;
      jpeg.LoadFromMemory(std::move(copy));
      jpeg.DIBNeeded();
      const double t = Ms(start);
      start = Clock::now();
      bench::FloorPicture floorPicture = bench::FloorDecode(bytes, {});
      decode.Add(t, Ms(start));
    }
  }
  bench::PrintPairs("  decode alone, 1:1 (the window's / libjpeg's)", decode, "ms");
}

// A thread reading the marker at one point of the screen, over and over,
// and noting when each new one first shows.
class Watch {
 public:
  Watch() : thread_([this] { Run(); }) {}
  ~Watch() {
    quit_ = true;
    thread_.join();
  }
  // Watches `at` (screen coordinates) from now on; times count from now.
  void Restart(POINT at) {
    std::lock_guard<std::mutex> lock(mutex_);
    at_ = at;
    ++generation_;
    start_ = Clock::now();
    seen_.clear();
    last_ = -2;
    shown_ = -2;
  }
  void Restart() { Restart(Point()); }
  POINT Point() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return at_;
  }
  int Shown() const { return shown_; }
  // Each new marker shown since the restart, with its time.
  std::vector<std::pair<double, int>> Seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  // The time the marker first showed since the restart; -1 if not yet.
  double TimeOf(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& s : seen_)
      if (s.second == index) return s.first;
    return -1;
  }

 private:
  void Run() {
    HDC screen = GetDC(nullptr);
    while (!quit_) {
      POINT at;
      int generation;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        at = at_;
        generation = generation_;
      }
      const int marker = bench::MarkerAt(screen, at);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // A pixel read before a restart belongs to the watch before it.
        if (generation != generation_) continue;
        shown_ = marker;
        if (marker >= 0 && marker != last_) {
          last_ = marker;
          seen_.emplace_back(Ms(start_), marker);
        }
      }
      Sleep(1);
    }
    ReleaseDC(nullptr, screen);
  }

  mutable std::mutex mutex_;
  POINT at_{0, 0};
  Clock::time_point start_ = Clock::now();
  std::vector<std::pair<double, int>> seen_;
  int last_ = -2;
  int generation_ = 0;
  std::atomic<int> shown_{-2};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// The bare window beside Tavik: Down shows the next photo, decoded with
// libjpeg at 1:1 and blitted at the top-left corner, unless another key
// already waits; with read-ahead a thread of its own decodes the photo
// after the one shown, and a step to it only blits.
class Floor {
 public:
  // With listSize, a list of the files beside the picture, its selection
  // moved by every key as the file list's is.
  Floor(POINT at, SIZE client, SIZE listSize = {0, 0}) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"TavikPhotoFloor";
    RegisterClassExW(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN;
    RECT r{0, 0, client.cx + listSize.cx, std::max(client.cy, listSize.cy)};
    AdjustWindowRect(&r, style, FALSE);
    wnd_ = CreateWindowExW(0, wc.lpszClassName, L"floor", style, at.x, at.y, r.right - r.left, r.bottom - r.top,
                           nullptr, nullptr, wc.hInstance, this);
    if (listSize.cx > 0)
      list_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY,
                              client.cx, 0, listSize.cx, listSize.cy, wnd_, nullptr, wc.hInstance, nullptr);
    worker_ = std::thread([this] { Work(); });
  }
  ~Floor() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    ready_.notify_all();
    worker_.join();
    DestroyWindow(wnd_);
  }
  HWND Handle() const { return wnd_; }
  void SetReadAhead(bool on) { readAhead_ = on; }
  void SetFiles(const std::vector<std::wstring>& files, const bench::JpegSettings& s) {
    WaitAhead();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      files_ = files;
      settings_ = s;
      done_ = -1;
    }
    if (!list_) return;
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& f : files)
      SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str() + f.rfind(L'\\') + 1));
  }
  // Shows the photo now, and asks for the next one ahead.
  void ShowAt(int index) {
    index_ = index;
    if (list_) SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    bench::FloorPicture picture;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wanted_ == index) wanted_ = -1;
      ready_.wait(lock, [&] { return job_ != index; });
      if (done_ == index) picture = std::move(result_);
      done_ = -1;
    }
    if (!picture.dib) {
      std::vector<std::uint8_t> bytes = bench::ReadBytes(files_[static_cast<size_t>(index)]);
      picture = bench::FloorDecode(bytes, settings_);
    }
    bench::FloorBlit(picture, wnd_);
    shown_ = std::move(picture);
    if (readAhead_ && index + 1 < static_cast<int>(files_.size())) {
      std::lock_guard<std::mutex> lock(mutex_);
      wanted_ = index + 1;
      ready_.notify_all();
    }
  }
  // Waits for the read-ahead asked for to finish.
  void WaitAhead() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return wanted_ < 0 && job_ < 0; });
  }

 private:
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtrW(wnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<Floor*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (self && msg == WM_KEYDOWN && (wp == VK_DOWN || wp == VK_UP)) {
      self->Step(wp == VK_DOWN ? 1 : -1);
      return 0;
    }
    if (self && msg == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(wnd, &ps);
      EndPaint(wnd, &ps);
      if (self->shown_.dib) bench::FloorBlit(self->shown_, wnd);
      return 0;
    }
    return DefWindowProcW(wnd, msg, wp, lp);
  }
  void Step(int by) {
    if (index_ + by < 0 || index_ + by >= static_cast<int>(files_.size())) return;
    index_ += by;
    if (list_) SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(index_), 0);
    // A picture passed over while keys wait costs nothing.
    MSG m;
    if (PeekMessageW(&m, wnd_, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return;
    ShowAt(index_);
  }
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return quit_ || wanted_ >= 0; });
      if (quit_) return;
      const int index = wanted_;
      wanted_ = -1;
      job_ = index;
      lock.unlock();
      bench::FloorPicture picture = bench::FloorDecode(bench::ReadBytes(files_[static_cast<size_t>(index)]), settings_);
      lock.lock();
      result_ = std::move(picture);
      done_ = index;
      job_ = -1;
      ready_.notify_all();
    }
  }

  std::vector<std::wstring> files_;
  bench::JpegSettings settings_;
  HWND wnd_ = nullptr;
  bool readAhead_ = false;
  int index_ = 0;
  bench::FloorPicture shown_;
  HWND list_ = nullptr;
  std::mutex mutex_;
  std::condition_variable ready_;
  int wanted_ = -1, job_ = -1, done_ = -1;
  bench::FloorPicture result_;
  bool quit_ = false;
  std::thread worker_;
};

// Runs the windows' messages as the program's loop does until done(), or a minute.
void RunUntil(ui::TApplication& app, const std::function<bool()>& done, double limitMs = kWaitMs) {
  const auto start = Clock::now();
  while (!done() && Ms(start) < limitMs) {
    app.ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

void RunFor(ui::TApplication& app, double ms) {
  const auto start = Clock::now();
  RunUntil(app, [&] { return Ms(start) >= ms; });
}

// One who steps: where its keys go, where its picture shows, how it shows an entry.
struct Walker {
  const char* name;
  HWND keys;
  POINT at;
  std::function<void(int)> showAt;
};

void PostDown(HWND wnd, bool repeat) {
  PostMessageW(wnd, WM_KEYDOWN, VK_DOWN, repeat ? 0x40500001 : 0x00500001);
}

// Shows the entry and waits until it is on screen; false if it never shows.
bool Ready(ui::TApplication& app, Watch& watch, const Walker& w, int index) {
  watch.Restart(w.at);
  w.showAt(index);
  RunUntil(app, [&] { return watch.Shown() == index; });
  RunFor(app, 300);
  return watch.Shown() == index;
}

// 199 Downs, each as soon as the picture before is on screen: pictures a second.
double BackToBack(ui::TApplication& app, Watch& watch, const Walker& w) {
  if (!Ready(app, watch, w, 0)) return -1;
  std::atomic<bool> done{false};
  std::atomic<double> ms{-1};
  std::thread keys([&] {
    watch.Restart();
    const auto start = Clock::now();
    for (int k = 1; k < kWalk; ++k) {
      PostDown(w.keys, false);
      while (watch.Shown() != k && Ms(start) < 10 * kWaitMs) Sleep(1);
    }
    ms = Ms(start);
    done = true;
  });
  RunUntil(app, [&] { return done.load(); }, 20 * kWaitMs);
  keys.join();
  return watch.Shown() == kWalk - 1 ? 1000.0 * (kWalk - 1) / ms : -1;
}

struct Held {
  int shown = 0;         // pictures whose pixels showed while the key was down
  double lastMs = -1;    // from the key's release to the 60th picture's pixels
};

// Down held for 2 s: 60 key repeats 33 ms apart, then the key released.
Held HoldDown(ui::TApplication& app, Watch& watch, const Walker& w, int from) {
  Held held;
  if (!Ready(app, watch, w, from)) return held;
  std::atomic<bool> done{false};
  const double upMs = kHeldRepeats * kRepeatMs;
  std::thread keys([&] {
    watch.Restart();
    const auto start = Clock::now();
    for (int r = 0; r < kHeldRepeats; ++r) {
      while (Ms(start) < r * kRepeatMs) Sleep(1);
      PostDown(w.keys, r > 0);
    }
    while (Ms(start) < upMs) Sleep(1);
    PostMessageW(w.keys, WM_KEYUP, VK_DOWN, 0xC0500001);
    done = true;
  });
  RunUntil(app, [&] { return done.load(); });
  keys.join();
  const int last = from + kHeldRepeats;
  RunUntil(app, [&] { return watch.Shown() == last; });
  RunFor(app, 100);
  for (const auto& s : watch.Seen())
    if (s.second != from && s.first <= upMs) ++held.shown;
  const double t = watch.TimeOf(last);
  held.lastMs = t < 0 ? -1 : t - upMs;
  return held;
}

// A Down after a pause long enough for the next picture to be read ahead:
// from the entry to the next (which sets the direction), the pause, then
// the timed step to the one after.
double AfterPause(ui::TApplication& app, Watch& watch, const Walker& w, int from,
                  const std::function<void()>& pause) {
  if (!Ready(app, watch, w, from)) return -1;
  PostDown(w.keys, false);
  RunUntil(app, [&] { return watch.Shown() == from + 1; });
  pause();
  std::atomic<bool> done{false};
  std::atomic<double> ms{-1};
  std::thread keys([&] {
    watch.Restart();
    const auto start = Clock::now();
    PostDown(w.keys, false);
    while (watch.Shown() != from + 2 && Ms(start) < kWaitMs) Sleep(1);
    ms = Ms(start);
    done = true;
  });
  RunUntil(app, [&] { return done.load(); });
  keys.join();
  return watch.Shown() == from + 2 ? ms.load() : -1;
}

// One key and the time to the expected picture's pixels on screen.
double StepTo(ui::TApplication& app, Watch& watch, const Walker& w, UINT vk, int expected) {
  std::atomic<bool> done{false};
  std::atomic<double> ms{-1};
  std::thread keys([&] {
    watch.Restart();
    const auto start = Clock::now();
    PostMessageW(w.keys, WM_KEYDOWN, vk, vk == VK_DOWN ? 0x00500001 : 0x00480001);
    while (watch.Shown() != expected && Ms(start) < kWaitMs) Sleep(1);
    ms = Ms(start);
    done = true;
  });
  RunUntil(app, [&] { return done.load(); });
  keys.join();
  RunFor(app, 50);
  return watch.Shown() == expected ? ms.load() : -1;
}

// Down from one 24 Mpx photo to the next at the settings, Tavik's step and
// the floor's interleaved, each to a picture neither holds: Tavik's
// read-ahead of the next is stopped after each step (the floor reads none
// ahead), and a Down never returns to the picture kept.
void StepFigure(ui::TApplication& app, Watch& watch, Walker& tavik, Walker& bare, Floor& floor, const char* label,
                const std::vector<std::wstring>& files, const bench::JpegSettings& s, int pairs) {
  ChooseSettings(s);
  floor.SetFiles(files, s);
  floor.SetReadAhead(false);
  const auto forgetAhead = [&] {
    view::TReadAhead& ahead = Form1->ReadAhead();
    // The read-ahead starts once the window has been quiet a moment.
    RunUntil(app, [&] { return !ahead.Path().empty(); }, 500);
    ahead.Cancel();
    ahead.DropKept();
  };
  Ready(app, watch, tavik, 0);
  forgetAhead();
  Ready(app, watch, bare, 0);
  bench::Pairs p;
  const int steps = std::min(pairs + 1, static_cast<int>(files.size()) - 1);
  for (int i = 1; i <= steps; ++i) {  // the first pair warms up
    watch.Restart(tavik.at);
    const double t = StepTo(app, watch, tavik, VK_DOWN, i);
    forgetAhead();
    watch.Restart(bare.at);
    const double f = StepTo(app, watch, bare, VK_DOWN, i);
    if (i > 1 && t > 0 && f > 0) p.Add(t, f);
  }
  bench::PrintPairs(label, p, "ms");
}

struct Chosen {
  bool big = true, small = true, mega = true, held = true, back = true, pause = true;
  bool list = true;
};

void WalkFigures(ui::TApplication& app, Watch& watch, Walker& tavik, Walker& bare, Floor& floor,
                 const std::vector<std::wstring>& files, int pairs, const Chosen& chosen) {
  ChooseSettings({});
  floor.SetFiles(files, {});
  std::printf("4000 x 3000 JPEGs, 200 of them, 1:1, key to the new picture's pixels on screen (%d rounds):\n", pairs);
  std::fflush(stdout);
  bench::Pairs heldPass, heldAhead, lastPass, lastAhead, ratePass, rateAhead, pausePlain, pauseAhead;
  for (int i = 0; i < pairs; ++i) {
    // The held key, from a new place each round.
    if (chosen.held) {
      const int from = (i * 67) % (kWalk - kHeldRepeats - 1);
      floor.SetReadAhead(false);
      const Held fp = HoldDown(app, watch, bare, from);
      const Held t = HoldDown(app, watch, tavik, from);
      floor.SetReadAhead(true);
      const Held fa = HoldDown(app, watch, bare, from);
      heldPass.Add(t.shown, fp.shown);
      heldAhead.Add(t.shown, fa.shown);
      lastPass.Add(t.lastMs, fp.lastMs);
      lastAhead.Add(t.lastMs, fa.lastMs);
    }

    if (chosen.back) {
      floor.SetReadAhead(false);
      const double rp = BackToBack(app, watch, bare);
      const double rt = BackToBack(app, watch, tavik);
      floor.SetReadAhead(true);
      const double ra = BackToBack(app, watch, bare);
      if (rt > 0 && rp > 0) ratePass.Add(rt, rp);
      if (rt > 0 && ra > 0) rateAhead.Add(rt, ra);
    }

    for (int k = 0; k < 3 && chosen.pause; ++k) {
      const int at = 3 * (3 * i + k) % (kWalk - 3);
      const auto pause = [&] { RunFor(app, 1500); };
      floor.SetReadAhead(false);
      const double pp = AfterPause(app, watch, bare, at, pause);
      floor.SetReadAhead(true);
      const double pa = AfterPause(app, watch, bare, at, [&] {
        pause();
        floor.WaitAhead();
      });
      const double pt = AfterPause(app, watch, tavik, at, pause);
      if (pt > 0 && pp > 0) pausePlain.Add(pt, pp);
      if (pt > 0 && pa > 0) pauseAhead.Add(pt, pa);
    }
  }
  bench::PrintPairs("  held 2 s, pictures shown, floor passing over", heldPass, "");
  bench::PrintPairs("  held 2 s, pictures shown, floor reading ahead", heldAhead, "");
  bench::PrintPairs("  held, release to the 60th picture, passing", lastPass, "ms");
  bench::PrintPairs("  held, release to the 60th picture, ahead", lastAhead, "ms");
  bench::PrintPairs("  199 Downs back to back, floor passing over", ratePass, "/s");
  bench::PrintPairs("  199 Downs back to back, floor reading ahead", rateAhead, "/s");
  bench::PrintPairs("  Down after a pause, floor reading ahead", pauseAhead, "ms");
  bench::PrintPairs("  Down after a pause, floor decoding then", pausePlain, "ms");
}

// The photos, each with its marker, made once into the build's folder.
std::vector<std::wstring> MakePhotos(const std::wstring& dir, int count, int w, int h) {
  CreateDirectoryW(dir.c_str(), nullptr);
  std::vector<std::wstring> paths;
  for (int i = 0; i < count; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"\\p%03d.jpg", i);
    paths.push_back(dir + name);
    if (bench::Exists(paths.back())) continue;
    const std::wstring part = paths.back() + L".part";
    bench::WriteBytes(part, bench::MakeMarkedJpeg(w, h, i));
    MoveFileW(part.c_str(), paths.back().c_str());
    if (i % 20 == 19) std::printf("  %d of %d made\n", i + 1, count), std::fflush(stdout);
  }
  return paths;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int pairs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  Chosen chosen;
  if (argc > 2) {
    chosen = {false, false, false, false, false, false, true};
    for (int i = 2; i < argc; ++i) {
      const std::wstring a = argv[i];
      if (a == L"nolist") chosen.list = false;
      chosen.big |= a == L"big";
      chosen.small |= a == L"small";
      chosen.mega |= a == L"mega";
      chosen.held |= a == L"held";
      chosen.back |= a == L"back";
      chosen.pause |= a == L"pause";
    }
  }
  const std::wstring cache = bench::WindowsPath(BENCH_CACHE_DIR);
  CreateDirectoryW(cache.c_str(), nullptr);
  std::printf("making the pictures (kept in the build folder for the next run)...\n");
  std::fflush(stdout);
  const std::wstring big = cache + L"\\step-24mpx";
  const std::vector<std::wstring> bigFiles =
      chosen.big ? MakePhotos(big, pairs + 2, 6000, 4000) : std::vector<std::wstring>();
  const std::wstring walk = cache + L"\\walk-200-12mpx";
  const std::vector<std::wstring> walkFiles = MakePhotos(walk, kWalk, 4000, 3000);
  const std::wstring small = cache + L"\\step-400";
  const std::vector<std::wstring> smallFiles = MakePhotos(small, pairs + 2, 400, 400);
  const std::wstring mega = cache + L"\\step-1mpx";
  const std::vector<std::wstring> megaFiles = MakePhotos(mega, pairs + 2, 1200, 900);

  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  bench::Settle(300);
  browser::TFileListBox& list = *Form1->FileListBox1;
  // The floor's list as large as the file list, unless asked for the bare picture alone.
  const SIZE listSize = chosen.list ? SIZE{list.Width(), list.Height()} : SIZE{0, 0};
  Floor floor({10, 40}, Form1->ScrollBox1->FullClientSize(), listSize);
  // Side by side, neither over the other's picture.
  RECT floorRect{};
  GetWindowRect(floor.Handle(), &floorRect);
  SetWindowPos(Form1->Handle(), nullptr, std::max(620L, floorRect.right + 10), 40, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RunFor(app, 300);
  // Inside the markers' block at every scale (32 x 32 at 1:8).
  POINT tavikAt{12, 12};
  ClientToScreen(Form1->Image1->Handle(), &tavikAt);
  POINT floorAt{12, 12};
  ClientToScreen(floor.Handle(), &floorAt);
  Walker tavik{"Tavik", list.Handle(), tavikAt, [&](int i) { ShowEntry(list, i); }};
  Walker bare{"floor", floor.Handle(), floorAt, [&](int i) { floor.ShowAt(i); }};
  Watch watch;

  if (chosen.big) {
    Form1->DirectoryListBox1->SetDirectory(big);
    bench::Pump();
    list.SetFocus();
    std::printf("6000 x 4000 JPEGs, Down in the file list to a picture not held, to its pixels on screen:\n");
    StepFigure(app, watch, tavik, bare, floor, "  1:8, 24-bit, quality", bigFiles, {3, 0, false, 0}, pairs);
    StepFigure(app, watch, tavik, bare, floor, "  1:1, 24-bit, quality", bigFiles, {0, 0, false, 0}, pairs);
  }
  if (chosen.small || chosen.mega)
    std::printf("small JPEGs, Down in the file list to a picture not held, to its pixels on screen:\n");
  if (chosen.small) {
    Form1->DirectoryListBox1->SetDirectory(small);
    bench::Pump();
    list.SetFocus();
    StepFigure(app, watch, tavik, bare, floor, "  400 x 400, 1:1", smallFiles, {0, 0, false, 0}, pairs);
  }
  if (chosen.mega) {
    Form1->DirectoryListBox1->SetDirectory(mega);
    bench::Pump();
    list.SetFocus();
    StepFigure(app, watch, tavik, bare, floor, "  1200 x 900, 1:1", megaFiles, {0, 0, false, 0}, pairs);
    StepFigure(app, watch, tavik, bare, floor, "  1200 x 900, 1:2", megaFiles, {1, 0, false, 0}, pairs);
  }
  if (!chosen.held && !chosen.back && !chosen.pause) {
    Form1->Image1->Picture()->SetGraphic(nullptr);
    return 0;
  }

  Form1->DirectoryListBox1->SetDirectory(walk);
  bench::Pump();
  list.SetFocus();
  ChooseSettings({});
  std::printf("4000 x 3000 JPEGs, where a step's time goes:\n");
  StepParts(walkFiles, pairs);
  WalkFigures(app, watch, tavik, bare, floor, walkFiles, std::max(3, pairs / 2), chosen);
  Form1->Image1->Picture()->SetGraphic(nullptr);
  return 0;
}
