// View > order in the running main window: the file list by name, by name
// with numbers by value, by date taken, by file date and by size, over a
// folder of real files the test makes; the keys and reading ahead going by
// the order shown, the choice kept from folder to folder, and the selected
// file kept when the list sorts again.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "fixtures/bmp.h"
#include "fixtures/date_taken.h"
#include "fixtures/exif.h"
#include "fixtures/jpeg.h"
#include "harness.h"
#include "test_files.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "view/image.h"

using tavik_test::WaitFor;

namespace {

// The submenu's items, top to bottom.
enum Item { kByName, kLogical, kByDateTaken, kByFileDate, kBySize };

std::uint64_t Utc(int year, int month, int day) {
  const SYSTEMTIME st{static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day), 12, 0, 0, 0};
  FILETIME t{};
  SystemTimeToFileTime(&st, &t);
  return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

void SetWriteTime(const std::wstring& path, std::uint64_t written) {
  ui::UniqueFile f(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const FILETIME t{static_cast<DWORD>(written), static_cast<DWORD>(written >> 32)};
  ASSERT_TRUE(f && SetFileTime(f.Get(), nullptr, nullptr, &t)) << "cannot set a fixture's write time";
}

// A small JPEG photo, with a date taken if one is given, grown by comment
// blocks to exactly `size` bytes.
std::vector<std::uint8_t> Photo(const char* taken, std::size_t size) {
  fixtures::JpegShape shape;
  shape.width = 48;
  shape.height = 32;
  std::vector<std::uint8_t> jpeg = fixtures::MakeJpeg(shape);
  if (taken) {
    fixtures::DateTakenFields f;
    f.date = taken;
    jpeg = fixtures::WithExif(jpeg, fixtures::DateTakenTiff(f));
  }
  EXPECT_LT(jpeg.size() + 4, size) << "the photo is larger than the size asked for";
  std::size_t rest = size - jpeg.size();
  std::vector<std::uint8_t> padding;
  while (rest > 0) {
    std::size_t n = std::min<std::size_t>(rest, 60000);
    if (rest - n > 0 && rest - n < 4) n -= 4;
    padding.insert(padding.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((n - 2) >> 8),
                                   static_cast<std::uint8_t>((n - 2) & 0xFF)});
    padding.insert(padding.end(), n - 4, std::uint8_t{'.'});
    rest -= n;
  }
  jpeg.insert(jpeg.begin() + 2, padding.begin(), padding.end());
  return jpeg;
}

struct FileRow {
  const wchar_t* name;
  const char* taken;  // JPEG with this date taken; nullptr: none
  std::size_t size;   // of a JPEG; a bitmap's is its pixels'
  int bmpSide;        // a square bitmap of this side instead of a JPEG
  std::uint64_t written;
};

// Each order puts these five in another sequence; the photos' dates taken
// lie a day apart from each other and from the write times, so the time
// zone the machine runs in changes none of them.
const std::vector<FileRow>& Table() {
  static const std::vector<FileRow> rows = {
      {L"img10.jpg", "2019:01:05 12:00:00", 3000, 0, Utc(2020, 3, 1)},
      {L"img2.jpg", nullptr, 9000, 0, Utc(2019, 1, 3)},
      {L"IMG1.bmp", nullptr, 0, 40, Utc(2021, 1, 1)},
      {L"img100.jpg", "2019:01:04 12:00:00", 6000, 0, Utc(2018, 6, 1)},
      {L"img20.bmp", nullptr, 0, 4, Utc(2019, 6, 1)},
  };
  return rows;
}

void WriteRows(const tavik_test::TempDir& dir, const std::vector<FileRow>& rows) {
  for (const FileRow& row : rows) {
    const std::wstring path =
        row.bmpSide ? dir.Write(row.name, fixtures::SolidBmp24(row.bmpSide, row.bmpSide, RGB(200, 100, 50)))
                    : dir.Write(row.name, Photo(row.taken, row.size));
    SetWriteTime(path, row.written);
  }
}

// The names in each order, the submenu's items top to bottom.
const std::vector<std::wstring> kExpected[] = {
    {L"IMG1.bmp", L"img10.jpg", L"img100.jpg", L"img2.jpg", L"img20.bmp"},
    {L"IMG1.bmp", L"img2.jpg", L"img10.jpg", L"img20.bmp", L"img100.jpg"},
    {L"img2.jpg", L"img100.jpg", L"img10.jpg", L"img20.bmp", L"IMG1.bmp"},
    {L"img100.jpg", L"img2.jpg", L"img20.bmp", L"img10.jpg", L"IMG1.bmp"},
    {L"img20.bmp", L"img10.jpg", L"IMG1.bmp", L"img100.jpg", L"img2.jpg"},
};

class ListOrder : public testing::Test {
 protected:
  void SetUp() override {
    form = &tavik_test::App();
    list = form->FileListBox1;
  }
  void TearDown() override {
    Choose(kByName);
    form->DirectoryListBox1->SetDirectory(tavik_test::TempFolder());
    tavik_test::PumpPending();
  }
  void Browse(const std::wstring& folder) {
    form->DirectoryListBox1->SetDirectory(folder);
    tavik_test::PumpPending();
    list->SetFocus();
  }
  static HMENU OrderMenu() {
    HMENU view = GetSubMenu(GetMenu(Form1->Handle()), 2);
    return GetSubMenu(view, GetMenuItemCount(view) - 1);
  }
  // As the user picks it from the menu; posted, as a click would come.
  void ChooseLeavingDates(Item item) {
    PostMessageW(form->Handle(), WM_COMMAND, GetMenuItemID(OrderMenu(), item), 0);
    tavik_test::PumpPending();
  }
  // And waits until any dates taken are read and the list sorted by them.
  void Choose(Item item) {
    ChooseLeavingDates(item);
    ASSERT_TRUE(WaitFor([&] { return !list->ReadingDatesTaken(); }));
    tavik_test::PumpPending();
  }
  // The entries as the list draws them; the control holds the same names.
  std::vector<std::wstring> Items() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->Item(i));
    std::vector<std::wstring> held;
    const int count = static_cast<int>(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[MAX_PATH] = {};
      SendMessageW(list->Handle(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      held.push_back(text);
    }
    EXPECT_EQ(held, out) << "the list control does not hold the names it shows";
    return out;
  }
  int IndexOf(const std::wstring& name) const {
    for (int i = 0; i < list->Count(); ++i)
      if (list->Item(i) == name) return i;
    return -1;
  }
  // What each run of the list's click handler loaded, the window's own
  // handler still running.
  void Spy() {
    saved_ = list->OnClick;
    spying_ = std::make_unique<tavik_test::HandlerSwap>(list->OnClick, [this](ui::TObject* sender) {
      loaded.push_back(list->SelectedFilePath());
      saved_(sender);
    });
  }
  // A key to the list, and the load it brings.
  void Key(UINT vk) {
    const size_t before = loaded.size();
    tavik_test::PostKey(list->Handle(), vk);
    ASSERT_TRUE(WaitFor([&] { return loaded.size() > before; }));
    tavik_test::PumpPending();
  }

  TForm1* form = nullptr;
  browser::TFileListBox* list = nullptr;
  std::vector<std::wstring> loaded;

 private:
  ui::TNotifyEvent saved_;
  std::unique_ptr<tavik_test::HandlerSwap> spying_;
};

TEST_F(ListOrder, EachOrderSortsTheListWithItsDotInTheMenuAndTheMovingKeysWalkIt) {
  tavik_test::TempDir dir(L"order-table");
  WriteRows(dir, Table());
  Browse(dir.Path());
  EXPECT_EQ(Items(), kExpected[kByName]) << "the list starts by name";
  Spy();
  for (Item item : {kLogical, kByDateTaken, kByFileDate, kBySize, kByName}) {
    SCOPED_TRACE("order " + std::to_string(item));
    ASSERT_NO_FATAL_FAILURE(Choose(item));
    EXPECT_EQ(Items(), kExpected[item]);
    // One item of the five shows a dot, the chosen one.
    for (int i = 0; i < 5; ++i) {
      MENUITEMINFOW mii{};
      mii.cbSize = sizeof mii;
      mii.fMask = MIIM_FTYPE | MIIM_STATE;
      ASSERT_TRUE(GetMenuItemInfoW(OrderMenu(), static_cast<UINT>(i), TRUE, &mii));
      EXPECT_NE(mii.fType & MFT_RADIOCHECK, 0u) << i;
      EXPECT_EQ((mii.fState & MFS_CHECKED) != 0, i == item) << i;
    }
    // End, Home, then Down to the end: each loads the next in this order.
    list->SetItemIndex(1);
    loaded.clear();
    for (UINT vk : {VK_END, VK_HOME, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}) ASSERT_NO_FATAL_FAILURE(Key(vk));
    std::vector<std::wstring> expected = {dir.Path() + L"\\" + kExpected[item].back()};
    for (const std::wstring& name : kExpected[item]) expected.push_back(dir.Path() + L"\\" + name);
    EXPECT_EQ(loaded, expected);
  }
}

TEST_F(ListOrder, TheOrderChosenHoldsInEveryFolderBrowsedTo) {
  tavik_test::TempDir table(L"order-table"), other(L"order-other");
  WriteRows(table, Table());
  WriteRows(other, {{L"a.jpg", nullptr, 5000, 0, Utc(2019, 1, 1)},
                    {L"b.jpg", nullptr, 4000, 0, Utc(2019, 1, 2)},
                    {L"c.jpg", nullptr, 3000, 0, Utc(2019, 1, 3)}});
  Browse(table.Path());
  ASSERT_NO_FATAL_FAILURE(Choose(kBySize));
  Browse(other.Path());
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"c.jpg", L"b.jpg", L"a.jpg"}));
  Browse(table.Path());
  EXPECT_EQ(Items(), kExpected[kBySize]);
  // Listed again, as after a change of mask, it is still by size.
  list->ReadFileNames();
  EXPECT_EQ(Items(), kExpected[kBySize]);
  EXPECT_NE(GetMenuState(OrderMenu(), kBySize, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(OrderMenu(), kByName, MF_BYPOSITION) & MF_CHECKED, 0u);
}

