// Keys faster than pictures, in the running main window: an entry the
// selection passes while another key waits is neither read nor decoded,
// and the entry the keys stop on loads, decodes and reports as a step to
// it alone would.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "fixtures/jpeg.h"
#include "harness.h"
#include "test_files.h"
#include "ui/paths.h"
#include "ui/streams.h"
#include "ui/system_facts.h"
#include "view/image.h"

using namespace fixtures;
using namespace tavik_test;
using view::TProgressStage;

namespace {

// Pictures of one size, so that their decodes report alike, and of
// different contents, so that each is known by its bytes.
std::vector<std::vector<std::uint8_t>> Photos(int count) {
  std::vector<std::vector<std::uint8_t>> out;
  for (int k = 0; k < count; ++k) {
    JpegShape shape;
    shape.width = 160;
    shape.height = 120;
    shape.quality = 40 + k;
    out.push_back(MakeJpeg(shape));
  }
  return out;
}

// The bytes the display's file streams read, file by file.
class FileReads {
 public:
  FileReads() {
    ui::SetFileReadObserver([this](const std::wstring& p, std::uint64_t n) { bytes_[ui::LowerCase(p)] += n; });
  }
  ~FileReads() { ui::SetFileReadObserver(nullptr); }
  FileReads(const FileReads&) = delete;
  FileReads& operator=(const FileReads&) = delete;
  const std::map<std::wstring, std::uint64_t>& Bytes() const { return bytes_; }

 private:
  std::map<std::wstring, std::uint64_t> bytes_;
};

class HeldKey : public testing::Test {
 protected:
  void SetUp() override {
    form = &tavik_test::App();
    list = form->FileListBox1;
    caption_ = form->Caption();
    own_ = form->Image1->OnProgress;
    ASSERT_TRUE(own_);
    form->Image1->OnProgress = [this](ui::TObject* s, TProgressStage stage, std::uint8_t percent, bool redraw,
                                      const RECT& r, const std::wstring& msg) {
      own_(s, stage, percent, redraw, r, msg);
      if (stage == TProgressStage::psStarting) ++decodes;
      captions.push_back(tavik_test::OwnTextOf(form->Handle()));
    };
    // A clock that stands still: no pause is ever long enough to read
    // ahead, so every picture shown is the display's own load and decode.
    ui::SetTickCountSource([] { return 100000ul; });
  }
  void TearDown() override {
    ui::SetTickCountSource(nullptr);
    form->Image1->OnProgress = own_;
    form->Image1->Picture()->SetGraphic(nullptr);
    form->DirectoryListBox1->SetDirectory(TempFolder());
    tavik_test::PumpPending();
    form->SetCaption(caption_);
  }
  std::vector<std::wstring> Fill(const wchar_t* name, const std::vector<std::vector<std::uint8_t>>& photos) {
    folder_ = std::make_unique<TempDir>(name);
    std::vector<std::wstring> paths;
    for (size_t k = 0; k < photos.size(); ++k) {
      wchar_t file[16];
      swprintf(file, 16, L"p%02zu.jpg", k);
      paths.push_back(folder_->Write(file, photos[k]));
    }
    form->DirectoryListBox1->SetDirectory(folder_->Path());
    tavik_test::PumpPending();
    list->SetFocus();
    return paths;
  }
  view::TJPEGImage* Jpeg() const { return dynamic_cast<view::TJPEGImage*>(form->Image1->Picture()->Graphic()); }
  bool Holds(const std::vector<std::uint8_t>& bytes) const {
    return Jpeg() && Jpeg()->HoldsData(bytes.data(), bytes.size());
  }
  // Until the picture is shown, decoded, and nothing is left to paint.
  bool WaitShown(const std::vector<std::uint8_t>& bytes) {
    const bool shown = tavik_test::WaitFor([&] { return Holds(bytes) && Jpeg()->DecodedBitmap(); });
    tavik_test::PumpPending();
    return shown;
  }
  void Show(int index, const std::vector<std::uint8_t>& bytes) {
    list->SetItemIndex(index);
    list->Click();
    ASSERT_TRUE(WaitShown(bytes));
    decodes = 0;
    captions.clear();
  }
  // Repeats of a key held down, all waiting at once, then its release,
  // and another key after it if asked.
  void HoldDown(int repeats, UINT then = 0) {
    for (int k = 0; k < repeats; ++k) PostMessageW(list->Handle(), WM_KEYDOWN, VK_DOWN, 1 | (1u << 30));
    PostMessageW(list->Handle(), WM_KEYUP, VK_DOWN, 1 | (3u << 30));
    if (then) tavik_test::PostKey(list->Handle(), then);
  }

  TForm1* form = nullptr;
  browser::TFileListBox* list = nullptr;
  int decodes = 0;
  std::vector<std::wstring> captions;

