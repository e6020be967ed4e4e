#include "view/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <mutex>
#include <utility>

#include "formats/exif_reader.h"
#include "formats/jpeg_decoder.h"
#include "formats/orientation.h"
#include "ui/barrier.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/process_setup.h"
#include "ui/streams.h"
#include "ui/system_facts.h"

namespace view {

namespace {

// What the thread throws to leave a decode; never seen outside it.
struct Failed {};
struct Stopped {};

[[noreturn]] void RaiseFailed(int) { throw Failed{}; }

// The decoder reports at most every 500 ms by its clock and on every new
// percentage; a clock that leaps lets each percentage through, so a stop
// takes effect within a hundredth of the decode.
unsigned long LeapingClock() {
  thread_local unsigned long now = 0;
  return now += 1000;
}

struct StopCheck {
  const std::atomic<std::uint64_t>* current;
  std::uint64_t job;
  void ThrowIfStale() const {
    if (current->load() != job) throw Stopped{};
  }
};

// What a decode on the thread hears of its progress: where it stands, for
// a window that waits for it, and whether it is still wanted.
struct DecodeWatch {
  StopCheck stop;
  std::atomic<int>* percent;
  const std::function<void()>* afterReport;
};

void ReportToWatch(void* receiver, std::uint8_t percent, bool, const formats::JpegRect&) {
  const auto* watch = static_cast<const DecodeWatch*>(receiver);
  watch->percent->store(percent);
  watch->stop.ThrowIfStale();
  if (*watch->afterReport) (*watch->afterReport)();
}

// A volume keeps exact times of its own, to the tick of the system's
// clock: not FAT's and exFAT's 2 s or 10 ms, and not those a network share
// reports from its cache. Only NTFS is known to, and to number its files
// uniquely within the volume.
bool KeepsExactTimes(HANDLE file, const std::wstring& path) {
  wchar_t system[MAX_PATH + 1] = {};
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1) ||
      _wcsicmp(system, L"NTFS") != 0)
    return false;
  // A share's file system is the server's: NTFS there says nothing here.
  FILE_REMOTE_PROTOCOL_INFO remote{};
  if (GetFileInformationByHandleEx(file, FileRemoteProtocolInfo, &remote, sizeof remote)) return false;
  const bool unc = path.rfind(LR"(\\)", 0) == 0 && path.rfind(LR"(\\?\)", 0) != 0 && path.rfind(LR"(\\.\)", 0) != 0;
  if (unc || path.rfind(LR"(\\?\UNC\)", 0) == 0) return false;
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1)) return false;
  const UINT type = GetDriveTypeW(root);
  return type != DRIVE_REMOTE && type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
}

std::uint64_t Join(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

std::atomic<int> volumeAsks{0};

// Asked once for a folder on a volume, not for every file stamped: the
// drive's type goes through the mount manager, which costs more than the
// rest of a step to a small picture. The answer is the folder's as long as
// the volume there is the same one.
bool FolderKeepsExactTimes(HANDLE file, const std::wstring& path, DWORD serial) {
  static std::mutex mutex;
  static std::wstring folder;
  static DWORD folderSerial = 0;
  static bool known = false, exact = false;
  const std::wstring here = path.substr(0, path.find_last_of(L'\\') + 1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (known && folderSerial == serial && ui::EqualNoCase(folder, here)) return exact;
  }
  const bool answer = KeepsExactTimes(file, path);
  ++volumeAsks;
  std::lock_guard<std::mutex> lock(mutex);
  folder = here;
  folderSerial = serial;
  exact = answer;
  known = true;
  return answer;
}

TFileStamp StampThrough(HANDLE file, const std::wstring& path, std::uint64_t askedAfter) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return {};
  TFileStamp s;
  s.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  s.written = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  s.valid = true;
  s.askedAfter = askedAfter;
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
      FolderKeepsExactTimes(file, path, info.dwVolumeSerialNumber)) {
    s.exact = true;
    s.volume = info.dwVolumeSerialNumber;
    s.fileId = Join(info.nFileIndexHigh, info.nFileIndexLow);
    s.changed = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
  }
  return s;
}