// Ties, whatever the order, go by name.
TEST_F(ListOrder, FilesAlikeInWhatTheOrderComparesStayInNameOrder) {
  tavik_test::TempDir dir(L"order-ties");
  // The same size, write time and date taken; only the names differ.
  WriteRows(dir, {{L"b.jpg", "2019:01:04 12:00:00", 4000, 0, Utc(2019, 1, 3)},
                  {L"C.jpg", "2019:01:04 12:00:00", 4000, 0, Utc(2019, 1, 3)},
                  {L"a.jpg", "2019:01:04 12:00:00", 4000, 0, Utc(2019, 1, 3)}});
  Browse(dir.Path());
  for (Item item : {kLogical, kByDateTaken, kByFileDate, kBySize}) {
    SCOPED_TRACE("order " + std::to_string(item));
    ASSERT_NO_FATAL_FAILURE(Choose(item));
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"a.jpg", L"b.jpg", L"C.jpg"}));
  }
}

// A date taken past the first kilobytes of the file is read still: here
// after 200 KB of comments.
TEST_F(ListOrder, ADateTakenFarIntoTheFileIsReadToo) {
  tavik_test::TempDir dir(L"order-far");
  WriteRows(dir, {{L"early.jpg", nullptr, 3000, 0, Utc(2019, 6, 1)},
                  {L"late.jpg", "2019:01:01 12:00:00", 200000, 0, Utc(2020, 1, 1)},
                  {L"near.jpg", "2019:03:01 12:00:00", 3000, 0, Utc(2020, 2, 1)}});
  Browse(dir.Path());
  ASSERT_NO_FATAL_FAILURE(Choose(kByDateTaken));
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"late.jpg", L"near.jpg", L"early.jpg"}));
}

