#include "view/colour_strips.h"

#include <algorithm>
#include <system_error>

namespace view {

namespace {

// Rows of about this many pixels make a strip: enough that a hand-over
// costs little beside its conversion.
constexpr std::uint64_t kStripPixels = std::uint64_t{1} << 18;

class Held {
 public:
  explicit Held(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (held_) ReleaseSRWLockExclusive(&lock_);
  }
  void Release() {
    ReleaseSRWLockExclusive(&lock_);
    held_ = false;
  }
  void Acquire() {
    AcquireSRWLockExclusive(&lock_);
    held_ = true;
  }

 private:
  SRWLOCK& lock_;
  bool held_ = true;
};

}  // namespace

TColourStrips::TColourStrips(const formats::ColourTransform& t, std::uint8_t* first, std::size_t stride,
                             std::uint32_t width)
    : t_(t),
      first_(first),
      stride_(stride),
      width_(width),
      stripRows_(static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kStripPixels / std::max<std::uint32_t>(width, 1)))) {
  // The decode keeps one core; the conversion of a row costs less than its
  // decode, so a few threads keep up with it.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = std::max(1u, std::min(cores - 1, 3u));
  for (unsigned i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // Finish converts what no thread took
    }
  }
}

TColourStrips::~TColourStrips() { Stop(); }

bool TColourStrips::Take(std::uint32_t& from, std::uint32_t& rows, bool all) {
  const std::uint32_t left = ready_ - taken_;
  if (left == 0 || (!all && left < stripRows_)) return false;
  from = taken_;
  rows = std::min(left, stripRows_);
  taken_ += rows;
  return true;
}

void TColourStrips::Work() {
  Held hold(lock_);
  for (;;) {
    std::uint32_t from = 0, rows = 0;
    if (Take(from, rows, ending_)) {
      hold.Release();
      std::uint8_t* at = first_ + stride_ * from;
      t_.ConvertRows(at, stride_, at, stride_, width_, rows);
      hold.Acquire();
    } else if (ending_) {
      return;
    } else {
      SleepConditionVariableSRW(&wake_, &lock_, INFINITE, 0);
    }
  }
}

void TColourStrips::RowsReady(std::uint32_t done) {
  // The lock once a strip.
  if (done - told_ < stripRows_) return;
  told_ = done;
  {
    Held hold(lock_);
    ready_ = done;
  }
  WakeConditionVariable(&wake_);
}

void TColourStrips::Finish(std::uint32_t done) {
  {
    Held hold(lock_);
    ready_ = std::max(ready_, done);
    ending_ = true;
  }
  WakeAllConditionVariable(&wake_);
  // This thread takes its share of the last strips too.
  {
    Held hold(lock_);
    std::uint32_t from = 0, rows = 0;
    while (Take(from, rows, true)) {
      hold.Release();
      std::uint8_t* at = first_ + stride_ * from;
      t_.ConvertRows(at, stride_, at, stride_, width_, rows);
      hold.Acquire();
    }
  }
  Stop();
}

void TColourStrips::Stop() noexcept {
  {
    Held hold(lock_);
    // Rows not yet handed out stay as they are when the decode failed.
    ready_ = taken_;
    ending_ = true;
  }
  WakeAllConditionVariable(&wake_);
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

}  // namespace view
