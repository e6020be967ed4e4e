// Reading ahead in the running main window: after a pause on a picture the
// next one in the file list is decoded on a thread, and a step to it shows
// exactly what a decode would have shown, at once; what no longer fits is
// dropped, failures wait for the user, and a step elsewhere never waits.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "box_recorder.h"
#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "fixtures/exif.h"
#include "fixtures/jpeg.h"
#include "fixtures/tiff.h"
#include "gdi_count.h"
#include "harness.h"
#include "jpeg_graphics.h"
#include "test_files.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/streams.h"
#include "ui/system_facts.h"
#include "view/image.h"
#include "view/read_ahead.h"

using namespace fixtures;
using namespace tavik_test;
using view::TProgressStage;

namespace {

std::vector<std::uint8_t> Photo(int w, int h, int quality = 90) {
  JpegShape shape;
  shape.width = w;
  shape.height = h;
  shape.quality = quality;
  return MakeJpeg(shape);
}

std::vector<std::uint8_t> SolidPhoto(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  JpegShape shape;
  shape.width = w;
  shape.height = h;
  shape.solid = true;
  shape.colour[0] = r, shape.colour[1] = g, shape.colour[2] = b;
  return MakeJpeg(shape);
}

// The same picture grown to size bytes by comment segments after its
// start: another file of the same size.
std::vector<std::uint8_t> PaddedTo(std::vector<std::uint8_t> jpeg, std::size_t size) {
  std::size_t rest = size - jpeg.size();
  std::vector<std::uint8_t> padding;
  while (rest > 0) {
    // A segment is 4 to 65,537 bytes with its marker and length.
    std::size_t n = std::min<std::size_t>(rest, 65537);
    if (rest - n > 0 && rest - n < 4) n -= 4;
    const std::size_t length = n - 2;
    padding.insert(padding.end(), {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length & 0xFF)});
    padding.insert(padding.end(), n - 4, std::uint8_t{'.'});
    rest -= n;
  }
  jpeg.insert(jpeg.begin() + 2, padding.begin(), padding.end());
  return jpeg;
}

