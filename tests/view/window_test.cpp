// The real main window in this process: File > Open with the system's
// dialog, LoadPicture's two answers to a failure as the user sees them,
// and the display area's size, scroll bars, opacity and pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "browser/file_list_box.h"
#include "fixtures/bmp.h"
#include "fixtures/bytes.h"
#include "fixtures/ico.h"
#include "fixtures/image.h"
#include "fixtures/win32/gdi_metafiles.h"
#include "harness.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/exceptions.h"
#include "view/format_table.h"
#include "view/image.h"

namespace {

using fixtures::Bytes;

// Control ids of the explorer-style Open dialog.
constexpr int kFileTypeBox = 0x470;  // cmb1
constexpr int kFileNameBox = 0x47C;  // cmb13
constexpr int kFileNameEdit = 0x480;  // edt1

// How the display looked when the window was made, before any test here
// loaded a picture into it: the tests of one suite share the window, in
// any order.
struct DisplayAtStart {
  bool seen = false;
  int width = 0, height = 0;
  bool empty = false, horzBar = false, vertBar = false;
};
DisplayAtStart displayAtStart;

TForm1& App() {
  TForm1& form = tavik_test::App();
  if (!displayAtStart.seen) {
    tavik_test::PumpPending();
    displayAtStart = {true,
                      form.Image1->Width(),
                      form.Image1->Height(),
                      form.Image1->Picture()->Graphic() == nullptr,
                      form.ScrollBox1->HorzBarVisible(),
                      form.ScrollBox1->VertBarVisible()};
  }
  return form;
}
using tavik_test::WaitFor;
using tavik_test::OwnTextOf;
using tavik_test::WaitFor;

// Visible dialogs (#32770) of this process; with a caption, only those.
std::vector<HWND> Dialogs(const wchar_t* caption = nullptr) {
  return tavik_test::TopLevelWindows(GetCurrentProcessId(), L"#32770", caption, 0, OwnTextOf);
}

// The Open dialog: a dialog of ours that has the file-type box.
HWND WaitForOpenDialog(int timeoutMs = tavik_test::kHungMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND d : Dialogs())
          if (GetDlgItem(d, kFileTypeBox)) found = d;
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

std::wstring BoxText(HWND box) {
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(c, cls, 32);
    if (_wcsicmp(cls, L"Static") == 0 && (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return OwnTextOf(c);
  }
  return L"";
}

void PressOk(HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

// Types a path into the dialog's name box and confirms it.
void ConfirmPath(HWND dialog, const std::wstring& path) {
  HWND name = GetDlgItem(dialog, kFileNameBox);
  if (!name) name = GetDlgItem(dialog, kFileNameEdit);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG, tavik_test::kHungMs,
                      &ignored);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void Cancel(HWND dialog) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

// Runs body on a second thread while the GUI thread pumps; whatever the
// body leaves open is cancelled, so a failing test fails instead of hanging.
void WithWatcher(const std::function<void()>& body, const std::function<void()>& act) {
  tavik_test::Watcher watcher([&] {
    body();
    // Whatever is still open now would hold the GUI thread for good.
    if (!WaitFor([] { return Dialogs().empty(); }))
      for (HWND d : Dialogs()) PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
  });
  act();
  watcher.Join();
}

void PressF3() {
  PostMessageW(Form1->Handle(), WM_KEYDOWN, VK_F3, 1);
  PostMessageW(Form1->Handle(), WM_KEYUP, VK_F3, 1 | (3u << 30));
}

// What the display shows at a point of Image1, after painting.
COLORREF ScreenPixel(int x, int y) {
  tavik_test::PumpPending();
  UpdateWindow(Form1->ScrollBox1->Handle());
  UpdateWindow(Form1->Image1->Handle());
  ui::WindowDC dc(Form1->Image1->Handle());
  return GetPixel(dc.Get(), x, y);
}

COLORREF Background() { return GetSysColor(COLOR_BTNFACE); }

bool BoxesDisabled(TForm1& f) {
  return !f.Scale->Enabled() && !f.PixelFormat->Enabled() && !f.ColorSpace->Enabled() && !f.Performance->Enabled();
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Start-up fills the table with the JPEG module's two entries: without
// them the whole-table checks below would have nothing to check.
bool JpegRegistered() { return view::FindClassByExtension(L"jpeg") != nullptr; }
constexpr const char* kJpegMissing = "start-up did not register the JPEG module's entries";

TEST(StartUp, FilterAndMaskAreBuiltFromTheWholeTable) {
  TForm1& form = App();
  ASSERT_TRUE(JpegRegistered()) << kJpegMissing;
  const std::wstring filter = form.OpenDialog1->Filter;
  const std::wstring mask = form.FileListBox1->Mask();
  // The system's imaging component adds its four after the JPEG pair, and
  // the kinds of the system's other decoders after those: newest first.
  const std::wstring ours = L"*.tiff;*.tif;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";
  ASSERT_GT(mask.size(), ours.size());
  EXPECT_EQ(mask.substr(mask.size() - ours.size() - 1), L";" + ours);
  EXPECT_NE(mask.find(L"*.tga;"), std::wstring::npos) << "Wine's Targa decoder";
  EXPECT_EQ(filter.rfind(L"All (" + mask + L")|" + mask + L"|", 0), 0u);
  const std::wstring oursDescribed =
      L"|TIFF Image File (*.tiff)|*.tiff|TIFF Image File (*.tif)|*.tif|GIF Image File (*.gif)|*.gif|"
      L"PNG Image File (*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
      L"Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";
  ASSERT_GT(filter.size(), oursDescribed.size());
  EXPECT_EQ(filter.substr(filter.size() - oursDescribed.size()), oursDescribed);
  // A pair for "All" and one for each pattern.
  const auto patterns = std::count(mask.begin(), mask.end(), L';') + 1;
  EXPECT_EQ(std::count(filter.begin(), filter.end(), L'|'), 2 * (patterns + 1) - 1);
  // The dialog's texts are the platform's, English, beside a Russian program.
  EXPECT_TRUE(std::none_of(filter.begin(), filter.end(), [](wchar_t c) { return c >= 0x80; }));
}

TEST(StartUp, JpegSpellingsFindOneKind) {
  App();
  ASSERT_TRUE(JpegRegistered()) << kJpegMissing;
  const view::TGraphicClass* jpeg = view::FindClassByExtension(L"jpeg");
  for (const wchar_t* ext : {L"jpg", L"JPG", L"Jpg", L"jpeg", L"JPEG"})
    EXPECT_EQ(view::FindClassByExtension(ext), jpeg) << Narrow(ext);
  EXPECT_EQ(Narrow(jpeg->name), "TJPEGImage");
  EXPECT_EQ(view::FindClassByExtension(L"jpe"), nullptr);
}

TEST(StartUp, JpegFilesOfAnySpellingReachTheJpegKind) {
  App();
  ASSERT_TRUE(JpegRegistered()) << kJpegMissing;
  tavik_test::TempDir dir;
  for (const wchar_t* name : {L"empty.JPG", L"empty.Jpeg", L"empty.jpg"}) {
    view::TPicture picture;
    // An empty JPEG file loads: its header is not read when it has no bytes.
    picture.LoadByExtension(dir.Write(name, Bytes{}));
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(Narrow(picture.Graphic()->GraphicClass().name), "TJPEGImage") << Narrow(name);
    EXPECT_EQ(picture.Width(), 0);
  }
  view::TPicture picture;
  try {
    picture.LoadByExtension(dir.Write(L"text.jpg", std::string("Just text, more than 14 bytes.")));
    ADD_FAILURE() << "no failure";
  } catch (const ui::EInvalidGraphic& e) {
    EXPECT_EQ(Narrow(e.ClassName()), "EJPEG");
    EXPECT_EQ(Narrow(e.Message()), "JPEG error #53");
  }
}

class Display : public testing::Test {
 protected:
  void SetUp() override { form = &App(); }
  void Load(const std::wstring& path) {
    LoadPictureAccess::Load(*form, path);
    tavik_test::PumpPending();
  }
  void ScrollToEnd() {
    SendMessageW(form->ScrollBox1->Handle(), WM_HSCROLL, SB_BOTTOM, 0);
    SendMessageW(form->ScrollBox1->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  }
  TForm1* form = nullptr;
  tavik_test::TempDir dir;
};

TEST_F(Display, StartsEmptyWithoutScrollBars) {
  EXPECT_EQ(displayAtStart.width, 225);
  EXPECT_EQ(displayAtStart.height, 177);
  EXPECT_TRUE(displayAtStart.empty) << "a picture on show at start";
  EXPECT_FALSE(displayAtStart.horzBar);
  EXPECT_FALSE(displayAtStart.vertBar);
  EXPECT_EQ(form->FileListBox1->Mask(), view::BuildFileMask(view::TGraphic::Class));
  EXPECT_EQ(form->OpenDialog1->Filter, view::BuildOpenFilter(view::TGraphic::Class));
}

TEST_F(Display, PictureSizeDrivesTheControlAndTheScrollBars) {
  Load(dir.Write(L"big.bmp", fixtures::SolidBmp24(900, 700, RGB(255, 0, 0))));
  EXPECT_EQ(form->Image1->Width(), 900);
  EXPECT_EQ(form->Image1->Height(), 700);
  EXPECT_TRUE(form->ScrollBox1->HorzBarVisible());
  EXPECT_TRUE(form->ScrollBox1->VertBarVisible());
  EXPECT_EQ(form->ScrollBox1->HorzExtent(), 900);
  EXPECT_EQ(ScreenPixel(0, 0), RGB(255, 0, 0));
  Load(dir.Write(L"small.bmp", fixtures::SolidBmp24(100, 80, RGB(0, 0, 255))));
  EXPECT_EQ(form->Image1->Width(), 100);
  EXPECT_EQ(form->Image1->Height(), 80);
  EXPECT_FALSE(form->ScrollBox1->HorzBarVisible());
  EXPECT_FALSE(form->ScrollBox1->VertBarVisible());
  EXPECT_EQ(ScreenPixel(99, 79), RGB(0, 0, 255));
}

TEST_F(Display, ScrollPositionIsKeptForALargerPictureAndClampedForASmallerOne) {
  Load(dir.Write(L"big.bmp", fixtures::SolidBmp24(1000, 800, RGB(255, 0, 0))));
  ScrollToEnd();
  const int h = form->ScrollBox1->HorzPosition(), v = form->ScrollBox1->VertPosition();
  ASSERT_GT(h, 0);
  ASSERT_GT(v, 0);
  Load(dir.Write(L"bigger.bmp", fixtures::SolidBmp24(1400, 1100, RGB(0, 255, 0))));
  EXPECT_EQ(form->ScrollBox1->HorzPosition(), h);
  EXPECT_EQ(form->ScrollBox1->VertPosition(), v);
  EXPECT_EQ(form->Image1->Left(), -h);
  // Wider than the view but not as tall: across to its right edge, up to 0.
  Load(dir.Write(L"wide.bmp", fixtures::SolidBmp24(700, 100, RGB(0, 0, 255))));
  EXPECT_FALSE(form->ScrollBox1->VertBarVisible());
  EXPECT_EQ(form->ScrollBox1->VertPosition(), 0);
  ASSERT_TRUE(form->ScrollBox1->HorzBarVisible());
  const int visible = form->ScrollBox1->ClientWidth();
  EXPECT_EQ(form->ScrollBox1->HorzPosition(), 700 - visible);
  EXPECT_EQ(ScreenPixel(699, 99), RGB(0, 0, 255));
  Load(dir.Write(L"tiny.bmp", fixtures::SolidBmp24(50, 40, RGB(0, 0, 255))));
  EXPECT_EQ(form->ScrollBox1->HorzPosition(), 0);
  EXPECT_EQ(form->Image1->Left(), 0);
  EXPECT_EQ(form->Image1->Top(), 0);
}

TEST_F(Display, UnreadableFileLeavesABlankDisplayOfThePreviousSize) {
  Load(dir.Write(L"big.bmp", fixtures::SolidBmp24(800, 600, RGB(255, 0, 0))));
  ASSERT_EQ(ScreenPixel(10, 10), RGB(255, 0, 0));
  Load(dir.Write(L"text.bmp", std::string("This is not a bitmap, only text.")));
  EXPECT_EQ(form->Image1->Picture()->Graphic(), nullptr);
  EXPECT_EQ(form->Image1->Width(), 800);
  EXPECT_EQ(form->Image1->Height(), 600);
  EXPECT_TRUE(form->ScrollBox1->HorzBarVisible());
  EXPECT_TRUE(form->ScrollBox1->VertBarVisible());
  EXPECT_FALSE(form->Image1->Opaque());
  EXPECT_EQ(ScreenPixel(10, 10), Background());
  EXPECT_TRUE(BoxesDisabled(*form));
}

TEST_F(Display, EmptyBitmapKeepsTheControlSize) {
  Load(dir.Write(L"pic.bmp", fixtures::SolidBmp24(300, 200, RGB(255, 0, 0))));
  Load(dir.Write(L"empty.bmp", Bytes{}));
  ASSERT_NE(form->Image1->Picture()->Graphic(), nullptr);
  EXPECT_EQ(form->Image1->Width(), 300);
  EXPECT_EQ(form->Image1->Height(), 200);
  EXPECT_FALSE(form->Image1->Opaque());
  EXPECT_EQ(ScreenPixel(10, 10), Background());
  EXPECT_TRUE(BoxesDisabled(*form));
}

TEST_F(Display, BitmapsAreOpaqueIconsAndMetafilesTransparent) {
  Load(dir.Write(L"pic.bmp", fixtures::SolidBmp24(300, 200, RGB(255, 0, 0))));
  EXPECT_TRUE(form->Image1->Opaque());
  EXPECT_FALSE(form->Image1->Picture()->Graphic()->Transparent());

  const int size = GetSystemMetrics(SM_CXICON);
  Load(dir.Write(L"i.ico", fixtures::Icon({{size, RGB(0, 0, 255), true}})));
  EXPECT_EQ(form->Image1->Width(), size);
  EXPECT_TRUE(form->Image1->Picture()->Graphic()->Transparent());
  EXPECT_FALSE(form->Image1->Opaque());
  EXPECT_EQ(ScreenPixel(size / 2, size / 2), RGB(0, 0, 255));

  Load(dir.Write(L"m.emf", fixtures::EnhancedMetafile(200, 100, RGB(0, 255, 0))));
  EXPECT_EQ(form->Image1->Width(), 200);
  EXPECT_TRUE(form->Image1->Picture()->Graphic()->Transparent());
  EXPECT_FALSE(form->Image1->Opaque());
  EXPECT_EQ(ScreenPixel(20, 50), RGB(0, 255, 0));
  // The background shows where the metafile draws nothing.
  EXPECT_EQ(ScreenPixel(180, 50), Background());
}

// One row of the failure table as the user meets it: through File > Open
// (F3), with LoadPicture in the menu command and the error dialog behind it.
struct ScreenCase {
  const char* name;
  const wchar_t* file;  // nullptr: an empty path; else written unless missing
  Bytes bytes;
  bool missing = false;
  const wchar_t* boxText = nullptr;  // nullptr: no box, an empty viewer
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class FailureOnScreen : public testing::TestWithParam<ScreenCase> {};

Bytes TextBytes(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

TEST_P(FailureOnScreen, ShowsAnEmptyViewerOrTheErrorBoxWithThePreviousPicture) {
  const ScreenCase& c = GetParam();
  TForm1& form = App();
  tavik_test::TempDir dir;
  LoadPictureAccess::Load(form, dir.Write(L"previous.bmp", fixtures::SolidBmp24(320, 240, RGB(255, 0, 0))));
  ASSERT_EQ(ScreenPixel(5, 5), RGB(255, 0, 0));
  const view::TGraphic* previous = form.Image1->Picture()->Graphic();
  std::wstring path;
  if (c.file) path = c.missing ? dir.Path() + L"\\" + c.file : dir.Write(c.file, c.bytes);

  // The menu command loads the path as Open1Click does after the dialog.
  ui::TNotifyEvent saved = form.Open1->OnClick;
  std::atomic<bool> handled{false};
  form.Open1->OnClick = [&](ui::TObject*) {
    // Set however LoadPicture ends, before a failure reaches the error box.
    struct Finished {
      std::atomic<bool>& flag;
      ~Finished() { flag = true; }
    } finished{handled};
    LoadPictureAccess::Load(form, path);
  };
  std::wstring shown;
  bool boxSeen = false;
  tavik_test::LoopMark mark;
  WithWatcher(
      [&] {
        if (!WaitFor([&] { return handled.load(); })) return;
        // A failure reaches the error box before the GUI thread handles a
        // mark posted now: the box is made by then, if there is one.
        HWND box = mark.DialogAfterPending();
        if (!box || !IsWindowVisible(box) || OwnTextOf(box) != L"Tavik") return;
        boxSeen = true;
        shown = BoxText(box);
        PressOk(box);
      },
      [&] { PressF3(); });
  form.Open1->OnClick = saved;
  tavik_test::PumpPending();

  if (c.boxText) {
    ASSERT_TRUE(boxSeen);
    const std::wstring expected = c.missing ? L"Cannot open file \"" + path + L"\". " : c.boxText;
    EXPECT_EQ(Narrow(shown.substr(0, expected.size())), Narrow(expected));
    EXPECT_EQ(shown.back(), L'.');
    EXPECT_EQ(form.Image1->Picture()->Graphic(), previous);
    EXPECT_EQ(ScreenPixel(5, 5), RGB(255, 0, 0));
  } else {
    EXPECT_FALSE(boxSeen) << Narrow(shown);
    EXPECT_EQ(form.Image1->Picture()->Graphic(), nullptr);
    EXPECT_EQ(form.Image1->Width(), 320);
    EXPECT_EQ(ScreenPixel(5, 5), Background());
  }
  EXPECT_TRUE(BoxesDisabled(form));
}

std::vector<ScreenCase> ScreenCases() {
  Bytes emf = fixtures::EnhancedMetafile(40, 20, RGB(255, 0, 0));
  emf.resize(emf.size() - 8);
  Bytes table = fixtures::Bitmap(fixtures::BmpKind::Bits8);
  table.resize(54 + 100);
  // The record after the header claims 0 bytes: the system's player looped
  // on it forever.
  Bytes zeroRecord = fixtures::EnhancedMetafile(40, 20, RGB(255, 0, 0));
  const std::size_t header = zeroRecord[4] | zeroRecord[5] << 8;
  zeroRecord[header + 4] = zeroRecord[header + 5] = zeroRecord[header + 6] = zeroRecord[header + 7] = 0;
  return {
      {"EmptyPath", nullptr, {}},
      {"DotInFolderOnly", L"photo", TextBytes("BM")},
      {"UnknownExtension", L"photo.webp", TextBytes("RIFF")},
      {"TextAsGif", L"text.gif", TextBytes("GIF89a, and no more.")},
      {"TextAsPng", L"text.png", TextBytes("Just text, more than 14 bytes.")},
      {"MissingPng", L"gone.png", {}, true, L"Cannot open file"},
      {"TextAsBmp", L"text.bmp", TextBytes("Just text, more than 14 bytes.")},
      {"TextAsIco", L"text.ico", TextBytes("Just text, more than 14 bytes.")},
      {"TextAsWmf", L"text.wmf", TextBytes("Just text, more than 14 bytes.")},
      {"TextAsEmf", L"text.emf", TextBytes("Just text, more than 14 bytes.")},
      {"TextAsJpg", L"text.jpg", TextBytes("Just text, more than 14 bytes.")},
      {"PlainWmf", L"plain.wmf", fixtures::WindowsMetafileBody(100, RGB(0, 0, 0))},
      {"EmfRecordOfSizeZero", L"zero.emf", zeroRecord},
      {"MissingFile", L"gone.bmp", {}, true, L"Cannot open file"},
      {"FiveByteBmp", L"five.bmp", TextBytes("BM123"), false, L"Stream read error."},
      {"BmpCutInColourTable", L"table.bmp", table, false, L"Stream read error."},
      {"EmptyIco", L"empty.ico", {}, false, L"Stream read error."},
      {"ShortEmf", L"short.emf", emf, false, L"Stream read error."},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureOnScreen, testing::ValuesIn(ScreenCases()),
                         [](const testing::TestParamInfo<ScreenCase>& row) { return row.param.name; });

// The dialog's file name and type as the test found them, put back when it
// ends: the next test in the process meets the dialog as it would first.
class DialogChoiceRestore {
 public:
  explicit DialogChoiceRestore(ui::TOpenDialog& dialog)
      : dialog_(dialog), fileName_(dialog.FileName), filterIndex_(dialog.FilterIndex) {}
  DialogChoiceRestore(const DialogChoiceRestore&) = delete;
  DialogChoiceRestore& operator=(const DialogChoiceRestore&) = delete;
  ~DialogChoiceRestore() {
    dialog_.FileName = fileName_;
    dialog_.FilterIndex = filterIndex_;
  }

 private:
  ui::TOpenDialog& dialog_;
  std::wstring fileName_;
  int filterIndex_;
};

TEST(OpenDialog, F3OffersEveryTypeAndShowsTheConfirmedFile) {
  TForm1& form = App();
  DialogChoiceRestore restore(*form.OpenDialog1);
  tavik_test::TempDir dir;
  const std::wstring path = dir.Write(L"shown.bmp", fixtures::Bitmap(fixtures::BmpKind::Bits24));
  std::vector<std::wstring> types;
  std::wstring nameAtStart = L"<none>";
  RECT rect{};
  HWND active = form.Handle();
  tavik_test::LoopMark mark;
  WithWatcher(
      [&] {
        HWND dialog = WaitForOpenDialog();
        if (!dialog) return;
        // What the dialog queued for itself while it was made is done by
        // the time the GUI thread handles a mark posted now.
        mark.Post();
        if (!WaitFor([&] { return mark.Handled(); })) return;
        GetWindowRect(dialog, &rect);
        HWND typeBox = GetDlgItem(dialog, kFileTypeBox);
        const LRESULT n = SendMessageW(typeBox, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
          wchar_t buf[512] = {};
          SendMessageW(typeBox, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
          types.push_back(buf);
        }
        HWND name = GetDlgItem(dialog, kFileNameBox);
        nameAtStart = OwnTextOf(name ? name : GetDlgItem(dialog, kFileNameEdit));
        ConfirmPath(dialog, path);
      },
      [&] { PressF3(); });
  tavik_test::PumpPending();

  // The pairs of the filter, "All (...)" first.
  const std::wstring filter = view::BuildOpenFilter(view::TGraphic::Class);
  std::vector<std::wstring> pairs;
  for (size_t at = 0, field = 0; at <= filter.size(); ++field) {
    const size_t bar = std::min(filter.find(L'|', at), filter.size());
    if (field % 2 == 0) pairs.push_back(filter.substr(at, bar - at));
    at = bar + 1;
  }
  EXPECT_EQ(types, pairs);
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types[0].rfind(L"All (", 0), 0u);
  EXPECT_EQ(nameAtStart, L"");

  // Centred across the monitor, a third of the free height above.
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST), &mi);
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  EXPECT_NEAR(rect.left, mi.rcMonitor.left + (mi.rcMonitor.right - mi.rcMonitor.left - w) / 2, 1);
  EXPECT_NEAR(rect.top, mi.rcMonitor.top + (mi.rcMonitor.bottom - mi.rcMonitor.top - h) / 3, 1);

  EXPECT_EQ(Narrow(form.OpenDialog1->FileName), Narrow(path));
  EXPECT_EQ(form.OpenDialog1->FilterIndex, 1);
  EXPECT_EQ(form.Image1->Width(), fixtures::kWidth);
  for (int x = 0; x < fixtures::kWidth; ++x) EXPECT_EQ(ScreenPixel(x, 0), fixtures::PatternColour(x, 0));
}

TEST(OpenDialog, CancelKeepsPictureNameAndType) {
  TForm1& form = App();
  DialogChoiceRestore restore(*form.OpenDialog1);
  tavik_test::TempDir dir;
  const std::wstring path = dir.Write(L"kept.bmp", fixtures::SolidBmp24(60, 40, RGB(255, 0, 0)));
  WithWatcher(
      [&] {
        if (HWND dialog = WaitForOpenDialog()) ConfirmPath(dialog, path);
      },
      [&] { PressF3(); });
  tavik_test::PumpPending();
  ASSERT_EQ(form.OpenDialog1->FileName, path);
  const view::TGraphic* shown = form.Image1->Picture()->Graphic();
  std::wstring nameAtStart;
  tavik_test::LoopMark mark;
  WithWatcher(
      [&] {
        HWND dialog = WaitForOpenDialog();
        if (!dialog) return;
        // What the dialog queued for itself while it was made is done by
        // the time the GUI thread handles a mark posted now.
        mark.Post();
        if (!WaitFor([&] { return mark.Handled(); })) return;
        HWND name = GetDlgItem(dialog, kFileNameBox);
        if (!name) name = GetDlgItem(dialog, kFileNameEdit);
        nameAtStart = OwnTextOf(name);
        HWND typeBox = GetDlgItem(dialog, kFileTypeBox);
        SendMessageW(typeBox, CB_SETCURSEL, 2, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeBox, CBN_SELCHANGE), reinterpret_cast<LPARAM>(typeBox));
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"other.bmp"), SMTO_ABORTIFHUNG,
                            tavik_test::kHungMs, &ignored);
        Cancel(dialog);
      },
      [&] { PressF3(); });
  tavik_test::PumpPending();
  EXPECT_NE(nameAtStart.find(L"kept.bmp"), std::wstring::npos) << Narrow(nameAtStart);
  EXPECT_EQ(form.OpenDialog1->FileName, path);
  EXPECT_EQ(form.OpenDialog1->FilterIndex, 1);
  EXPECT_EQ(form.Image1->Picture()->Graphic(), shown);
}

}  // namespace
