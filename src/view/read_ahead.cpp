#include "view/read_ahead.h"

#include <algorithm>
#include <utility>

#include "formats/exif_reader.h"
#include "formats/jpeg_decoder.h"
#include "formats/orientation.h"
#include "ui/barrier.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/process_setup.h"
#include "ui/streams.h"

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

void ReportStopCheck(void* receiver, std::uint8_t, bool, const formats::JpegRect&) {
  static_cast<const StopCheck*>(receiver)->ThrowIfStale();
}

// The whole file, shared with writers and deleters: reading ahead must
// never get in the user's way. Empty when it cannot be read. A stop takes
// effect after the piece under way, not after the whole file.
std::vector<std::uint8_t> ReadWhole(const std::wstring& path, const StopCheck& stop,
                                    const TReadAhead::Pieces& pieces) {
  DWORD error = 0;
  const ui::UniqueFile file = ui::OpenFileForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                     FILE_FLAG_SEQUENTIAL_SCAN, error);
  if (!file) return {};
  std::vector<std::uint8_t> bytes;
  LARGE_INTEGER size{};
  // Larger files are left to the display's own load.
  constexpr LONGLONG kMaxBytes = LONGLONG{1} << 30;
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart <= kMaxBytes) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t got = 0;
    while (got < bytes.size()) {
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, pieces.bytes));
      if (!ReadFile(file.Get(), bytes.data() + got, want, &n, nullptr) || n == 0) break;
      got += n;
      if (pieces.afterEach) pieces.afterEach();
      stop.ThrowIfStale();
    }
    if (got != bytes.size()) bytes.clear();
  }
  return bytes;
}

}  // namespace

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
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
  TFileStamp s;
  s.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  s.written = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  s.valid = true;
  return s;
}

TReadAhead::~TReadAhead() {
  std::unique_ptr<TReadAheadResult> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    ++job_;
    dropped = DropLocked();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<TReadAheadResult> TReadAhead::DropLocked() {
  state_ = State::Idle;
  path_.clear();
  return std::move(held_);
}

void TReadAhead::Start(const std::wstring& path, const TReadAheadRule& rule) {
  std::unique_ptr<TReadAheadResult> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++job_;
    dropped = DropLocked();
    path_ = path;
    rule_ = rule;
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

std::unique_ptr<TReadAheadResult> TReadAhead::Take(const std::wstring& path, bool wait) {
  std::unique_ptr<TReadAheadResult> dropped;
  std::unique_lock<std::mutex> lock(mutex_);
  if (state_ == State::Idle) return nullptr;
  if (!ui::SamePath(path, path_)) {
    ++job_;
    dropped = DropLocked();
    return nullptr;
  }
  if (wait) {
    const std::uint64_t job = job_;
    done_.wait(lock, [&] { return job_ != job || (state_ != State::Queued && state_ != State::Running); });
  }
  if (state_ != State::Held) ++job_;
  return DropLocked();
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
    bool stopped = false;
    // Nothing may leave the thread: a decode that cannot even begin, for
    // want of memory, is a picture not read ahead.
    std::unique_ptr<TReadAheadResult> result = ui::Barrier([&] { return Run(job, stopped); }, ui::Answer(nullptr));
    lock.lock();
    if (stopped) {
      ++tally_.stopped;
    } else if (job == job_ && state_ == State::Running) {
      held_ = std::move(result);
      state_ = State::Held;
      ++tally_.finished;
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

std::unique_ptr<TReadAheadResult> TReadAhead::Run(std::uint64_t job, bool& stopped) {
  auto result = std::make_unique<TReadAheadResult>();
  TReadAheadRule rule;
  Pieces pieces;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result->path = path_;
    rule = rule_;
    pieces = pieces_;
  }
  const std::wstring& path = result->path;
  StopCheck stop{&job_, job};
  try {
    result->stamp = StampOf(path);
    if (!result->stamp.valid) return result;
    result->bytes = ReadWhole(path, stop, pieces);
    if (result->bytes.empty()) return result;
    stop.ThrowIfStale();
    const std::uint8_t* data = result->bytes.data();
    const std::size_t size = result->bytes.size();
    SIZE full{};
    {
      formats::JpegDecoder header(data, size, &RaiseFailed);
      const formats::JpegHeader h = header.ReadHeader();
      full = {static_cast<LONG>(h.width), static_cast<LONG>(h.height)};
    }
    if (rule.settings.autoOrient && formats::SwapsAxes(formats::JpegOrientation({data, size})))
      std::swap(full.cx, full.cy);
    result->settings = SettingsFor(rule, full);
    result->decoded = DecodeJPEG(data, size, result->settings, &RaiseFailed,
                                 {&ReportStopCheck, &stop, &LeapingClock});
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