bool SetWriteTime(const std::wstring& path, std::uint64_t written) {
  ui::UniqueFile f(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const FILETIME t{static_cast<DWORD>(written), static_cast<DWORD>(written >> 32)};
  return f && SetFileTime(f.Get(), nullptr, nullptr, &t);
}

// When the read-ahead's requests are made, for files a test has just
// written: an hour on, so that they look settled on disk, as a user's
// photos are; or at the moment the file last changed, however long the
// test has taken since.
class RequestClock {
 public:
  static std::unique_ptr<RequestClock> Settled() {
    return std::unique_ptr<RequestClock>(new RequestClock([] {
      FILETIME now{};
      GetSystemTimeAsFileTime(&now);
      return ((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) + 3600ull * 10000000ull;
    }));
  }
  static std::unique_ptr<RequestClock> JustChanged(const std::wstring& path) {
    const std::uint64_t changed = view::StampOf(path).changed;
    return std::unique_ptr<RequestClock>(new RequestClock([changed] { return changed; }));
  }
  ~RequestClock() { ui::SetSystemTimeSource(nullptr); }
  RequestClock(const RequestClock&) = delete;
  RequestClock& operator=(const RequestClock&) = delete;

 private:
  explicit RequestClock(std::function<std::uint64_t()> source) { ui::SetSystemTimeSource(std::move(source)); }
};

// The bytes the display's file streams read of one file.
class FileReads {
 public:
  explicit FileReads(std::wstring path) : path_(std::move(path)) {
    ui::SetFileReadObserver([this](const std::wstring& p, std::uint64_t n) {
      if (ui::SamePath(p, path_)) bytes_ += n;
    });
  }
  ~FileReads() { ui::SetFileReadObserver(nullptr); }
  FileReads(const FileReads&) = delete;
  FileReads& operator=(const FileReads&) = delete;
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::wstring path_;
  std::uint64_t bytes_ = 0;
};

// A folder of pictures of its own under the temporary folder.
using PictureFolder = tavik_test::TempDir;

// A decode of the file straight through the graphic, at these settings.
std::unique_ptr<view::TJPEGImage> DecodeDirect(const std::wstring& path, const view::TJPEGDecodeSettings& s) {
  auto jpeg = std::make_unique<view::TJPEGImage>();
  jpeg->LoadFromFile(path);
  jpeg->SetScale(s.scale);
  jpeg->SetPixelFormat(s.pixelFormat);
  jpeg->SetGrayscale(s.grayscale);
  jpeg->SetPerformance(s.performance);
  jpeg->SetAutoOrient(s.autoOrient);
  jpeg->DIBNeeded();
  return jpeg;
}

void ExpectSamePixels(const view::TJPEGBitmap& shown, const view::TJPEGBitmap& direct) {
  ASSERT_EQ(shown.Width(), direct.Width());
  ASSERT_EQ(shown.Height(), direct.Height());
  ASSERT_EQ(shown.BitCount(), direct.BitCount());
  EXPECT_EQ(shown.RowsReady(), shown.Height());
  ASSERT_EQ(shown.Colours().size(), direct.Colours().size());
  EXPECT_EQ(std::memcmp(shown.Colours().data(), direct.Colours().data(), shown.Colours().size() * sizeof(RGBQUAD)),
            0);
  GdiFlush();
  const std::size_t rowBytes = static_cast<std::size_t>(shown.Width()) * shown.BitCount() / 8;
  int differing = 0;
  for (int y = 0; y < shown.Height(); ++y)
    if (std::memcmp(shown.Row(y), direct.Row(y), rowBytes) != 0) ++differing;
  EXPECT_EQ(differing, 0) << "rows unlike a direct decode";
}

struct Settings {
  int scale = 0, pixelFormat = 0, colorSpace = 0, performance = 0;
};

class ReadAheadWindow : public testing::Test {
 protected:
  void SetUp() override {
    form = &tavik_test::App();
    list = form->FileListBox1;
    own_ = form->Image1->OnProgress;
    ASSERT_TRUE(own_);
    form->Image1->OnProgress = [this](ui::TObject* s, TProgressStage stage, std::uint8_t percent, bool redraw,
                                      const RECT& r, const std::wstring& msg) {
      own_(s, stage, percent, redraw, r, msg);
      if (stage == TProgressStage::psStarting) ++decodes;
      if (stage == TProgressStage::psRunning) ++running;
      captions.push_back(tavik_test::OwnTextOf(form->Handle()));
    };
    Choose({});
  }
  void TearDown() override {
    ui::SetTickCountSource(nullptr);
    ui::SetSystemTimeSource(nullptr);
    ui::SetPhysicalMemorySource(nullptr);
    form->Image1->OnProgress = own_;
    form->ActualSize1Click(form);
    Choose({});
    if (!form->AutoOrient1->Checked()) form->AutoOrient1Click(form);
    // Out of the test's folders, so that they can go.
    form->DirectoryListBox1->SetDirectory(TempFolder());
    tavik_test::PumpPending();
  }
  void Choose(const Settings& s) {
    form->Scale->SetItemIndex(s.scale);
    form->PixelFormat->SetItemIndex(s.pixelFormat);
    form->ColorSpace->SetItemIndex(s.colorSpace);
    form->Performance->SetItemIndex(s.performance);
    form->SetJPEGOptions(form);
  }
  void Browse(const std::wstring& folder) {
    form->DirectoryListBox1->SetDirectory(folder);
    tavik_test::PumpPending();
    list->SetFocus();
  }
  view::TJPEGImage* Jpeg() const { return dynamic_cast<view::TJPEGImage*>(form->Image1->Picture()->Graphic()); }
  // Until entry `index` is shown, decoded, and nothing is left to paint.
  bool WaitShown(int index) {
    const bool shown =
        tavik_test::WaitFor([&] { return list->ItemIndex() == index && Jpeg() && Jpeg()->DecodedBitmap(); });
    tavik_test::PumpPending();
    return shown;
  }
  void Show(int index) {
    list->SetItemIndex(index);
    list->Click();
    ASSERT_TRUE(WaitShown(index));
  }
  bool WaitHeld(const std::wstring& path) {
    return tavik_test::WaitFor(
        [&] { return form->ReadAhead().Holding() && ui::SamePath(form->ReadAhead().Path(), path); });
  }
  void Step(UINT vk, int index) {
    tavik_test::PostKey(list->Handle(), vk);
    ASSERT_TRUE(WaitShown(index));
  }
  void ResetCounts() {
    decodes = running = 0;
    captions.clear();
  }
  // The shown picture against a direct decode at the settings it has.
  void ExpectShownIsADecodeOf(const std::wstring& path) {
    ASSERT_NE(Jpeg(), nullptr);
    ASSERT_NE(Jpeg()->DecodedBitmap(), nullptr);
    const auto direct = DecodeDirect(path, Jpeg()->DecodeSettings());
    ExpectSamePixels(*Jpeg()->DecodedBitmap(), *direct->DecodedBitmap());
  }

  TForm1* form = nullptr;
  browser::TFileListBox* list = nullptr;
  int decodes = 0, running = 0;
  std::vector<std::wstring> captions;

 private:
  view::TProgressEvent own_;
};

enum class Zoom { Actual, Fit, OneThird };

struct HandOverCase {
  const char* name;
  Settings settings;
  Zoom zoom;
  bool turned;  // the next picture is tagged to be turned a quarter
};

TEST_F(ReadAheadWindow, AStepAfterAPauseShowsThePictureReadAheadWithTheSamePixelsAsADecode) {
  const HandOverCase cases[] = {
      {"1:1 colour", {0, 0, 0, 0}, Zoom::Actual, false},
      {"1:2 8-bit fast", {1, 1, 0, 1}, Zoom::Actual, false},
      {"1:4 grey", {2, 0, 1, 0}, Zoom::Actual, false},
      {"1:8 8-bit grey", {3, 1, 1, 1}, Zoom::Actual, false},
      {"turned by its tag", {0, 0, 0, 0}, Zoom::Actual, true},
      {"fitted", {0, 0, 0, 0}, Zoom::Fit, true},
      {"zoomed to a third", {0, 1, 0, 0}, Zoom::OneThird, false},
  };
  int i = 0;
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder(L"ahead-" + std::to_wstring(i++));
    folder.Write(L"a.jpg", Photo(1200, 900));
    std::vector<std::uint8_t> next = Photo(1201, 899, 80);
    if (c.turned) next = fixtures::WithExif(next, fixtures::OrientationTiff(6));
    const std::wstring b = folder.Write(L"b.jpg", next);
    Choose(c.settings);
    if (c.zoom == Zoom::Fit) form->FitToWindow1Click(form);
    if (c.zoom == Zoom::OneThird) {
      form->Image1->SetZoomFactor({1, 3});
      form->SetJPEGOptions(form);
    }
    Browse(folder.Path());
    Show(0);
    ASSERT_TRUE(WaitHeld(b));
    const int handOvers = form->ReadAheadHandOvers();
    ResetCounts();
    Step(VK_DOWN, 1);
    EXPECT_EQ(form->ReadAheadHandOvers(), handOvers + 1);
    EXPECT_EQ(decodes, 1) << "counted once, as one decode";
    EXPECT_FALSE(form->ReadAhead().Holding());
    const SIZE full = c.turned ? SIZE{899, 1201} : SIZE{1201, 899};
    int reduction = 1 << c.settings.scale;
    if (c.zoom == Zoom::Fit)
      reduction = view::JpegReduction(full, view::FitSize(full, form->ScrollBox1->FullClientSize()));
    if (c.zoom == Zoom::OneThird) reduction = view::JpegReduction(full, view::Zoomed(full, {1, 3}));
    EXPECT_EQ(1 << Jpeg()->Scale(), reduction);
    if (c.zoom != Zoom::Actual) {
      EXPECT_GT(reduction, 1) << "the case picks no reduction";
    }
    EXPECT_EQ(Jpeg()->DecodedBitmap()->Width(), (full.cx + reduction - 1) / reduction);
    ExpectShownIsADecodeOf(b);
    form->ActualSize1Click(form);
  }
}

// Walking on as soon as each picture shows must not wait for a decode
// begun a moment before: reading ahead waits for a pause after the paint.
TEST_F(ReadAheadWindow, ItBeginsOnlyAfterAPauseOnThePaintedPicture) {
  PictureFolder folder(L"ahead-pause");
  folder.Write(L"a.jpg", Photo(1200, 900));
  const std::wstring b = folder.Write(L"b.jpg", Photo(1200, 900, 80));
  Browse(folder.Path());
  // The clock stands still, however long the messages take to handle: no
  // pause passes on it. Each quiet tick of the window's timer reads it.
  const unsigned long frozen = GetTickCount();
  std::atomic<int> reads{0};
  ui::SetTickCountSource([&] {
    ++reads;
    return frozen;
  });
  list->SetItemIndex(0);
  list->Click();
  // Everything the click brought about, the paint included.
  tavik_test::PumpPending();
  ASSERT_TRUE(Jpeg() && Jpeg()->DecodedBitmap());
  // Then quiet ticks after the paint, on the clock that stands still.
  const int painted = reads;
  ASSERT_TRUE(tavik_test::WaitFor([&] { return reads >= painted + 2 || !form->ReadAhead().Path().empty(); }));
  EXPECT_TRUE(form->ReadAhead().Path().empty()) << "begun before the user could look";
  // Time runs again, on from where it stood.
  ui::SetTickCountSource(nullptr);
  EXPECT_TRUE(WaitHeld(b));
}

TEST_F(ReadAheadWindow, APictureReadAheadArrivesWithTheCaptionsOfAShortDecode) {
  PictureFolder folder(L"ahead-caption");
  folder.Write(L"a.jpg", Photo(1001, 751));
  const std::wstring b = folder.Write(L"b.jpg", Photo(1001, 751, 70));
  folder.Write(L"c.jpg", Photo(1001, 751, 75));
  folder.Write(L"d.jpg", Photo(1001, 751, 65));
  // A clock that runs fast: a decode of its own reports its percentages.
  std::atomic<unsigned long> now{10000};
  ui::SetTickCountSource([&] { return now += 150; });
  Browse(folder.Path());
  Show(0);
  ASSERT_TRUE(WaitHeld(b));
  ResetCounts();
  Step(VK_DOWN, 1);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(captions, std::vector<std::wstring>(2, L"Tavik - Картинка Загружена"));
  EXPECT_EQ(form->Caption(), L"Tavik - Картинка Загружена");

  // Beside it, a step to a picture neither read ahead (c) nor kept (a).
  ResetCounts();
  Step(VK_END, 3);
  EXPECT_GT(running, 0);
  EXPECT_EQ(captions.back(), L"Tavik - Картинка Загружена");
  ui::SetTickCountSource(nullptr);
}

TEST_F(ReadAheadWindow, AStepToAPictureStillBeingReadAheadShowsItsPercentagesWhileTheWindowWaits) {
  PictureFolder folder(L"ahead-waited");
  folder.Write(L"a.jpg", Photo(1001, 751));
  const std::wstring b = folder.Write(L"b.jpg", Photo(1001, 751, 70));
  // b's decode stops at its first percentage until the window has shown one.
  std::atomic<bool> held{false}, shown{false};
  form->ReadAhead().SetPieces({std::size_t{1} << 24, {}, [&] {
                                 if (held.exchange(true)) return;
                                 tavik_test::WaitFor([&] { return shown.load(); });
                               }});
  Browse(folder.Path());
  Show(0);
  ASSERT_TRUE(tavik_test::WaitFor([&] { return held.load(); }));
  ASSERT_TRUE(form->ReadAhead().Running());
  ResetCounts();
  // While the window waits, each look at the clock finds 500 ms gone.
  std::vector<std::wstring> seen;
  std::atomic<unsigned long> now{10000};
  ui::SetTickCountSource([&] {
    const std::wstring caption = form->Caption();
    if (seen.empty() || seen.back() != caption) seen.push_back(caption);
    if (caption.rfind(L"Tavik - Загруженно ", 0) == 0) shown = true;
    return now += 600;
  });
  Step(VK_DOWN, 1);
  ui::SetTickCountSource(nullptr);
  form->ReadAhead().SetPieces({});
  EXPECT_TRUE(shown.load()) << "no percentage shown while the window waited";
  // The decode was the thread's: handed over, not done again.
  EXPECT_EQ(running, 0);
  EXPECT_EQ(form->Caption(), L"Tavik - Картинка Загружена");
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), L"Tavik - Картинка Загружена");
  EXPECT_EQ(seen[1].rfind(L"Tavik - Загруженно ", 0), 0u);
  ExpectShownIsADecodeOf(b);
}