 private:
  view::TProgressEvent own_;
  std::wstring caption_;
  std::unique_ptr<TempDir> folder_;
};

std::map<std::wstring, std::uint64_t> OnlyRead(const std::wstring& path, std::size_t bytes) {
  return {{ui::LowerCase(path), bytes}};
}

// The last key's own selection loads, or, where the keys after it moved
// nothing, the quiet after them does.
TEST_F(HeldKey, KeysWaitingAtOnceLoadOnlyTheEntryTheyStopOn) {
  const struct {
    const char* name;
    int entries, repeats, stop;
    UINT then;
  } cases[] = {{"twenty keys down a list of twenty-five", 25, 20, 20, 0},
               {"twelve keys down a list of six: past its end", 6, 12, 5, 0},
               {"three keys down, then Shift, which moves nothing", 6, 3, 3, VK_SHIFT}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto photos = Photos(c.entries);
    const auto paths = Fill((L"held-" + std::to_wstring(i++)).c_str(), photos);
    // What a step to one such picture alone reports, to compare with.
    Show(1, photos[1]);
    tavik_test::PostKey(list->Handle(), VK_UP);
    ASSERT_TRUE(WaitShown(photos[0]));
    const std::vector<std::wstring> oneStep = captions;
    ASSERT_EQ(decodes, 1);
    ASSERT_FALSE(oneStep.empty());
    decodes = 0;
    captions.clear();

    FileReads reads;
    HoldDown(c.repeats, c.then);
    ASSERT_TRUE(WaitShown(photos[static_cast<size_t>(c.stop)]));
    EXPECT_EQ(list->ItemIndex(), c.stop);
    EXPECT_EQ(reads.Bytes(), OnlyRead(paths[static_cast<size_t>(c.stop)], photos[static_cast<size_t>(c.stop)].size()))
        << "entries passed over were read";
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(captions, oneStep);
  }
}

// Nothing waits for a single key: its picture is loaded while the key is
// handled, before any other message.
TEST_F(HeldKey, ASingleKeyLoadsItsPictureWhileTheKeyIsHandled) {
  const auto photos = Photos(3);
  Fill(L"held-single", photos);
  Show(0, photos[0]);
  for (int k = 1; k < 3; ++k) {
    tavik_test::PostKey(list->Handle(), VK_DOWN);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, list->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    TranslateMessage(&m);
    DispatchMessageW(&m);
    EXPECT_TRUE(Holds(photos[static_cast<size_t>(k)])) << "step " << k;
    ASSERT_TRUE(WaitShown(photos[static_cast<size_t>(k)]));
  }
  EXPECT_EQ(decodes, 2);
}

// A key with nothing waiting behind it shows its picture before the next
// key is handled: keys that each come before the queue empties would
// otherwise load picture after picture and paint none of them.
TEST_F(HeldKey, EachKeyWithNothingWaitingIsPaintedBeforeTheNextKey) {
  const auto photos = Photos(4);
  const auto paths = Fill(L"held-paint", photos);
  Show(0, photos[0]);
  FileReads reads;
  for (int k = 1; k < 4; ++k) {
    tavik_test::PostKey(list->Handle(), VK_DOWN);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, list->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    TranslateMessage(&m);
    DispatchMessageW(&m);
    // The next key comes before any other message is handled.
    ASSERT_TRUE(Holds(photos[static_cast<size_t>(k)])) << "step " << k;
    EXPECT_TRUE(Jpeg()->DecodedBitmap()) << "step " << k << " left to a paint the next key comes before";
    EXPECT_EQ(decodes, k);
  }
  ASSERT_TRUE(WaitShown(photos[3]));
  EXPECT_EQ(decodes, 3);
  std::map<std::wstring, std::uint64_t> each;
  for (size_t k = 1; k < 4; ++k) each[ui::LowerCase(paths[k])] = photos[k].size();
  EXPECT_EQ(reads.Bytes(), each) << "each picture read once";
}

// A file gone since the listing says so when the keys stop on it, once,
// and not when they pass it; the picture on screen stays.
TEST_F(HeldKey, AFileGoneSinceTheListingGivesItsBoxOnlyWhereTheKeysStop) {
  const auto photos = Photos(5);
  const auto paths = Fill(L"held-gone", photos);
  Show(0, photos[0]);
  ASSERT_TRUE(DeleteFileW(paths[2].c_str()));
  ASSERT_TRUE(DeleteFileW(paths[4].c_str()));
  BoxRecorder boxes;
  HoldDown(4);
  ASSERT_TRUE(tavik_test::WaitFor([&] { return list->ItemIndex() == 4 && !boxes.Texts().empty(); }));
  // A second box would come from what is still to be handled.
  tavik_test::PumpPending();
  const std::vector<std::wstring> texts = boxes.Stop();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(L"Cannot open file \"" + paths[4] + L"\""), std::wstring::npos) << texts[0];
  EXPECT_TRUE(Holds(photos[0])) << "a picture passed over took the screen";
  EXPECT_EQ(decodes, 0);
}

}  // namespace