TEST_F(ListOrder, ANewOrderKeepsTheSelectedFileSelectedAndShownWithoutLoadingIt) {
  tavik_test::TempDir dir(L"order-keep");
  WriteRows(dir, Table());
  Browse(dir.Path());
  Spy();
  list->SetItemIndex(IndexOf(L"img2.jpg"));
  list->Click();
  ASSERT_EQ(loaded.size(), 1u);
  const view::TGraphic* shown = form->Image1->Picture()->Graphic();
  ASSERT_NE(shown, nullptr);
  for (Item item : {kBySize, kByFileDate, kLogical, kByDateTaken, kByName}) {
    SCOPED_TRACE("order " + std::to_string(item));
    ASSERT_NO_FATAL_FAILURE(Choose(item));
    EXPECT_EQ(list->SelectedFilePath(), dir.Path() + L"\\img2.jpg");
    EXPECT_EQ(loaded.size(), 1u) << "the picture was loaded again";
    EXPECT_EQ(form->Image1->Picture()->Graphic(), shown);
  }
  // And Down goes on from it in the order now shown.
  ASSERT_NO_FATAL_FAILURE(Choose(kBySize));
  ASSERT_NO_FATAL_FAILURE(Key(VK_UP));
  EXPECT_EQ(loaded.back(), dir.Path() + L"\\img100.jpg");
}