enum class Drop { Setting, Folder, Rewritten };

TEST_F(ReadAheadWindow, ASettingAFolderOrAFileChangedOnDiskDropsThePictureReadAhead) {
  const struct {
    const char* name;
    Drop drop;
  } cases[] = {{"a setting", Drop::Setting}, {"the folder", Drop::Folder}, {"the file on disk", Drop::Rewritten}};
  PictureFolder elsewhere(L"ahead-elsewhere");
  elsewhere.Write(L"x.jpg", Photo(64, 48));
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder(L"ahead-drop-" + std::to_wstring(i++));
    folder.Write(L"a.jpg", Photo(1001, 751));
    const std::wstring b = folder.Write(L"b.jpg", Photo(1001, 751, 70));
    Choose({});
    Browse(folder.Path());
    Show(0);
    ASSERT_TRUE(WaitHeld(b));
    std::atomic<unsigned long> now{10000};
    ui::SetTickCountSource([&] { return now += 150; });
    const int handOvers = form->ReadAheadHandOvers();
    switch (c.drop) {
      case Drop::Setting:
        form->ColorSpace->SetItemIndex(1);
        form->ColorSpace->Click();
        break;
      case Drop::Folder:
        Browse(elsewhere.Path());
        Browse(folder.Path());
        list->SetItemIndex(0);
        break;
      case Drop::Rewritten:
        folder.Write(L"b.jpg", SolidPhoto(1001, 751, 200, 40, 90));
        break;
    }
    // At once: a new read-ahead after the change would be as good as a decode.
    ResetCounts();
    Step(VK_DOWN, 1);
    ui::SetTickCountSource(nullptr);
    EXPECT_EQ(form->ReadAheadHandOvers(), handOvers);
    EXPECT_EQ(decodes, 1);
    EXPECT_GT(running, 0) << "not decoded afresh";
    EXPECT_EQ(Jpeg()->Grayscale(), c.drop == Drop::Setting);
    ExpectShownIsADecodeOf(b);
  }
}