// The whole file, shared with writers and deleters: reading ahead must
// never get in the user's way. Empty when it cannot be read, or is larger
// than budget; stamp is what the file was as it began. A stop takes effect
// after the piece under way, not after the whole file.
ui::TMemoryStream ReadWhole(const std::wstring& path, const StopCheck& stop, const TReadAhead::Pieces& pieces,
                            std::uint64_t askedAfter, std::uint64_t budget, TFileStamp& stamp) {
  DWORD error = 0;
  const ui::UniqueFile file = ui::OpenFileForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                     FILE_FLAG_SEQUENTIAL_SCAN, error);
  ui::TMemoryStream bytes;
  if (!file) return bytes;
  stamp = StampThrough(file.Get(), path, askedAfter);
  // Larger files are left to the display's own load.
  constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 30;
  if (!stamp.valid || stamp.size == 0 || stamp.size > kMaxBytes || stamp.size > budget) return bytes;
  bytes.SetSize(stamp.size);
  const std::size_t size = stamp.size;
  std::size_t got = 0;
  while (got < size) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, pieces.bytes));
    if (!ReadFile(file.Get(), bytes.Writable() + got, want, &n, nullptr) || n == 0) break;
    got += n;
    if (pieces.afterEach) pieces.afterEach();
    stop.ThrowIfStale();
  }
  if (got != size) bytes.SetSize(0);
  return bytes;
}

std::uint64_t RowBytes(std::uint64_t width, unsigned bitCount) { return (width * bitCount + 31) / 32 * 4; }

// The most a decode of a picture of this size takes at the scale: 24 bits
// a pixel, rows of whole words, turned a quarter or not.
std::uint64_t DecodedBytesAtMost(SIZE full, TJPEGScale scale) {
  const std::uint64_t d = static_cast<std::uint64_t>(ReductionOf(scale));
  const std::uint64_t w = (static_cast<std::uint64_t>(full.cx) + d - 1) / d;
  const std::uint64_t h = (static_cast<std::uint64_t>(full.cy) + d - 1) / d;
  return std::max(RowBytes(w, 24) * h, RowBytes(h, 24) * w);
}

}  // namespace

std::uint64_t HeldBytes(const TReadAheadResult& held) {
  std::uint64_t n = held.bytes.Size();
  if (const TJPEGBitmap* b = held.decoded.bitmap.get())
    n += RowBytes(static_cast<std::uint64_t>(b->Width()), static_cast<unsigned>(b->BitCount())) *
         static_cast<std::uint64_t>(b->Height());
  return n;
}

std::uint64_t ReadAheadBudget() {
  constexpr std::uint64_t kMost = std::uint64_t{1} << 30;
  return std::min(ui::PhysicalMemory() / 4, kMost);
}

bool operator==(const TReadAheadRule& a, const TReadAheadRule& b) {
  if (a.mode != b.mode) return false;
  TJPEGDecodeSettings sa = a.settings, sb = b.settings;
  // The user's scale matters at actual size only, the view when fitted,
  // the factor when zoomed.
  if (a.mode != TZoomMode::ActualSize) sa.scale = sb.scale = jsFullSize;
  if (sa != sb) return false;
  if (a.mode == TZoomMode::Fit) return a.area.cx == b.area.cx && a.area.cy == b.area.cy;
  if (a.mode == TZoomMode::Factor) return a.factor.num == b.factor.num && a.factor.den == b.factor.den;
  return true;
}

TJPEGDecodeSettings SettingsFor(const TReadAheadRule& rule, SIZE full) {
  TJPEGDecodeSettings s = rule.settings;
  if (rule.mode == TZoomMode::ActualSize) return s;
  s.scale = jsFullSize;
  if (full.cx <= 0 || full.cy <= 0) return s;
  const SIZE shown =
      rule.mode == TZoomMode::Fit ? FitSize(full, rule.area) : Zoomed(full, FactorWithinLimit(full, rule.factor));
  s.scale = ScaleOfReduction(JpegReduction(full, shown));
  return s;
}

bool operator==(const TFileStamp& a, const TFileStamp& b) {
  return a.valid && b.valid && a.size == b.size && a.written == b.written;
}

TFileStamp StampOf(const std::wstring& path) {
  const std::uint64_t now = ui::SystemTimeNow();
  DWORD error = 0;
  const ui::UniqueFile file = ui::OpenFileForReading(path, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL, error);
  if (!file) return {};
  return StampThrough(file.Get(), path, now);
}

