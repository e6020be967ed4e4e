// Reading ahead: the next JPEG picture decoded on a thread of its own while
// the user looks at the current one, and held until the user steps to it;
// beside it, the picture the user just left, for a step back. The thread
// touches no window, no DC of the display and no object of the windowing
// library: it reads its own copy of the file and makes a DIB.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/streams.h"
#include "view/jpeg_image.h"
#include "view/zoom.h"

namespace view {

// How the display will pick the settings of a decode: the user's scale at
// actual size; fitted or zoomed, the reduction the picture control picks
// from the picture's full size and the view.
struct TReadAheadRule {
  TJPEGDecodeSettings settings;  // its scale counts at actual size only
  TZoomMode mode = TZoomMode::ActualSize;
  SIZE area{0, 0};     // the view, when fitted
  TZoomFactor factor;  // when zoomed
};
bool operator==(const TReadAheadRule& a, const TReadAheadRule& b);
inline bool operator!=(const TReadAheadRule& a, const TReadAheadRule& b) { return !(a == b); }

// The settings a picture of this full size (as shown) gets under the rule.
TJPEGDecodeSettings SettingsFor(const TReadAheadRule& rule, SIZE full);

// What tells one version of a file from another without reading it: its
// size and last write time, and, where the volume keeps them exactly (a
// local NTFS volume: not FAT's 2 s, nor a network share's cached times),
// which file it is and when it last changed in any way. Invalid when the
// file cannot be asked.
struct TFileStamp {
  std::uint64_t size = 0, written = 0;
  bool valid = false;
  bool exact = false;  // the three below are known, on such a volume
  std::uint32_t volume = 0;
  std::uint64_t fileId = 0;
  std::uint64_t changed = 0;
  // The system time before the facts were asked (0: not known).
  std::uint64_t askedAfter = 0;
};
// The same size and last write time: worth comparing the bytes.
bool operator==(const TFileStamp& a, const TFileStamp& b);
// The facts of the file at path, asked through a handle opened as the
// display opens a file to load it, for reading with writers denied: where
// that open fails, so would the load.
TFileStamp StampOf(const std::wstring& path);
// The same through a file the caller opened so, asked no sooner than
// askedAfter (a system time).
TFileStamp StampOfOpenFile(HANDLE file, const std::wstring& path, std::uint64_t askedAfter);
// How often a stamp asked the system what its file's volume keeps: once
// for a folder on one volume, however many of its files are stamped.
int VolumeFactsAsked();
// Whether later, taken of the same path, is surely the version earlier was
// taken of, on the facts alone: both exact and alike, and earlier's times
// so far before it was asked that a change since would show in them.
bool SurelySameVersion(const TFileStamp& earlier, const TFileStamp& later);

struct TReadAheadResult {
  std::wstring path;
  TFileStamp stamp;  // taken before the bytes were read, through the same handle
  ui::TMemoryStream bytes;  // empty when the file could not be read whole
  TJPEGDecodeSettings settings;
  TJPEGDecoded decoded;  // no bitmap when reading or decoding failed
};

// The memory of a picture held: its file's bytes and its bitmap.
std::uint64_t HeldBytes(const TReadAheadResult& held);
// What the pictures held besides the one shown may take together: a
// quarter of the machine's memory, and never more than 1 GiB.
std::uint64_t ReadAheadBudget();

class TReadAhead {
 public:
  TReadAhead() = default;
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;
  // Stops a decode under way and ends the thread.
  ~TReadAhead();

  // Reads ahead the picture at path, in place of whatever was held or
  // under way. The thread starts with the first one.
  void Start(const std::wstring& path, const TReadAheadRule& rule);
  // Drops what is read ahead; a decode under way stops soon, unwaited for.
  // The picture kept stays.
  void Cancel();
  // What was read ahead or kept of path, once finished: waits for a decode
  // of it still under way when wait is true, telling running (on the
  // caller's thread) its percentages as the display's own decode would.
  // Anything else is dropped, and nothing is held afterwards.
  std::unique_ptr<TReadAheadResult> Take(const std::wstring& path, bool wait,
                                         const std::function<void(std::uint8_t)>& running = {});

  // Keeps the picture the user just left, decoded under rule, in place of
  // the one kept before, where it fits the budget beside what is read
  // ahead; what does not fit is let go. Says whether it is kept.
  bool Keep(std::unique_ptr<TReadAheadResult> left, const TReadAheadRule& rule);
  void DropKept();
  // The picture kept, "" when none, and the rule it was decoded under.
  std::wstring KeptPath() const;
  TReadAheadRule KeptRule() const;
  // The memory of the pictures held, kept and read ahead.
  std::uint64_t Held() const;

  // The picture held or under way, "" when none, and its rule.
  std::wstring Path() const;
  TReadAheadRule Rule() const;
  // The thread is decoding it; it holds the finished one.
  bool Running() const;
  bool Holding() const;

  struct Tally {
    int started = 0;    // decodes the thread began
    int finished = 0;   // of them, kept to be handed over (failed ones too)
    int stopped = 0;    // ended part of the way by a newer request
    int discarded = 0;  // finished, but no longer wanted
    int refused = 0;    // of the finished, too large for the budget: nothing held
  };
  Tally Counts() const;

  // How files are read: in pieces, so that a stop need not wait for the
  // rest of a large one.
  struct Pieces {
    std::size_t bytes = std::size_t{1} << 24;  // 16 MiB
    std::function<void()> afterEach;    // on the thread, after each piece
    std::function<void()> afterReport;  // on the thread, after each new percentage
  };
  // Tests only: smaller pieces, and looks between them and between the
  // percentages, for the decodes begun after the call.
  void SetPieces(Pieces pieces);

 private:
  enum class State { Idle, Queued, Running, Held };
  void Work();
  // Reads the request of that number and decodes it; stopped says it was
  // ended part of the way by a newer one.
  std::unique_ptr<TReadAheadResult> Run(std::uint64_t job, bool& stopped, bool& refused);
  std::unique_ptr<TReadAheadResult> DropLocked();
  // Whether a picture of need bytes may be read ahead: the picture kept
  // goes to make room (into dropped, to be freed outside the lock).
  bool ClaimLocked(std::uint64_t need, std::uint64_t job, std::unique_ptr<TReadAheadResult>& dropped);

  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::thread thread_;
  bool quit_ = false;
  State state_ = State::Idle;
  // Each request has a new number; a decode whose number is no longer the
  // current one stops at its next progress report.
  std::atomic<std::uint64_t> job_{0};
  std::atomic<int> percent_{0};  // of the decode under way
  std::wstring path_;
  TReadAheadRule rule_;
  std::uint64_t requestedAt_ = 0;  // the system time of the request
  std::uint64_t budget_ = 0;       // asked with the request, on its thread
  std::uint64_t claimed_ = 0;      // what the picture read ahead takes
  std::unique_ptr<TReadAheadResult> held_;
  std::unique_ptr<TReadAheadResult> kept_;
  TReadAheadRule keptRule_;
  Tally tally_;
  Pieces pieces_;
};

}  // namespace view
