// The orders the file list can show its entries in, and the dates taken
// that one of them needs, read on a thread of their own so that a folder
// of thousands of photos lists at once and sorts by them once they are in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace browser {

enum class TFileOrder {
  Name,       // letter case ignored, by the user's locale
  Logical,    // as Explorer: the numbers in names by their value
  DateTaken,  // the camera's date, else the file's write time
  FileDate,   // the last write
  Size,
};

// One name in the list, with what the folder's search said of it.
struct TFileEntry {
  std::wstring name;
  std::uint64_t written = 0;  // FILETIME, UTC
  std::uint64_t size = 0;
  // Its place in the list by name, which settles every tie.
  std::size_t nameRank = 0;
  // Local wall-clock time as a FILETIME count, once read; until then the
  // write time stands in.
  bool takenKnown = false;
  std::uint64_t taken = 0;
};

// The date a picture file was taken, as a FILETIME count of the camera's
// own clock; false when the file has none. Called on another thread.
using TDateTakenReader = std::function<bool(const std::wstring& path, std::uint64_t& taken)>;

// The write time as the clock on the wall showed it then, to stand beside
// a camera's date, which has no time zone.
std::uint64_t LocalWallTime(std::uint64_t utcFileTime);

// Puts the entries in the order; ties go by their places by name.
void ArrangeEntries(std::vector<TFileEntry>& entries, TFileOrder order);

// Reads the dates taken of a folder's files on a thread of its own and
// posts `message` to the window when they are all in; dates read once stay
// known while the file's write time and size stay as they were. A file
// without a date, or that cannot be read, takes its write time.
class TDatesTaken {
 public:
  TDatesTaken();
  TDatesTaken(const TDatesTaken&) = delete;
  TDatesTaken& operator=(const TDatesTaken&) = delete;
  ~TDatesTaken();
  // Fills in the dates known already; true when nothing more will come.
  // Otherwise reads the missing ones, in place of any reading before.
  bool Fill(std::vector<TFileEntry>& entries, const std::wstring& folder, const TDateTakenReader& reader,
            HWND window, UINT message);
  // Nothing more comes from the reading under way.
  void Cancel();
  // Fills in what the reading of that ticket (the message's WPARAM) found;
  // false if another reading has been asked for since.
  bool Collect(WPARAM ticket, std::vector<TFileEntry>& entries, const std::wstring& folder);
  bool Reading() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace browser