// The dates taken of a big folder could take a while to read: the list
// shows at once by the write times, the window goes on, and when the dates
// are in the list sorts again with the selected file still selected.
TEST_F(ListOrder, DatesTakenAreReadOffTheWindowsThreadAndTheSelectedFileStaysSelectedWhenTheyCome) {
  // A folder of its own, so no date of it has been read before.
  tavik_test::TempDir dir;
  WriteRows(dir, Table());
  Browse(dir.Path());
  struct Gate {
    ui::UniqueKernel release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> asked{0};
  };
  auto gate = std::make_shared<Gate>();
  const browser::TDateTakenReader real = list->DateTaken;
  list->DateTaken = [gate, real](const std::wstring& path, std::uint64_t& taken) {
    ++gate->asked;
    WaitForSingleObject(gate->release.Get(), tavik_test::kHungMs);
    return real(path, taken);
  };
  // Opened whatever happens below, so that no thread waits on.
  struct Opener {
    Gate& gate;
    ~Opener() { SetEvent(gate.release.Get()); }
  } opener{*gate};
  Spy();
  ChooseLeavingDates(kByDateTaken);
  ASSERT_TRUE(WaitFor([&] { return gate->asked > 0; }));
  EXPECT_TRUE(list->ReadingDatesTaken());
  EXPECT_EQ(Items(), kExpected[kByFileDate]) << "the write times stand in while the dates are read";
  // The window goes on meanwhile.
  list->SetItemIndex(IndexOf(L"img20.bmp"));
  ASSERT_NO_FATAL_FAILURE(Key(VK_DOWN));
  EXPECT_EQ(loaded.back(), dir.Path() + L"\\img10.jpg");
  SetEvent(gate->release.Get());
  ASSERT_TRUE(WaitFor([&] { return !list->ReadingDatesTaken(); }));
  tavik_test::PumpPending();
  EXPECT_EQ(Items(), kExpected[kByDateTaken]);
  EXPECT_EQ(list->SelectedFilePath(), dir.Path() + L"\\img10.jpg");
  EXPECT_EQ(loaded.size(), 1u) << "sorting again loaded a picture";
  ASSERT_NO_FATAL_FAILURE(Key(VK_DOWN));
  EXPECT_EQ(loaded.back(), dir.Path() + L"\\img20.bmp");
  list->DateTaken = real;
}

TEST_F(ListOrder, ReadingAheadTakesTheNextFileInTheOrderShownAndFollowsANewOrder) {
  tavik_test::TempDir dir(L"order-ahead");
  // By name a, b, c; by size b, a, c.
  WriteRows(dir, {{L"a.jpg", nullptr, 6000, 0, Utc(2019, 1, 1)},
                  {L"b.jpg", nullptr, 3000, 0, Utc(2019, 1, 2)},
                  {L"c.jpg", nullptr, 9000, 0, Utc(2019, 1, 3)}});
  Browse(dir.Path());
  const auto held = [&](const wchar_t* name) {
    return WaitFor([&] {
      return form->ReadAhead().Holding() && ui::SamePath(form->ReadAhead().Path(), dir.Path() + L"\\" + name);
    });
  };
  list->SetItemIndex(IndexOf(L"b.jpg"));
  list->Click();
  ASSERT_TRUE(held(L"c.jpg")) << "by name, c follows b";
  ASSERT_NO_FATAL_FAILURE(Choose(kBySize));
  ASSERT_EQ(list->ItemIndex(), 0);
  EXPECT_TRUE(held(L"a.jpg")) << "by size, a follows b";
  const int handOvers = form->ReadAheadHandOvers();
  Spy();
  ASSERT_NO_FATAL_FAILURE(Key(VK_DOWN));
  EXPECT_EQ(loaded.back(), dir.Path() + L"\\a.jpg");
  EXPECT_EQ(form->ReadAheadHandOvers(), handOvers + 1) << "a was not shown from what was read ahead";
  EXPECT_TRUE(held(L"c.jpg")) << "by size, c follows a";
}

}  // namespace
