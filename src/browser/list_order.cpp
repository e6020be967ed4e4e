#include "browser/list_order.h"

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "ui/barrier.h"
#include "ui/paths.h"
#include "ui/threads.h"

namespace browser {

namespace {

std::uint64_t FromFileTime(const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

std::uint64_t TakenKey(const TFileEntry& e) { return e.takenKnown ? e.taken : LocalWallTime(e.written); }

}  // namespace

std::uint64_t LocalWallTime(std::uint64_t utcFileTime) {
  const FILETIME utc{static_cast<DWORD>(utcFileTime), static_cast<DWORD>(utcFileTime >> 32)};
  SYSTEMTIME universal{}, local{};
  FILETIME wall{};
  // The zone's rule for that day, summer time included, as Explorer shows it.
  if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
      !SystemTimeToFileTime(&local, &wall))
    return utcFileTime;
  return FromFileTime(wall);
}

void ArrangeEntries(std::vector<TFileEntry>& entries, TFileOrder order) {
  const auto byName = [](const TFileEntry& a, const TFileEntry& b) { return a.nameRank < b.nameRank; };
  // As listed, they are by name already.
  if (!std::is_sorted(entries.begin(), entries.end(), byName)) std::sort(entries.begin(), entries.end(), byName);
  switch (order) {
    case TFileOrder::Name:
      break;
    case TFileOrder::Logical:
      std::stable_sort(entries.begin(), entries.end(), [](const TFileEntry& a, const TFileEntry& b) {
        return StrCmpLogicalW(a.name.c_str(), b.name.c_str()) < 0;
      });
      break;
    case TFileOrder::DateTaken: {
      // The fallback's local time is worked out once per entry, not per comparison.
      std::vector<std::pair<std::uint64_t, std::size_t>> keys;
      keys.reserve(entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(TakenKey(entries[i]), i);
      std::stable_sort(keys.begin(), keys.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<TFileEntry> sorted;
      sorted.reserve(entries.size());
      for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
      entries = std::move(sorted);
      break;
    }
    case TFileOrder::FileDate:
      std::stable_sort(entries.begin(), entries.end(),
                       [](const TFileEntry& a, const TFileEntry& b) { return a.written < b.written; });
      break;
    case TFileOrder::Size:
      std::stable_sort(entries.begin(), entries.end(),
                       [](const TFileEntry& a, const TFileEntry& b) { return a.size < b.size; });
      break;
  }
}

// What the list and its reading threads share. The list lets go of it
// when it goes; a thread that finishes after that posts nothing.
struct TDatesTaken::Shared {
  struct Known {
    std::uint64_t written, size, taken;
  };
  std::mutex mutex;
  HWND window = nullptr;
  UINT message = 0;
  // The reading whose answer is wanted; a thread of another stops early.
  std::atomic<unsigned> wanted{0};
  bool reading = false;
  // By the file's path, lower-cased.
  std::unordered_map<std::wstring, Known> known;
};

namespace {

struct Job {
  std::wstring path, key;
  std::uint64_t written, size;
};

}  // namespace

TDatesTaken::TDatesTaken() : shared_(std::make_shared<Shared>()) {}

TDatesTaken::~TDatesTaken() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->window = nullptr;
  ++shared_->wanted;
}

bool TDatesTaken::Fill(std::vector<TFileEntry>& entries, const std::wstring& folder, const TDateTakenReader& reader,
                       HWND window, UINT message) {
  std::vector<Job> jobs;
  unsigned ticket = 0;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ticket = ++shared_->wanted;
    shared_->reading = false;
    shared_->window = window;
    shared_->message = message;
    for (TFileEntry& e : entries) {
      std::wstring path = ui::JoinPath(folder, e.name);
      std::wstring key = ui::LowerCase(path);
      const auto found = shared_->known.find(key);
      if (found != shared_->known.end() && found->second.written == e.written && found->second.size == e.size) {
        e.takenKnown = true;
        e.taken = found->second.taken;
      } else {
        jobs.push_back({std::move(path), std::move(key), e.written, e.size});
      }
    }
    if (jobs.empty() || !reader) return true;
    shared_->reading = true;
  }
  // Below the program's own thread: the list and the picture come first.
  ui::StartDetached(
      [shared = shared_, reader, jobs = std::move(jobs), ticket] {
        // A drive without its medium answers at once rather than asking the user.
        DWORD oldMode = 0;
        SetThreadErrorMode(SEM_FAILCRITICALERRORS, &oldMode);
        std::vector<std::pair<const Job*, std::uint64_t>> read;
        read.reserve(jobs.size());
        for (const Job& job : jobs) {
          // Another reading is wanted: what this one read is kept all the same.
          if (shared->wanted != ticket) break;
          std::uint64_t taken = 0;
          if (!ui::Barrier([&] { return reader(job.path, taken); }, ui::Answer(false)))
            taken = LocalWallTime(job.written);
          read.emplace_back(&job, taken);
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        // A folder's dates are kept while the program runs, a few dozen bytes each.
        if (shared->known.size() > 200000) shared->known.clear();
        for (const auto& r : read) shared->known[r.first->key] = {r.first->written, r.first->size, r.second};
        if (read.size() == jobs.size() && shared->wanted == ticket && shared->window)
          PostMessageW(shared->window, shared->message, ticket, 0);
      },
      THREAD_PRIORITY_BELOW_NORMAL);
  return false;
}

void TDatesTaken::Cancel() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  ++shared_->wanted;
  shared_->reading = false;
}

bool TDatesTaken::Collect(WPARAM ticket, std::vector<TFileEntry>& entries, const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (ticket != shared_->wanted || !shared_->reading) return false;
  shared_->reading = false;
  for (TFileEntry& e : entries) {
    const auto found = shared_->known.find(ui::LowerCase(ui::JoinPath(folder, e.name)));
    if (found == shared_->known.end() || found->second.written != e.written || found->second.size != e.size) continue;
    e.takenKnown = true;
    e.taken = found->second.taken;
  }
  return true;
}

bool TDatesTaken::Reading() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->reading;
}

}  // namespace browser
