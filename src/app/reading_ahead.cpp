// Reading ahead in the main window: while the user looks at a picture
// from the file list, the next entry in the direction of the last step is
// decoded on a thread and shown at once when the user steps to it; the
// picture left stays decoded, for a step back.
#include <windows.h>

#include <cstring>
#include <utility>

#include "app/unit1.h"
#include "browser/file_list_box.h"
#include "ui/paths.h"
#include "ui/streams.h"
#include "ui/system_facts.h"
#include "view/format_table.h"
#include "view/image.h"
#include "view/jpeg_image.h"

namespace {

std::wstring EntryPath(const browser::TFileListBox& list, int index) {
  std::wstring path = list.Directory();
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + list.Item(index);
}

bool IsJpegPath(const std::wstring& path) {
  return view::FindClassByExtension(ui::PathExtension(path)) == &view::TJPEGImage::Class;
}

}  // namespace

view::TReadAheadRule TForm1::ReadAheadRuleNow() const {
  view::TReadAheadRule rule;
  rule.settings = JPEGBoxSettings();
  rule.mode = Image1->ZoomMode();
  rule.area = ScrollBox1->FullClientSize();
  rule.factor = Image1->Factor();
  return rule;
}

void TForm1::NoteListStep() {
  const int index = FileListBox1->ItemIndex();
  if (shownIndex_ >= 0 && index >= 0 && index != shownIndex_) stepDirection_ = index > shownIndex_ ? 1 : -1;
  shownIndex_ = index;
}

void TForm1::ReadAheadAtStart(std::unique_ptr<view::TReadAhead> started) {
  if (started) readAhead_ = std::move(started);
}

void TForm1::ReadAheadStep(const std::wstring& path) {
  if (HandleAllocated()) KillTimer(Handle(), kReadAheadTimer);
  // Never waited for: a key held down passes over pictures.
  if (!ui::SamePath(path, readAhead_->Path())) readAhead_->Cancel();
  // With another key press waiting, as when a key is held down, this
  // picture is passed over: neither waited for nor shown.
  MSG m;
  passingOver_ = PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD);
  // A decode the window waits for shows its percentages as one of the
  // window's own would.
  bool started = false;
  const auto running = [this, &started](std::uint8_t percent) {
    const RECT none{0, 0, 0, 0};
    if (!started) ProgressUpdate(this, view::TProgressStage::psStarting, 0, false, none, std::wstring());
    started = true;
    ProgressUpdate(this, view::TProgressStage::psRunning, percent, false, none, std::wstring());
  };
  ahead_ = readAhead_->Take(path, !passingOver_, running);
  loadedAhead_ = false;
}

void TForm1::ReadAheadLoad(const std::wstring& path, const std::function<void(view::TGraphic&)>& prepare) {
  // The rule the picture being left was shown under.
  const view::TReadAheadRule rule = ReadAheadRuleNow();
  loadedStamp_ = {};
  std::unique_ptr<view::TGraphic> left;
  // The file is read once: where its facts show it surely as the thread
  // read it (or as it was when the user left it), that copy is the
  // picture's. Where they cannot tell, the display reads it and the
  // hand-over compares the two.
  try {
    if (ahead_ && ahead_->bytes.Size() != 0 && view::SurelySameVersion(ahead_->stamp, view::StampOf(path))) {
      loadedStamp_ = ahead_->stamp;
      left = Image1->Picture()->LoadByExtension(path, std::move(ahead_->bytes), prepare);
      loadedAhead_ = true;
    } else if (IsJpegPath(path)) {
      left = ReadAheadLoadStamped(path, prepare);
    } else {
      left = Image1->Picture()->LoadByExtension(path, prepare);
    }
  } catch (...) {
    // No hand-over follows a failed load: its bitmap goes now.
    ahead_.reset();
    throw;
  }
  ReadAheadKeep(std::move(left), rule);
}

std::unique_ptr<view::TGraphic> TForm1::ReadAheadLoadStamped(const std::wstring& path,
                                                             const std::function<void(view::TGraphic&)>& prepare) {
  // Read as the display reads a file, its failures alike; the facts are
  // asked through the same handle before the bytes, so that a picture kept
  // later knows the version it holds.
  const std::uint64_t asked = ui::SystemTimeNow();
  ui::TMemoryStream bytes;
  {
    ui::TFileStream file(path);
    loadedStamp_ = view::StampOfOpenFile(file.Handle(), path, asked);
    // The block is touched before the read: Wine reads into pages never
    // touched at half the speed of the same read into touched ones.
    const std::uint64_t size = file.Remaining();
    bytes.SetSize(size);
    if (size != 0) std::memset(bytes.Writable(), 0, size);
    file.ReadBuffer(bytes.Writable(), size);
  }
  return Image1->Picture()->LoadByExtension(path, std::move(bytes), prepare);
}