TEST_F(ReadAheadWindow, AFailedReadAheadSaysNothingUntilTheUserStepsToIt) {
  PictureFolder folder(L"ahead-broken");
  folder.Write(L"a.jpg", Photo(300, 200));
  JpegShape shape;
  shape.width = 300;
  shape.height = 200;
  const std::wstring b = folder.Write(L"b.jpg", StrayScanHeader(MakeJpeg(shape)));
  BoxRecorder boxes;
  const int finished = form->ReadAhead().Counts().finished;
  Browse(folder.Path());
  Show(0);
  ASSERT_TRUE(WaitHeld(b));
  EXPECT_EQ(form->ReadAhead().Counts().finished, finished + 1);
  // A box shown for it would hold up the loop until the recorder had it.
  tavik_test::PumpPending();
  EXPECT_TRUE(boxes.Texts().empty()) << "the read-ahead's failure was shown";

  ResetCounts();
  const int handOvers = form->ReadAheadHandOvers();
  Step(VK_DOWN, 1);
  ASSERT_TRUE(tavik_test::WaitFor([&] { return !boxes.Texts().empty(); }));
  // A second box would come from what is still to be handled.
  tavik_test::PumpPending();
  const std::vector<std::wstring> texts = boxes.Stop();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], L"Tavik: JPEG error #35.");
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(form->ReadAheadHandOvers(), handOvers);
  EXPECT_EQ(captions.back(), L"Tavik - Картинка Загружена");
}

TEST_F(ReadAheadWindow, AStepElsewhereStopsTheReadAheadPartWayInsteadOfWaitingForIt) {
  PictureFolder folder(L"ahead-busy");
  folder.Write(L"a.jpg", Photo(300, 200));
  folder.Write(L"b.jpg", Photo(300, 200, 70));
  const std::wstring big = folder.Write(L"c.jpg", Photo(6000, 4000, 95));
  Browse(folder.Path());
  Show(0);
  Step(VK_DOWN, 1);  // the last step went down: c is next
  ASSERT_TRUE(tavik_test::WaitFor(
      [&] { return form->ReadAhead().Running() && ui::SamePath(form->ReadAhead().Path(), big); }));
  const view::TReadAhead::Tally before = form->ReadAhead().Counts();
  ResetCounts();
  Step(VK_UP, 0);
  EXPECT_EQ(decodes, 1);
  ASSERT_TRUE(tavik_test::WaitFor(
      [&] {
        const view::TReadAhead::Tally t = form->ReadAhead().Counts();
        return t.stopped + t.finished + t.discarded > before.stopped + before.finished + before.discarded;
      }));
  const view::TReadAhead::Tally after = form->ReadAhead().Counts();
  EXPECT_EQ(after.stopped, before.stopped + 1) << "the big picture's decode was not stopped part-way";
  EXPECT_EQ(after.finished, before.finished);
  EXPECT_NE(list->ItemIndex(), 2);
}

TEST_F(ReadAheadWindow, AKeyHeldDownPassesOverPicturesWithoutDecodingThem) {
  PictureFolder folder(L"ahead-held");
  std::vector<std::wstring> paths;
  for (int k = 0; k < 5; ++k)
    paths.push_back(folder.Write(L"p" + std::to_wstring(k) + L".jpg", Photo(800, 600, 60 + k)));
  Browse(folder.Path());
  Show(0);
  ASSERT_TRUE(WaitHeld(paths[1]));
  const int handOvers = form->ReadAheadHandOvers();
  const int started = form->ReadAhead().Counts().started;
  ResetCounts();
  // Repeats of a key held down, then its release.
  for (int k = 0; k < 3; ++k) PostMessageW(list->Handle(), WM_KEYDOWN, VK_DOWN, 1 | (1u << 30));
  PostMessageW(list->Handle(), WM_KEYUP, VK_DOWN, 1 | (3u << 30));
  ASSERT_TRUE(WaitShown(3));
  EXPECT_EQ(decodes, 1) << "pictures passed over were shown";
  EXPECT_EQ(form->ReadAheadHandOvers(), handOvers);
  ExpectShownIsADecodeOf(paths[3]);
  // Reading ahead goes on from where the user stopped, not from those passed over.
  const std::wstring now = form->ReadAhead().Path();
  EXPECT_TRUE(now.empty() || ui::SamePath(now, paths[4]));
  EXPECT_LE(form->ReadAhead().Counts().started, started + 1);
}

// Loading reads each file once: a picture read ahead, surely unchanged on
// disk since, loads from the thread's copy. A file written a moment before
// the read-ahead began could change again within the same tick of its
// times, unseen: it is read again and compared, as where the volume's
// times say too little.
TEST_F(ReadAheadWindow, AStepToAPictureReadAheadReadsItsFileOnce) {
  const struct {
    const char* name;
    bool settled;
  } cases[] = {{"settled on disk: the copy read ahead", true}, {"written just before: read again", false}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder(L"ahead-once-" + std::to_wstring(i++));
    folder.Write(L"a.jpg", Photo(1200, 900));
    const std::vector<std::uint8_t> next = Photo(1201, 899, 80);
    const std::wstring b = folder.Write(L"b.jpg", next);
    const auto clock = c.settled ? RequestClock::Settled() : RequestClock::JustChanged(b);
    Browse(folder.Path());
    Show(0);
    ASSERT_TRUE(WaitHeld(b));
    const int handOvers = form->ReadAheadHandOvers();
    ResetCounts();
    std::uint64_t read = 0;
    {
      FileReads reads(b);
      Step(VK_DOWN, 1);
      read = reads.Bytes();
    }
    EXPECT_EQ(read, c.settled ? 0 : next.size()) << "bytes the display read of the file";
    EXPECT_EQ(form->ReadAheadHandOvers(), handOvers + 1);
    EXPECT_EQ(decodes, 1);
    ASSERT_NE(Jpeg(), nullptr);
    EXPECT_TRUE(Jpeg()->HoldsData(next.data(), next.size()));
    ExpectShownIsADecodeOf(b);
  }
}

