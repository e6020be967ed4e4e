// View > order: the file list by name, by name as Explorer sorts it, by
// date taken, by file date or by size, for as long as the program runs.
// Walking, the keys and reading ahead go by the list as it shows.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/unit1.h"
#include "browser/file_list_box.h"
#include "browser/list_order.h"
#include "formats/date_taken.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/streams.h"

namespace {

// The start of the file: a photo's Exif block lies in its first few
// kilobytes. The rare file whose block goes on further is read once more,
// further; past that its write time stands for its date.
constexpr std::size_t kHeads[] = {64 * 1024, 1024 * 1024};

bool ReadDateTaken(const std::wstring& path, std::uint64_t& taken) {
  DWORD error = 0;
  ui::UniqueFile file =
      ui::OpenFileForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, error);
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.Get(), &size)) return false;
  const auto fileSize = static_cast<std::uint64_t>(size.QuadPart);
  std::vector<std::uint8_t> head;
  for (const std::size_t want : kHeads) {
    const std::size_t had = head.size();
    head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(want, fileSize)));
    std::size_t got = had;
    while (got < head.size()) {
      DWORD n = 0;
      if (!ReadFile(file.Get(), head.data() + got, static_cast<DWORD>(head.size() - got), &n, nullptr) || n == 0)
        break;
      got += n;
    }
    head.resize(got);
    formats::ExifDateTime at;
    const formats::Taken found = formats::DateTaken({head.data(), head.size()}, fileSize, at);
    if (found == formats::Taken::None) return false;
    if (found == formats::Taken::NeedMore) {
      if (got == had || got >= fileSize) return false;
      continue;
    }
    const SYSTEMTIME wall{static_cast<WORD>(at.year),  static_cast<WORD>(at.month),  0,
                          static_cast<WORD>(at.day),   static_cast<WORD>(at.hour),   static_cast<WORD>(at.minute),
                          static_cast<WORD>(at.second), 0};
    FILETIME t{};
    if (!SystemTimeToFileTime(&wall, &t)) return false;
    taken = (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
    return true;
  }
  return false;
}

}  // namespace

void TForm1::SetUpListOrder() {
  FileListBox1->DateTaken = ReadDateTaken;
  FileListBox1->OnReordered = [this] {
    // The entry shown has another place; the one after it is another file.
    shownIndex_ = ui::SamePath(FileListBox1->SelectedFilePath(), shownPath_) ? FileListBox1->ItemIndex() : -1;
    readAhead_->Cancel();
    ReadAheadArm();
  };
}

void TForm1::ChooseOrder(ui::TMenuItem* item, browser::TFileOrder order) {
  for (ui::TMenuItem* each : Order1->Items()) each->SetChecked(each == item);
  FileListBox1->SetOrder(order);
}

void TForm1::OrderByName1Click(ui::TObject*) { ChooseOrder(OrderByName1, browser::TFileOrder::Name); }

void TForm1::OrderLogical1Click(ui::TObject*) { ChooseOrder(OrderLogical1, browser::TFileOrder::Logical); }

void TForm1::OrderByDateTaken1Click(ui::TObject*) { ChooseOrder(OrderByDateTaken1, browser::TFileOrder::DateTaken); }

void TForm1::OrderByFileDate1Click(ui::TObject*) { ChooseOrder(OrderByFileDate1, browser::TFileOrder::FileDate); }

void TForm1::OrderBySize1Click(ui::TObject*) { ChooseOrder(OrderBySize1, browser::TFileOrder::Size); }