void TForm1::ReadAheadKeep(std::unique_ptr<view::TGraphic> left, const view::TReadAheadRule& rule) {
  // Only the graphic loaded for shownPath_, whose file's facts are known,
  // decoded to its end.
  if (!left || left.get() != shownGraphic_ || !shownStamp_.valid) return;
  auto* jpeg = dynamic_cast<view::TJPEGImage*>(left.get());
  if (!jpeg) return;
  auto kept = std::make_unique<view::TReadAheadResult>();
  kept->settings = jpeg->DecodeSettings();
  if (!jpeg->ReleaseDecoded(kept->bytes, kept->decoded)) return;
  kept->path = shownPath_;
  kept->stamp = shownStamp_;
  left.reset();
  readAhead_->Keep(std::move(kept), rule);
}

void TForm1::ReadAheadHandOver(const std::wstring& path) {
  shownPath_ = path;
  shownGraphic_ = Image1->Picture()->Graphic();
  shownStamp_ = loadedStamp_;
  const std::unique_ptr<view::TReadAheadResult> ahead = std::move(ahead_);
  auto* jpeg = dynamic_cast<view::TJPEGImage*>(Image1->Picture()->Graphic());
  // Taken only when it is what the display's own decode would make now:
  // the same bytes, unchanged on disk since, at the same settings. A failed
  // read-ahead leaves the decode, and its error, to the display.
  if (ahead && !passingOver_ && ahead->decoded.bitmap && jpeg && !jpeg->DecodedBitmap() &&
      ahead->settings == jpeg->DecodeSettings() &&
      (loadedAhead_ ||
       (loadedStamp_ == ahead->stamp && jpeg->HoldsData(ahead->bytes.Memory(), ahead->bytes.Size())))) {
    jpeg->AdoptDecoded(std::move(ahead->decoded));
    ++handOvers_;
  }
  loadedAhead_ = false;
  ReadAheadArm();
}

void TForm1::ReadAheadArm() {
  // A timer's message comes only when nothing else is waiting, paints included.
  quietSeen_ = false;
  if (HandleAllocated()) SetTimer(Handle(), kReadAheadTimer, USER_TIMER_MINIMUM, nullptr);
}

void TForm1::ReadAheadIdle() {
  if (HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_PAINT)) != 0) return;
  // The first quiet tick comes as soon as the picture is painted; a user
  // who steps on at once would only wait for a decode begun a moment
  // before. A tick's length of quiet after it, on the program's clock,
  // shows that the user is looking.
  const unsigned long now = ui::TickCount();
  if (!quietSeen_) {
    quietSeen_ = true;
    quietSince_ = now;
    return;
  }
  if (now - quietSince_ < kReadAheadPauseMs) return;
  KillTimer(Handle(), kReadAheadTimer);
  const int index = FileListBox1->ItemIndex();
  if (index < 0 || !ui::SamePath(shownPath_, FileListBox1->SelectedFilePath())) return;
  shownIndex_ = index;
  const int next = index + stepDirection_;
  if (next < 0 || next >= FileListBox1->Count()) return;
  const std::wstring path = EntryPath(*FileListBox1, next);
  if (!IsJpegPath(path)) return;
  const view::TReadAheadRule rule = ReadAheadRuleNow();
  if (ui::SamePath(readAhead_->Path(), path) && readAhead_->Rule() == rule) return;
  // Turned back to the picture just left: it is there already.
  if (ui::SamePath(readAhead_->KeptPath(), path)) return;
  readAhead_->Start(path, rule);
}

void TForm1::ReadAheadSettingsChanged() {
  const view::TReadAheadRule rule = ReadAheadRuleNow();
  // Decoded at other settings, the picture left is no use any more.
  if (!readAhead_->KeptPath().empty() && readAhead_->KeptRule() != rule) readAhead_->DropKept();
  if (readAhead_->Path().empty() || readAhead_->Rule() == rule) return;
  readAhead_->Cancel();
  ReadAheadArm();
}