enum class Replace { InPlace, RenamedOver };

// Size and write time alike say nothing: the file's identity, its change
// time, or on the way that reads again, its bytes, show the picture there now.
TEST_F(ReadAheadWindow, AFileReplacedByOneOfTheSameSizeAndWriteTimeShowsAsItIsNow) {
  const struct {
    const char* name;
    Replace replace;
    bool settled;
  } cases[] = {{"rewritten in place, settled", Replace::InPlace, true},
               {"another file renamed over it, settled", Replace::RenamedOver, true},
               {"rewritten in place, written just before", Replace::InPlace, false}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder(L"ahead-replaced-" + std::to_wstring(i++));
    folder.Write(L"a.jpg", Photo(1001, 751));
    const std::vector<std::uint8_t> old = Photo(1001, 751, 70);
    const std::wstring b = folder.Write(L"b.jpg", old);
    const std::vector<std::uint8_t> now = PaddedTo(SolidPhoto(1001, 751, 200, 40, 90), old.size());
    ASSERT_EQ(now.size(), old.size());
    const auto clock = c.settled ? RequestClock::Settled() : RequestClock::JustChanged(b);
    Browse(folder.Path());
    Show(0);
    ASSERT_TRUE(WaitHeld(b));
    const view::TFileStamp before = view::StampOf(b);
    ASSERT_TRUE(before.valid);
    if (c.replace == Replace::InPlace) {
      // Until the change shows in the change time: a rewrite within the
      // tick of the first write leaves it alike, which the settling covers.
      ASSERT_TRUE(tavik_test::WaitFor([&] {
        return WriteBytes(b, now) && SetWriteTime(b, before.written) && view::StampOf(b).changed != before.changed;
      }));
    } else {
      const std::wstring fresh = folder.Write(L"b.new", now);
      ASSERT_TRUE(MoveFileExW(fresh.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
      ASSERT_TRUE(SetWriteTime(b, before.written));
    }
    const view::TFileStamp after = view::StampOf(b);
    ASSERT_TRUE(after == before) << "size or write time differ: not the case";
    if (c.replace == Replace::RenamedOver) {
      ASSERT_NE(after.fileId, before.fileId);
    }
    std::atomic<unsigned long> ticks{10000};
    ui::SetTickCountSource([&] { return ticks += 150; });
    const int handOvers = form->ReadAheadHandOvers();
    ResetCounts();
    Step(VK_DOWN, 1);
    ui::SetTickCountSource(nullptr);
    EXPECT_EQ(form->ReadAheadHandOvers(), handOvers);
    EXPECT_EQ(decodes, 1);
    EXPECT_GT(running, 0) << "not decoded afresh";
    ASSERT_NE(Jpeg(), nullptr);
    EXPECT_TRUE(Jpeg()->HoldsData(now.data(), now.size())) << "the file as it was read ahead";
    ExpectShownIsADecodeOf(b);
  }
}

// A clock that runs fast: a decode of the display's own reports its
// percentages, so that one shows in `running`.
class FastTicks {
 public:
  FastTicks() {
    ui::SetTickCountSource([this] { return now_ += 150; });
  }
  ~FastTicks() { ui::SetTickCountSource(nullptr); }
  FastTicks(const FastTicks&) = delete;
  FastTicks& operator=(const FastTicks&) = delete;

 private:
  std::atomic<unsigned long> now_{10000};
};

// The picture just left stays decoded: a step back shows the very bitmap
// it showed, without a decode, and, where the file is surely as it was
// read, without reading it. Where its facts cannot tell (a file changed a
// moment before, as on volumes of coarse times) it is read and compared.
TEST_F(ReadAheadWindow, AStepBackShowsThePictureLeftWithoutADecode) {
  const struct {
    const char* name;
    bool settled;
  } cases[] = {{"settled on disk: not read", true}, {"written just before: read again", false}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder(L"ahead-back-" + std::to_wstring(i++));
    const std::vector<std::uint8_t> first = Photo(1200, 900);
    const std::wstring a = folder.Write(L"a.jpg", first);
    const std::wstring b = folder.Write(L"b.jpg", Photo(1201, 899, 80));
    const auto clock = c.settled ? RequestClock::Settled() : RequestClock::JustChanged(a);
    FastTicks ticks;
    Browse(folder.Path());
    Show(0);
    const view::TJPEGBitmap* shown = Jpeg()->DecodedBitmap();
    ASSERT_TRUE(WaitHeld(b));
    Step(VK_DOWN, 1);
    EXPECT_TRUE(ui::SamePath(form->ReadAhead().KeptPath(), a));
    const int started = form->ReadAhead().Counts().started;
    const int handOvers = form->ReadAheadHandOvers();
    ResetCounts();
    std::uint64_t read = 0;
    {
      FileReads reads(a);
      Step(VK_UP, 0);
      read = reads.Bytes();
    }
    EXPECT_EQ(read, c.settled ? 0 : first.size()) << "bytes the display read of the file";
    EXPECT_EQ(running, 0) << "decoded again";
    EXPECT_EQ(form->ReadAhead().Counts().started, started) << "decoded again on the thread";
    EXPECT_EQ(Jpeg()->DecodedBitmap(), shown) << "not the bitmap it showed";
    EXPECT_EQ(form->ReadAheadHandOvers(), handOvers + 1);
    EXPECT_EQ(captions, std::vector<std::wstring>(2, L"Tavik - Картинка Загружена"));
    EXPECT_TRUE(Jpeg()->HoldsData(first.data(), first.size()));
    ExpectShownIsADecodeOf(a);
    // And the one it came from is kept in its turn.
    EXPECT_TRUE(ui::SamePath(form->ReadAhead().KeptPath(), b));
  }
}

enum class Rewrite { Whole, SameSizeAndWriteTime };

TEST_F(ReadAheadWindow, AFileChangedAfterItWasLeftIsReadAndDecodedAgain) {
  const struct {
    const char* name;
    Rewrite rewrite;
  } cases[] = {{"rewritten", Rewrite::Whole}, {"same size and write time", Rewrite::SameSizeAndWriteTime}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder(L"ahead-left-changed-" + std::to_wstring(i++));
    const std::vector<std::uint8_t> old = Photo(1001, 751);
    const std::wstring a = folder.Write(L"a.jpg", old);
    const std::wstring b = folder.Write(L"b.jpg", Photo(1001, 751, 70));
    const auto clock = RequestClock::Settled();
    Browse(folder.Path());
    Show(0);
    ASSERT_TRUE(WaitHeld(b));
    Step(VK_DOWN, 1);
    ASSERT_TRUE(ui::SamePath(form->ReadAhead().KeptPath(), a));
    std::vector<std::uint8_t> now = SolidPhoto(1001, 751, 200, 40, 90);
    const view::TFileStamp before = view::StampOf(a);
    if (c.rewrite == Rewrite::Whole) {
      ASSERT_TRUE(WriteBytes(a, now));
    } else {
      now = PaddedTo(now, old.size());
      ASSERT_TRUE(tavik_test::WaitFor([&] {
        return WriteBytes(a, now) && SetWriteTime(a, before.written) && view::StampOf(a).changed != before.changed;
      }));
      ASSERT_TRUE(view::StampOf(a) == before) << "size or write time differ: not the case";
    }
    FastTicks ticks;
    ResetCounts();
    std::uint64_t read = 0;
    {
      FileReads reads(a);
      Step(VK_UP, 0);
      read = reads.Bytes();
    }
    EXPECT_EQ(read, now.size());
    EXPECT_GT(running, 0) << "not decoded afresh";
    ASSERT_NE(Jpeg(), nullptr);
    EXPECT_TRUE(Jpeg()->HoldsData(now.data(), now.size())) << "the file as it was left";
    ExpectShownIsADecodeOf(a);
  }
}

enum class Leave { Setting, Zoom, Folder };

// Decoded at other settings, or for another folder, the picture left is
// of no use: it goes at once, not at the next step.
TEST_F(ReadAheadWindow, ASettingTheZoomOrTheFolderDropsThePictureLeft) {
  const struct {
    const char* name;
    Leave leave;
  } cases[] = {{"a setting", Leave::Setting}, {"the zoom", Leave::Zoom}, {"the folder", Leave::Folder}};
  PictureFolder elsewhere(L"ahead-left-elsewhere");
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder(L"ahead-left-drop-" + std::to_wstring(i++));
    const std::wstring a = folder.Write(L"a.jpg", Photo(1001, 751));
    const std::wstring b = folder.Write(L"b.jpg", Photo(1001, 751, 70));
    Choose({});
    form->ActualSize1Click(form);
    Browse(folder.Path());
    Show(0);
    ASSERT_TRUE(WaitHeld(b));
    Step(VK_DOWN, 1);
    ASSERT_TRUE(ui::SamePath(form->ReadAhead().KeptPath(), a));
    switch (c.leave) {
      case Leave::Setting:
        form->ColorSpace->SetItemIndex(1);
        form->ColorSpace->Click();
        break;
      case Leave::Zoom:
        form->ZoomOut1Click(form);
        break;
      case Leave::Folder:
        Browse(elsewhere.Path());
        Browse(folder.Path());
        list->SetItemIndex(1);
        break;
    }
    tavik_test::PumpPending();
    EXPECT_EQ(form->ReadAhead().KeptPath(), L"");
    FastTicks ticks;
    ResetCounts();
    Step(VK_UP, 0);
    EXPECT_GT(running, 0) << "not decoded afresh";
    EXPECT_EQ(Jpeg()->Grayscale(), c.leave == Leave::Setting);
    ExpectShownIsADecodeOf(a);
  }
}

// The pictures held beside the one shown, the one left and the one ahead,
// fit a quarter of the machine's memory: the one ahead comes first, and a
// picture larger than all of it is held neither way.
TEST_F(ReadAheadWindow, WhatIsHeldFitsAQuarterOfTheMachinesMemory) {
  enum class Fits { Both, One, None };
  const struct {
    const char* name;
    Fits fits;
  } cases[] = {{"room for both", Fits::Both}, {"room for one", Fits::One}, {"room for none", Fits::None}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder(L"ahead-budget-" + std::to_wstring(i++));
    std::vector<std::wstring> paths;
    std::uint64_t largest = 0, smallest = ~std::uint64_t{0};
    for (int k = 0; k < 3; ++k) {
      const std::vector<std::uint8_t> photo = Photo(1200, 900, 70 + 5 * k);
      paths.push_back(folder.Write(L"p" + std::to_wstring(k) + L".jpg", photo));
      // The file's bytes and a 24-bit bitmap of rows of whole words.
      const std::uint64_t held = photo.size() + 1200 * 3 * 900;
      largest = std::max(largest, held);
      smallest = std::min(smallest, held);
    }
    const std::uint64_t budget =
        c.fits == Fits::Both ? 3 * largest : c.fits == Fits::One ? largest * 3 / 2 : smallest / 2;
    ui::SetPhysicalMemorySource([budget] { return 4 * budget; });
    ASSERT_EQ(view::ReadAheadBudget(), budget);
    Browse(folder.Path());
    const view::TReadAhead::Tally before = form->ReadAhead().Counts();
    Show(0);
    ASSERT_TRUE(WaitHeld(paths[1]));
    Step(VK_DOWN, 1);
    ASSERT_TRUE(WaitHeld(paths[2]));
    const view::TReadAhead& ahead = form->ReadAhead();
    EXPECT_LE(ahead.Held(), budget);
    EXPECT_EQ(ui::SamePath(ahead.KeptPath(), paths[0]), c.fits == Fits::Both);
    EXPECT_EQ(ahead.Held() != 0, c.fits != Fits::None);
    EXPECT_EQ(ahead.Counts().refused - before.refused, c.fits == Fits::None ? 2 : 0);

    // What is not held is decoded when the user gets there.
    FastTicks ticks;
    ResetCounts();
    Step(VK_UP, 0);
    EXPECT_EQ(running > 0, c.fits != Fits::Both);
    ExpectShownIsADecodeOf(paths[0]);
    ui::SetPhysicalMemorySource(nullptr);
  }
  // Never more than 1 GiB, however much memory there is.
  ui::SetPhysicalMemorySource([] { return std::uint64_t{64} << 30; });
  EXPECT_EQ(view::ReadAheadBudget(), std::uint64_t{1} << 30);
}

// Started with a picture, the program reads and decodes it on the
// read-ahead's thread while the window is made: the window reads nothing
// of it and shows what a plain open shows.
TEST_F(ReadAheadWindow, AStartWithAPictureReadsItOnceAndShowsWhatAnOpenShows) {
  PictureFolder folder(L"ahead-start");
  const std::vector<std::uint8_t> photo = fixtures::WithExif(Photo(1500, 1000), fixtures::OrientationTiff(6));
  const std::wstring path = folder.Write(L"start.jpg", photo);
  folder.Write(L"other.jpg", Photo(64, 48));
  const auto clock = RequestClock::Settled();

  // In the list: other.jpg, start.jpg.
  form->OpenPath(path);
  ASSERT_TRUE(WaitShown(1));
  const auto opened = DecodeDirect(path, Jpeg()->DecodeSettings());
  ExpectShownIsADecodeOf(path);
  form->OpenPath(folder.Path() + L"\\other.jpg");
  ASSERT_TRUE(WaitShown(0));

  const int handOvers = form->ReadAheadHandOvers();
  ResetCounts();
  std::uint64_t read = 0;
  {
    FileReads reads(path);
    std::unique_ptr<view::TReadAhead> started = ReadStartPicture(path);
    ASSERT_NE(started, nullptr);
    const view::TReadAhead* thread = started.get();
    form->ReadAheadAtStart(std::move(started));
    EXPECT_EQ(&form->ReadAhead(), thread) << "not the read-ahead's own thread";
    form->OpenAtStart(path);
    ASSERT_TRUE(WaitShown(1));
    read = reads.Bytes();
  }
  EXPECT_EQ(read, 0u) << "bytes the window read of the file";
  EXPECT_EQ(form->ReadAhead().Counts().started, 1) << "decodes on the thread";
  EXPECT_EQ(running, 0);
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(form->ReadAheadHandOvers(), handOvers + 1);
  EXPECT_EQ(captions, std::vector<std::wstring>(2, L"Tavik - Картинка Загружена"));
  ExpectSamePixels(*Jpeg()->DecodedBitmap(), *opened->DecodedBitmap());
  EXPECT_EQ(Jpeg()->Width(), 1000);

  // Nothing to read ahead of a path that is no JPEG picture, or a device.
  EXPECT_EQ(ReadStartPicture(folder.Write(L"x.bmp", std::vector<std::uint8_t>(20, 0))), nullptr);
  EXPECT_EQ(ReadStartPicture(L"NUL.jpg"), nullptr);
  EXPECT_EQ(ReadStartPicture(L""), nullptr);
}

// What stands for the bytes: the file's facts, when each is alike, exact,
// and settled before the read-ahead was asked for.
TEST(FileStamp, OnlyExactAlikeAndSettledFactsStandForTheBytes) {
  constexpr std::uint64_t kSecond = 10000000;
  view::TFileStamp base;
  base.valid = base.exact = true;
  base.size = 1000;
  base.written = 500 * kSecond;
  base.changed = base.written + 7;
  base.volume = 0x43000000;
  base.fileId = 42;
  base.askedAfter = base.changed + 3 * kSecond;
  using Change = std::function<void(view::TFileStamp& earlier, view::TFileStamp& later)>;
  const struct {
    const char* name;
    Change change;
    bool sure;
  } cases[] = {
      {"all alike and settled", [](view::TFileStamp&, view::TFileStamp&) {}, true},
      {"another size", [](view::TFileStamp&, view::TFileStamp& l) { l.size += 1; }, false},
      {"another write time", [](view::TFileStamp&, view::TFileStamp& l) { l.written += 1; }, false},
      {"another file", [](view::TFileStamp&, view::TFileStamp& l) { l.fileId += 1; }, false},
      {"another volume", [](view::TFileStamp&, view::TFileStamp& l) { l.volume += 1; }, false},
      {"changed since", [](view::TFileStamp&, view::TFileStamp& l) { l.changed += 1; }, false},
      {"times not exact now (FAT, a share)", [](view::TFileStamp&, view::TFileStamp& l) { l.exact = false; }, false},
      {"times not exact then", [](view::TFileStamp& e, view::TFileStamp&) { e.exact = false; }, false},
      {"gone now", [](view::TFileStamp&, view::TFileStamp& l) { l = {}; }, false},
      {"asked a second after it changed",
       [](view::TFileStamp& e, view::TFileStamp&) { e.askedAfter = e.changed + kSecond; }, false},
      {"asked a second after it was written, changed long before",
       [](view::TFileStamp& e, view::TFileStamp& l) {
         e.written = l.written = e.askedAfter - kSecond;
         e.changed = l.changed = e.askedAfter - 10 * kSecond;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view::TFileStamp earlier = base, later = base;
    c.change(earlier, later);
    EXPECT_EQ(view::SurelySameVersion(earlier, later), c.sure);
  }
}

// On the test machine's own volume the facts are there to be had.
TEST(FileStamp, AFileOnALocalVolumeIsKnownByItsIdentityAndChangeTime) {
  const std::vector<std::uint8_t> photo = Photo(64, 48);
  const std::wstring path = WriteTempFile(L"stamp-facts.jpg", photo);
  const view::TFileStamp s = view::StampOf(path);
  ASSERT_TRUE(s.valid);
  EXPECT_EQ(s.size, photo.size());
  EXPECT_TRUE(s.exact) << "the volume's times are not taken for exact";
  EXPECT_NE(s.fileId, 0u);
  EXPECT_GE(s.changed, s.written);
  EXPECT_FALSE(view::StampOf(path + L".gone").valid);
}

// What a volume keeps is asked once for a folder, not for each file a
// step stamps; another folder is asked anew, and its files are as exact.
TEST(FileStamp, AFoldersVolumeIsAskedOnceForAllItsFiles) {
  const TempDir one, two;
  const std::vector<std::uint8_t> photo = Photo(16, 16);
  const std::wstring a = one.Write(L"a.jpg", photo), b = one.Write(L"b.jpg", photo),
                     c = one.Write(L"c.jpg", photo), d = two.Write(L"d.jpg", photo);
  const int before = view::VolumeFactsAsked();
  for (const std::wstring& path : {a, b, c, a}) EXPECT_TRUE(view::StampOf(path).exact);
  EXPECT_EQ(view::VolumeFactsAsked() - before, 1) << "the volume was asked for each file of one folder";
  EXPECT_TRUE(view::StampOf(d).exact);
  EXPECT_EQ(view::VolumeFactsAsked() - before, 2) << "another folder was taken for the one before";
}

// The read-ahead on its own: however it ends, it leaves no bitmap or
// other GDI object behind.
TEST(ReadAhead, LeavesNoGdiObjectBehindHoweverItEnds) {
  const std::wstring path = WriteTempFile(L"ahead-alone.jpg", Photo(2000, 1500));
  view::TReadAheadRule rule;
  enum class End { DestroyedRunning, DestroyedHolding, Cancelled, Taken };
  const struct {
    const char* name;
    End end;
  } cases[] = {{"destroyed while decoding", End::DestroyedRunning},
               {"destroyed while holding", End::DestroyedHolding},
               {"cancelled", End::Cancelled},
               {"taken and released", End::Taken}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned long before = tavik_test::GdiObjectCount();
    {
      view::TReadAhead ahead;
      ahead.Start(path, rule);
      if (c.end != End::DestroyedRunning) {
        ASSERT_TRUE(tavik_test::WaitFor([&] { return ahead.Holding(); }));
      }
      if (c.end == End::Cancelled) {
        ahead.Cancel();
        EXPECT_FALSE(ahead.Holding());
      }
      if (c.end == End::Taken) {
        std::unique_ptr<view::TReadAheadResult> r = ahead.Take(path, false);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->decoded.bitmap, nullptr);
        EXPECT_EQ(r->decoded.bitmap->Width(), 2000);
        EXPECT_FALSE(ahead.Holding());
      }
    }
    EXPECT_EQ(tavik_test::GdiObjectCount(), before);
  }
}

TEST(ReadAhead, ATakeWaitsForTheDecodeOfThatPictureAndDropsAnyOther) {
  const std::wstring path = WriteTempFile(L"ahead-wait.jpg", Photo(3000, 2000));
  const std::wstring other = WriteTempFile(L"ahead-other.jpg", Photo(64, 48));
  view::TReadAhead ahead;
  ahead.Start(path, {});
  EXPECT_EQ(ahead.Take(other, true), nullptr);
  EXPECT_TRUE(ahead.Path().empty()) << "a take of another picture keeps the read-ahead";
  ahead.Start(path, {});
  std::unique_ptr<view::TReadAheadResult> r = ahead.Take(path, true);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->decoded.bitmap, nullptr);
  EXPECT_EQ(r->decoded.bitmap->Height(), 2000);
  const auto direct = DecodeDirect(path, r->settings);
  ExpectSamePixels(*r->decoded.bitmap, *direct->DecodedBitmap());
}

// A stop while the file is being read ends the read after the piece under
// way: a step elsewhere, or the window closing, does not wait for the
// rest of a large file. Small pieces make a modest file several.
TEST(ReadAhead, AStopWhileTheFileIsReadReadsNoFurtherPiece) {
  const std::vector<std::uint8_t> photo = Photo(800, 600);
  const std::wstring path = WriteTempFile(L"ahead-pieces.jpg", photo);
  constexpr std::size_t kPiece = 4096;
  const int wholeFile = static_cast<int>((photo.size() + kPiece - 1) / kPiece);
  ASSERT_GE(wholeFile, 4) << "too small a file to tell a stop from the end";

  // Unstopped, the file is read in all its pieces and decoded.
  {
    view::TReadAhead ahead;
    std::atomic<int> pieces{0};
    ahead.SetPieces({kPiece, [&] { ++pieces; }, {}});
    ahead.Start(path, {});
    std::unique_ptr<view::TReadAheadResult> r = ahead.Take(path, true);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->bytes.Size(), photo.size());
    EXPECT_EQ(std::memcmp(r->bytes.Memory(), photo.data(), photo.size()), 0);
    EXPECT_NE(r->decoded.bitmap, nullptr);
    EXPECT_EQ(pieces, wholeFile);
  }

  view::TReadAhead ahead;
  std::atomic<int> pieces{0};
  std::atomic<bool> cancelled{false};
  // The first piece read holds the thread until the read-ahead is stopped.
  ahead.SetPieces({kPiece, [&] {
                     if (++pieces == 1) tavik_test::WaitFor([&] { return cancelled.load(); });
                   },
                   {}});
  ahead.Start(path, {});
  ASSERT_TRUE(tavik_test::WaitFor([&] { return pieces == 1; }));
  ahead.Cancel();
  cancelled = true;
  ASSERT_TRUE(tavik_test::WaitFor([&] {
    const view::TReadAhead::Tally t = ahead.Counts();
    return t.stopped + t.finished + t.discarded == 1;
  }));
  EXPECT_EQ(ahead.Counts().stopped, 1);
  EXPECT_EQ(pieces, 1) << "read on after the stop";
}

}  // namespace