TFileStamp StampOfOpenFile(HANDLE file, const std::wstring& path, std::uint64_t askedAfter) {
  return StampThrough(file, path, askedAfter);
}

int VolumeFactsAsked() { return volumeAsks.load(); }

bool SurelySameVersion(const TFileStamp& earlier, const TFileStamp& later) {
  // Times tick with the system's clock (on NTFS up to 15.6 ms): a change
  // in the tick of the one before it would leave them alike. Times this
  // far behind the asking cannot be met again by a change after it.
  constexpr std::uint64_t kSettled = 2 * 10000000ull;  // 2 s in file time
  return earlier == later && earlier.exact && later.exact && earlier.volume == later.volume &&
         earlier.fileId == later.fileId && earlier.changed == later.changed &&
         std::max(earlier.written, earlier.changed) + kSettled <= earlier.askedAfter;
}

TReadAhead::~TReadAhead() {
  std::unique_ptr<TReadAheadResult> dropped, kept;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    ++job_;
    dropped = DropLocked();
    kept = std::move(kept_);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<TReadAheadResult> TReadAhead::DropLocked() {
  state_ = State::Idle;
  path_.clear();
  claimed_ = 0;
  return std::move(held_);
}

bool TReadAhead::ClaimLocked(std::uint64_t need, std::uint64_t job, std::unique_ptr<TReadAheadResult>& dropped) {
  // A newer request stops this one at its next look, claiming nothing.
  if (job != job_) return true;
  if (need > budget_) return false;
  // The next picture comes first: the user walks on more often than back.
  if (kept_ && HeldBytes(*kept_) + need > budget_) dropped = std::move(kept_);
  claimed_ = need;
  return true;
}

void TReadAhead::Start(const std::wstring& path, const TReadAheadRule& rule) {
  std::unique_ptr<TReadAheadResult> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++job_;
    dropped = DropLocked();
    path_ = path;
    rule_ = rule;
    // Asked here, on the caller's thread: the sources are one thread's.
    requestedAt_ = ui::SystemTimeNow();
    budget_ = ReadAheadBudget();
    state_ = State::Queued;
    if (!thread_.joinable()) thread_ = std::thread([this] {
        ui::NoSystemErrorBoxesOnThisThread();
        ui::Barrier([this] { Work(); }, ui::Answer());
      });
  }
  wake_.notify_all();
}

void TReadAhead::Cancel() {
  std::unique_ptr<TReadAheadResult> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == State::Idle) return;
  ++job_;
  dropped = DropLocked();
  done_.notify_all();
}

std::unique_ptr<TReadAheadResult> TReadAhead::Take(const std::wstring& path, bool wait,
                                                   const std::function<void(std::uint8_t)>& running) {
  std::unique_ptr<TReadAheadResult> dropped, kept;
  std::unique_lock<std::mutex> lock(mutex_);
  kept = std::move(kept_);
  if (kept && ui::SamePath(path, kept->path)) {
    if (state_ != State::Idle) {
      ++job_;
      dropped = DropLocked();
    }
    return kept;
  }
  if (state_ == State::Idle) return nullptr;
  if (!ui::SamePath(path, path_)) {
    ++job_;
    dropped = DropLocked();
    return nullptr;
  }
  if (wait) {
    const std::uint64_t job = job_;
    const auto over = [&] { return job_ != job || (state_ != State::Queued && state_ != State::Running); };
    if (!running) {
      done_.wait(lock, over);
    } else {
      // Paced as the display's own decode reports: a look every 500 ms by
      // the program's clock, a report when the percentage has moved.
      unsigned long last = ui::TickCount();
      int told = 0;
      while (!done_.wait_for(lock, std::chrono::milliseconds(20), over)) {
        const unsigned long now = ui::TickCount();
        if (now - last < 500) continue;
        last = now;
        const int percent = percent_.load();
        if (percent == told) continue;
        told = percent;
        lock.unlock();
        running(static_cast<std::uint8_t>(percent));
        lock.lock();
      }
    }
  }
  if (state_ != State::Held) ++job_;
  return DropLocked();
}

bool TReadAhead::Keep(std::unique_ptr<TReadAheadResult> left, const TReadAheadRule& rule) {
  const std::uint64_t budget = ReadAheadBudget();
  std::unique_ptr<TReadAheadResult> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped = std::move(kept_);
  const std::uint64_t ahead = held_ ? HeldBytes(*held_) : claimed_;
  if (!left || HeldBytes(*left) + ahead > budget) return false;
  kept_ = std::move(left);
  keptRule_ = rule;
  return true;
}

void TReadAhead::DropKept() {
  std::unique_ptr<TReadAheadResult> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped = std::move(kept_);
}

std::wstring TReadAhead::KeptPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_ ? kept_->path : std::wstring();
}

TReadAheadRule TReadAhead::KeptRule() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return keptRule_;
}

std::uint64_t TReadAhead::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return (kept_ ? HeldBytes(*kept_) : 0) + (held_ ? HeldBytes(*held_) : 0);
}

std::wstring TReadAhead::Path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

TReadAheadRule TReadAhead::Rule() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rule_;
}

bool TReadAhead::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == State::Running;
}

bool TReadAhead::Holding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == State::Held;
}

void TReadAhead::SetPieces(Pieces pieces) {
  std::lock_guard<std::mutex> lock(mutex_);
  pieces_ = std::move(pieces);
}

TReadAhead::Tally TReadAhead::Counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tally_;
}

void TReadAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || state_ == State::Queued; });
    if (quit_) return;
    state_ = State::Running;
    ++tally_.started;
    const std::uint64_t job = job_;
    lock.unlock();
    bool stopped = false, refused = false;
    // Nothing may leave the thread: a decode that cannot even begin, for
    // want of memory, is a picture not read ahead.
    std::unique_ptr<TReadAheadResult> result =
        ui::Barrier([&] { return Run(job, stopped, refused); }, ui::Answer(nullptr));
    lock.lock();
    if (stopped) {
      ++tally_.stopped;
    } else if (job == job_ && state_ == State::Running) {
      held_ = std::move(result);
      state_ = State::Held;
      ++tally_.finished;
      if (refused) ++tally_.refused;
    } else {
      ++tally_.discarded;
    }
    done_.notify_all();
    if (result) {
      // A bitmap thrown away goes outside the lock.
      lock.unlock();
      result.reset();
      lock.lock();
    }
  }
}

std::unique_ptr<TReadAheadResult> TReadAhead::Run(std::uint64_t job, bool& stopped, bool& refused) {
  auto result = std::make_unique<TReadAheadResult>();
  TReadAheadRule rule;
  Pieces pieces;
  std::uint64_t requestedAt = 0, budget = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result->path = path_;
    rule = rule_;
    pieces = pieces_;
    requestedAt = requestedAt_;
    budget = budget_;
  }
  const std::wstring& path = result->path;
  StopCheck stop{&job_, job};
  try {
    result->bytes = ReadWhole(path, stop, pieces, requestedAt, budget, result->stamp);
    if (result->bytes.Size() == 0) {
      refused = result->stamp.valid && result->stamp.size > budget;
      return result;
    }
    stop.ThrowIfStale();
    const std::uint8_t* data = result->bytes.Memory();
    const std::size_t size = result->bytes.Size();
    SIZE full{};
    {
      formats::JpegDecoder header(data, size, &RaiseFailed);
      const formats::JpegHeader h = header.ReadHeader();
      full = {static_cast<LONG>(h.width), static_cast<LONG>(h.height)};
    }
    if (rule.settings.autoOrient && formats::SwapsAxes(formats::JpegOrientation({data, size})))
      std::swap(full.cx, full.cy);
    result->settings = SettingsFor(rule, full);
    std::unique_ptr<TReadAheadResult> dropped;
    bool fits = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fits = ClaimLocked(size + DecodedBytesAtMost(full, result->settings.scale), job, dropped);
    }
    dropped.reset();
    if (!fits) {
      // What does not fit is not held: neither its bytes nor a decode.
      refused = true;
      result->bytes = ui::TMemoryStream();
      return result;
    }
    stop.ThrowIfStale();
    percent_ = 0;
    DecodeWatch watch{stop, &percent_, &pieces.afterReport};
    result->decoded = DecodeJPEG(data, size, result->settings, &RaiseFailed,
                                 {&ReportToWatch, &watch, &LeapingClock});
  } catch (const Stopped&) {
    stopped = true;
    result->decoded = {};
  } catch (...) {
    // Failed or stopped: nothing to hand over; the display's own decode
    // meets a failure again, and reports it, when the user gets there.
    result->decoded = {};
  }
  return result;
}

}  // namespace view
