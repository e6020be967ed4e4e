// Printing through the real spooler: File > Print and File > Printer setup
// driven as a user would, the system's dialogs found on screen and pressed
// by a second thread, the pages rendered by ghostscript.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "print/fit.h"
#include "print/print_graphic.h"
#include "print_support.h"
#include "spooler.h"
#include "tavik_process.h"
#include "ui/application.h"
#include "ui/exceptions.h"
#include "ui/printer.h"
#include "ui/streams.h"
#include "view/bitmap.h"
#include "view/icon.h"
#include "view/image.h"
#include "view/jpeg_image.h"
#include "view/metafile.h"
#include "view/picture.h"

namespace {

using Clock = std::chrono::steady_clock;

using tavik_test::TextOf;
using namespace print_test;


// The corners of the picture inside the rectangle (X by Y at the printable
// area's origin) and white just outside it.
void ExpectQuartersFill(const spooler::Page& page, const Device& device, int X, int Y) {
  const int left = device.offsetX, top = device.offsetY, right = left + X - 1, bottom = top + Y - 1;
  const struct {
    int x, y;
    COLORREF colour;
  } points[] = {{left + 4, top + 4, RGB(255, 0, 0)},          {right - 4, top + 4, RGB(0, 255, 0)},
                {left + 4, bottom - 4, RGB(0, 0, 255)},       {right - 4, bottom - 4, RGB(255, 255, 0)},
                {left - 4, top + 100, RGB(255, 255, 255)},    {left + 100, top - 4, RGB(255, 255, 255)},
                {right + 4, top + 100, RGB(255, 255, 255)},   {left + 100, bottom + 4, RGB(255, 255, 255)}};
  for (const auto& p : points)
    EXPECT_TRUE(Near(page.At(p.x, p.y), p.colour))
        << "at " << p.x << "," << p.y << ": " << Hex(page.At(p.x, p.y)) << ", expected " << Hex(p.colour);
  EXPECT_NEAR(LastInk(page, left + 100, top + 100, -1, 0), left, 1);
  EXPECT_NEAR(LastInk(page, left + 100, top + 100, 1, 0), right, 1);
  EXPECT_NEAR(LastInk(page, left + 100, top + 100, 0, -1), top, 1);
  EXPECT_NEAR(LastInk(page, left + 100, top + 100, 0, 1), bottom, 1);
}


// ---------------------------------------------------------------------------
// The printer object reads the default printer once per process, so this
// must run before any other test uses it: a suite of its own, which runs
// as a process of its own (ctest's "SpoolerTestFirstUse.*").

// The system's record of the default printer, removed for a scope.
class NoDefaultPrinter {
 public:
  NoDefaultPrinter() {
    RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ | KEY_WRITE, &key_);
    wchar_t value[512] = {};
    DWORD size = sizeof(value);
    had_ = RegQueryValueExW(key_, L"Device", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    saved_ = value;
    RegDeleteValueW(key_, L"Device");
  }
  NoDefaultPrinter(const NoDefaultPrinter&) = delete;
  NoDefaultPrinter& operator=(const NoDefaultPrinter&) = delete;
  ~NoDefaultPrinter() {
    if (had_)
      RegSetValueExW(key_, L"Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                     static_cast<DWORD>((saved_.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key_);
  }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
  HKEY key_ = nullptr;
  bool had_ = false;
  std::wstring saved_;
};

class SpoolerTestFirstUse : public SpoolerTest {};

TEST_F(SpoolerTestFirstUse, WithNoDefaultPrinterBothCommandsSaySoAndOpenNoDialog) {
  NoDefaultPrinter none;
  ASSERT_THROW(ui::DefaultPrinterName(), ui::EPrinter);
  TForm1& form = App();
  // Something to print, or Print would say that first.
  form.Image1->Picture()->SetGraphic(QuarterBitmap(40, 60));
  for (ui::TMenuItem* item : {form.Print1, form.PrinterSetup1}) {
    std::wstring caption, text;
    HWND first = nullptr;
    const bool finished = RunWatched([&] { ChooseMenu(form, item); },
                                     [&] {
                                       first = FindDialog();
                                       if (!first) return;
                                       caption = TextOf(first);
                                       text = BoxText(first);
                                       Press(first, IDOK);
                                       Gone(first);
                                     });
    ASSERT_TRUE(finished);
    // The first window to show is the error box, not a dialog of the system.
    ASSERT_NE(first, nullptr) << "no error box";
    EXPECT_EQ(caption, L"Tavik");
    // The error box ends the message with a full stop.
    EXPECT_EQ(text, L"There is no default printer currently selected.");
    EXPECT_TRUE(DialogsOfPendingWork().empty()) << "a second window opened";
  }
  EXPECT_EQ(spooler::PendingJobs(), 0);
  EXPECT_EQ(spooler::CompletedJobs(), completedBefore_);
  form.Image1->Picture()->SetGraphic(nullptr);
}

// ---------------------------------------------------------------------------

TEST_F(SpoolerTest, BitmapFillsTheFittedRectangleFromTheTopLeftOfThePrintableArea) {
  const Device device = QueueDevice();
  ASSERT_EQ(device.dpiX, device.dpiY);
  // A portrait 40 by 60 picture is enlarged to the full height of the
  // 2450 by 3200 area of a Letter page at 300 dpi: 2133 by 3200.
  ASSERT_EQ(device.pageWidth, 2450);
  ASSERT_EQ(device.pageHeight, 3200);
  const int X = 2133, Y = 3200;
  view::TPicture picture;
  picture.SetGraphic(QuarterBitmap(40, 60));
  print::PrintPicture(ui::Printer(), picture);
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));

  const spooler::Page page = spooler::RenderLastJob(device.dpiX);
  ASSERT_GT(page.width, 0) << "ghostscript rendered nothing";
  ExpectQuartersFill(page, device, X, Y);

  // One page, and no document name anywhere.
  const std::string ps = spooler::LastJobPostScript();
  EXPECT_NE(ps.find("%%Pages: 1"), std::string::npos);
  const size_t title = ps.find("%%Title:");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(ps.substr(title, ps.find('\n', title) - title), "%%Title:");
  const spooler::Job job = spooler::LastJob();
  ASSERT_TRUE(job.found);
  EXPECT_EQ(job.jobName, "");
  EXPECT_EQ(job.documentName, "");
}

}  // namespace

namespace {

TEST_F(SpoolerTest, PrintDialogOpensCentredAtAThirdOfTheMonitorAndCancelBeginsNoJob) {
  TForm1& form = App();
  form.Image1->Picture()->SetGraphic(QuarterBitmap(40, 60));
  const PrintRun run = PrintFromMenu(form, IDCANCEL, false);
  ASSERT_TRUE(run.finished);
  ASSERT_NE(run.dialogRect.right, 0) << "no dialog";
  const int w = run.dialogRect.right - run.dialogRect.left, h = run.dialogRect.bottom - run.dialogRect.top;
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(run.dialogRect.left, (screenW - w) / 2);
  EXPECT_EQ(run.dialogRect.top, (screenH - h) / 3);
  const std::vector<std::wstring> opened = DialogsOfPendingWork();
  EXPECT_FALSE(ui::Printer().Printing());
  EXPECT_TRUE(opened.empty()) << "a box opened after Cancel";
  EXPECT_EQ(spooler::PendingJobs(), 0);
  EXPECT_EQ(spooler::CompletedJobs(), completedBefore_);
  form.Image1->Picture()->SetGraphic(nullptr);
}

TEST_F(SpoolerTest, ConfirmedPrintDialogPrintsThePictureOnShow) {
  TForm1& form = App();
  form.Image1->Picture()->SetGraphic(QuarterBitmap(60, 40));
  const PrintRun run = PrintFromMenu(form, IDOK, false);
  ASSERT_TRUE(run.finished);
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));
  EXPECT_TRUE(DialogsOfPendingWork().empty()) << "a box opened after printing";
  // 60 by 40 on 2450 by 3200: the full width, 1633 high.
  const Device device = QueueDevice();
  const spooler::Page page = spooler::RenderLastJob(device.dpiX);
  ASSERT_GT(page.width, 0);
  ExpectQuartersFill(page, device, 2450, 1633);
  form.Image1->Picture()->SetGraphic(nullptr);
}

TEST_F(SpoolerTest, PrinterSetupDialogConfirmedOrCancelledPrintsNothing) {
  TForm1& form = App();
  for (int answer : {IDCANCEL, IDOK}) {
    RECT rect{};
    const bool finished = RunWatched([&] { ChooseMenu(form, form.PrinterSetup1); },
                                     [&] {
                                       HWND dialog = FindDialog();
                                       if (!dialog) return;
                                       GetWindowRect(dialog, &rect);
                                       Press(dialog, answer);
                                       Gone(dialog);
                                     });
    ASSERT_TRUE(finished);
    ASSERT_NE(rect.right, 0) << "no dialog";
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2);
    EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 3);
    EXPECT_TRUE(DialogsOfPendingWork().empty());
    EXPECT_EQ(ui::Printer().Device(), ui::DefaultPrinterName());
  }
  EXPECT_EQ(spooler::PendingJobs(), 0);
  EXPECT_EQ(spooler::CompletedJobs(), completedBefore_);
  // The default printer was read once: its disappearance is not seen.
  NoDefaultPrinter none;
  EXPECT_NO_THROW(ui::Printer().CopyDevNames());
  EXPECT_EQ(ui::Printer().Device(), L"TavikPS");
}

TEST_F(SpoolerTest, CopiesChosenInThePrintDialogGoIntoThePrintersSettingsAndOnePageIsSent) {
  TForm1& form = App();
  form.Image1->Picture()->SetGraphic(QuarterBitmap(40, 60));
  const int copiesEdit = 0x482;  // edt3 of the system's print dialog
  bool set = false;
  const bool finished = RunWatched([&] { ChooseMenu(form, form.Print1); },
                                   [&] {
                                     HWND dialog = FindDialog();
                                     if (!dialog) return;
                                     set = SetDlgItemInt(dialog, copiesEdit, 2, FALSE) != FALSE;
                                     Press(dialog, IDOK);
                                     Gone(dialog);
                                   });
  ASSERT_TRUE(finished);
  ASSERT_TRUE(set) << "no copies box";
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));
  EXPECT_EQ(form.PrintDialog1->Copies, 2);
  {
    ui::UniqueGlobal mode = ui::Printer().CopyDevMode();
    ui::GlobalLockScope<DEVMODEW> dm(mode.Get());
    ASSERT_NE(dm.Get(), nullptr);
    EXPECT_EQ(dm.Get()->dmCopies, 2);
  }
  const std::string ps = spooler::LastJobPostScript();
  EXPECT_NE(ps.find("%%Pages: 1"), std::string::npos);
  // The printer driver asks the device for the copies; the page is sent once.
  EXPECT_NE(ps.find("%%Requirements: numcopies(2)"), std::string::npos);
  EXPECT_EQ(ps.find("%%Page: 2"), std::string::npos);
  form.Image1->Picture()->SetGraphic(nullptr);
}

TEST_F(SpoolerTest, ConfirmingADialogDuringAJobFailsWithPrintingInProgress) {
  TForm1& form = App();
  ui::TPrinter& printer = ui::Printer();
  printer.BeginDoc();
  std::wstring message;
  const bool finished = RunWatched(
      [&] {
        try {
          form.PrinterSetupDialog1->Execute();
        } catch (const ui::EPrinter& e) {
          message = e.Message();
        }
      },
      [&] {
        HWND dialog = FindDialog();
        if (!dialog) return;
        Press(dialog, IDOK);
        Gone(dialog);
      });
  EXPECT_TRUE(printer.Printing()) << "the job under way was disturbed";
  printer.EndDoc();
  ASSERT_TRUE(finished);
  EXPECT_EQ(message, L"Printing in progress");
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));
}

// A graphic that notes, while it draws, whether the main window takes input.
class ProbeGraphic : public view::TGraphic {
 public:
  const view::TGraphicClass& GraphicClass() const override { return view::TGraphic::Class; }
  int Width() const override { return 10; }
  int Height() const override { return 10; }
  void LoadFromStream(ui::TStream&) override {}
  void Draw(HDC dc, const RECT& r) override {
    drawn = true;
    enabledWhileDrawing = IsWindowEnabled(Form1->Handle()) != FALSE;
    rect = r;
    (void)dc;
  }
  bool drawn = false;
  bool enabledWhileDrawing = true;
  RECT rect{};
};

TEST_F(SpoolerTest, ThePictureCannotChangeWhileItIsDrawnOnThePage) {
  TForm1& form = App();
  ASSERT_TRUE(IsWindowEnabled(form.Handle()));
  auto probe = std::make_unique<ProbeGraphic>();
  ProbeGraphic* seen = probe.get();
  view::TPicture picture;
  picture.SetGraphic(std::move(probe));
  print::PrintPicture(ui::Printer(), picture);
  ASSERT_TRUE(seen->drawn);
  EXPECT_FALSE(seen->enabledWhileDrawing) << "the window took input while the picture was drawn";
  EXPECT_TRUE(IsWindowEnabled(form.Handle())) << "input stays held back after the job";
  EXPECT_EQ(seen->rect.right, 2450);
  EXPECT_EQ(seen->rect.bottom, 2450);
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));
}

}  // namespace

namespace {

TEST_F(SpoolerTest, JpegAtOneEighthPrintsFromItsSmallDecodedBitmapEnlarged) {
  const Device device = QueueDevice();
  auto jpeg = QuarterJpeg(320, 480);
  jpeg->SetScale(view::jsEighth);
  view::TJPEGImage* seen = jpeg.get();
  view::TPicture picture;
  picture.SetGraphic(std::move(jpeg));
  int decodes = 0;
  picture.OnProgress = [&](ui::TObject*, view::TProgressStage stage, std::uint8_t, bool, const RECT&,
                           const std::wstring&) { decodes += stage == view::TProgressStage::psStarting; };
  // Not decoded yet: printing decodes it, once, at 1:8.
  ASSERT_EQ(seen->DecodedBitmap(), nullptr);
  print::PrintPicture(ui::Printer(), picture);
  EXPECT_EQ(decodes, 1);
  ASSERT_NE(seen->DecodedBitmap(), nullptr);
  EXPECT_EQ(seen->DecodedBitmap()->Width(), 40);
  EXPECT_EQ(seen->DecodedBitmap()->Height(), 60);
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));
  const spooler::Page page = spooler::RenderLastJob(device.dpiX);
  ASSERT_GT(page.width, 0);
  // 40 by 60, like the bitmap: 2133 by 3200.
  ExpectQuartersFill(page, device, 2133, 3200);
}

// A picture larger than its rectangle reaches the driver reduced to the
// printed size, and prints at the same size and place as ever.
TEST_F(SpoolerTest, ALargeBitmapIsReducedToThePrintedSizeInTheSamePlace) {
  const Device device = QueueDevice();
  ASSERT_EQ(device.pageWidth, 2450);
  // 6000 by 2000 is reduced to the full width: 2450 by 816.
  view::TPicture picture;
  picture.SetGraphic(QuarterBitmap(6000, 2000));
  print::PrintPicture(ui::Printer(), picture);
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1, 120000));
  const spooler::Page page = spooler::RenderLastJob(device.dpiX);
  ASSERT_GT(page.width, 0) << "ghostscript rendered nothing";
  ExpectQuartersFill(page, device, 2450, 816);
  // Every source pixel sent would take more than its 36 MB of pixels.
  const double sourceBytes = 6000.0 * 2000 * 3;
  EXPECT_LT(static_cast<double>(spooler::LastJobPostScript().size()), sourceBytes / 2);
}

TEST_F(SpoolerTest, AThinBitmapPrintsAsALineNotAnEmptyPage) {
  // 3000 by 1 fitted to the 2450 pixel width is 0.82 pixels high.
  const PrintedAlone printed = PrintAlone(QuarterBitmap(3000, 1), completedBefore_);
  ASSERT_TRUE(printed.completed);
  ASSERT_GT(printed.page.width, 0) << "ghostscript rendered nothing";
  const Device& device = printed.device;
  int inkedRows = 0, row = -1;
  for (int y = device.offsetY - 2; y <= device.offsetY + 2; ++y)
    if (!printed.page.White(device.offsetX + 100, y)) {
      ++inkedRows;
      row = y;
    }
  ASSERT_EQ(inkedRows, 1) << "one printed row at the top of the area";
  EXPECT_NEAR(LastInk(printed.page, device.offsetX + 100, row, -1, 0), device.offsetX, 1);
  EXPECT_NEAR(LastInk(printed.page, device.offsetX + 100, row, 1, 0), device.offsetX + 2449, 1);
}

TEST_F(SpoolerTest, DecodedJpegOf24MegapixelsReachesTheSpoolerWithoutASecondDecode) {
  auto jpeg = QuarterJpeg(6000, 4000);
  jpeg->DIBNeeded();
  view::TJPEGImage* seen = jpeg.get();
  const view::TJPEGBitmap* decoded = seen->DecodedBitmap();
  ASSERT_NE(decoded, nullptr);
  view::TPicture picture;
  picture.SetGraphic(std::move(jpeg));
  int decodes = 0;
  picture.OnProgress = [&](ui::TObject*, view::TProgressStage stage, std::uint8_t, bool, const RECT&,
                           const std::wstring&) { decodes += stage == view::TProgressStage::psStarting; };
  const auto start = Clock::now();
  print::PrintPicture(ui::Printer(), picture);
  const auto sent = Clock::now();
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1, 120000));
  const auto done = Clock::now();
  EXPECT_EQ(decodes, 0);
  EXPECT_EQ(seen->DecodedBitmap(), decoded);
  // Figures for the record, not targets.
  using ms = std::chrono::milliseconds;
  RecordProperty("job_sent_ms", static_cast<int>(std::chrono::duration_cast<ms>(sent - start).count()));
  RecordProperty("job_completed_ms", static_cast<int>(std::chrono::duration_cast<ms>(done - start).count()));
  std::printf("24 Mpx JPEG: job sent after %d ms, completed by the spooler after %d ms\n",
              static_cast<int>(std::chrono::duration_cast<ms>(sent - start).count()),
              static_cast<int>(std::chrono::duration_cast<ms>(done - start).count()));
  const Device device = QueueDevice();
  const spooler::Page page = spooler::RenderLastJob(device.dpiX);
  ASSERT_GT(page.width, 0);
  ExpectQuartersFill(page, device, 2450, 1633);
}

}  // namespace

namespace {

// An icon file in memory: one 32 by 32 image, 32 bits, opaque red.
std::vector<std::uint8_t> RedIconFile() {
  const int size = 32;
  const DWORD xorBytes = size * size * 4, andBytes = size * 4;
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = size;
  ih.biHeight = size * 2;  // the colour image and the mask
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biSizeImage = xorBytes + andBytes;
  const DWORD imageBytes = sizeof(ih) + xorBytes + andBytes;
  std::vector<std::uint8_t> file(6 + 16 + imageBytes, 0);
  auto put16 = [&](size_t at, unsigned v) {
    file[at] = static_cast<std::uint8_t>(v);
    file[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, DWORD v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  put16(2, 1);  // icon
  put16(4, 1);  // one image
  file[6] = size;
  file[7] = size;
  put16(6 + 4, 1);   // planes
  put16(6 + 6, 32);  // bits
  put32(6 + 8, imageBytes);
  put32(6 + 12, 22);
  std::memcpy(file.data() + 22, &ih, sizeof(ih));
  for (DWORD i = 0; i < xorBytes; i += 4) {
    std::uint8_t* p = file.data() + 22 + sizeof(ih) + i;
    p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
  }
  return file;  // the mask stays 0: every pixel opaque
}

TEST_F(SpoolerTest, IconPrintsAtItsOwnSizeInTheTopLeftCorner) {
  const std::vector<std::uint8_t> file = RedIconFile();
  auto icon = GraphicFromBytes<view::TIcon>(file);
  const int size = icon->Width();
  ASSERT_EQ(size, 32);
  const PrintedAlone printed = PrintAlone(std::move(icon), completedBefore_);
  ASSERT_TRUE(printed.completed);
  const spooler::Page& page = printed.page;
  ASSERT_GT(page.width, 0);
  const int left = printed.device.offsetX, top = printed.device.offsetY;
  EXPECT_TRUE(Near(page.At(left + 2, top + 2), RGB(255, 0, 0))) << Hex(page.At(left + 2, top + 2));
  EXPECT_TRUE(Near(page.At(left + size - 3, top + size - 3), RGB(255, 0, 0)));
  // 32 device pixels each way, though the fitted rectangle is 2450 square.
  EXPECT_NEAR(LastInk(page, left + 10, top + 10, 1, 0), left + size - 1, 1);
  EXPECT_NEAR(LastInk(page, left + 10, top + 10, 0, 1), top + size - 1, 1);
  EXPECT_NEAR(LastInk(page, left + 10, top + 10, -1, 0), left, 1);
  EXPECT_NEAR(LastInk(page, left + 10, top + 10, 0, -1), top, 1);
  EXPECT_TRUE(page.White(left + 200, top + 200));
}

}  // namespace

namespace {

// An enhanced metafile in memory: a red rectangle of 240 by 180 logical
// units, its frame left to the system, so that it is the rectangle's.
std::vector<std::uint8_t> RedMetafileFile(int width = 240, int height = 180) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  ui::UniqueBrush red(CreateSolidBrush(RGB(255, 0, 0)));
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, red.Get());
  ui::UniqueEnhMetaFile mf(CloseEnhMetaFile(dc));
  std::vector<std::uint8_t> bytes(GetEnhMetaFileBits(mf.Get(), 0, nullptr));
  GetEnhMetaFileBits(mf.Get(), static_cast<UINT>(bytes.size()), bytes.data());
  return bytes;
}

TEST_F(SpoolerTest, MetafilePlaysIntoTheFittedRectangle) {
  const std::vector<std::uint8_t> file = RedMetafileFile();
  auto metafile = GraphicFromBytes<view::TMetafile>(file);
  ASSERT_GT(metafile->Width(), 0);
  // Landscape on 2450 by 3200: the full width (the fit itself is tested above).
  const print::TPrintRect fit = print::FitToPage(metafile->Width(), metafile->Height(), 2450, 3200);
  ASSERT_EQ(fit.X, 2450);
  const PrintedAlone printed = PrintAlone(std::move(metafile), completedBefore_);
  ASSERT_TRUE(printed.completed);
  const spooler::Page& page = printed.page;
  ASSERT_GT(page.width, 0);
  const int left = printed.device.offsetX, top = printed.device.offsetY;
  EXPECT_TRUE(Near(page.At(left + 4, top + 4), RGB(255, 0, 0))) << Hex(page.At(left + 4, top + 4));
  // Played over the fitted rectangle, not at its own 240 by 180. The
  // system maps the metafile's frame, kept in hundredths of a millimetre,
  // so its far edges land within a percent of the rectangle's.
  EXPECT_NEAR(LastInk(page, left + 100, top + 100, 1, 0), left + fit.X - 2, fit.X / 100);
  EXPECT_NEAR(LastInk(page, left + 100, top + 100, 0, 1), top + fit.Y - 2, fit.Y / 100);
  EXPECT_NEAR(LastInk(page, left + 100, top + 100, -1, 0), left, 2);
  EXPECT_NEAR(LastInk(page, left + 100, top + 100, 0, -1), top, 2);
}

}  // namespace

namespace {

int messagesSeen = 0;
LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_APP) ++messagesSeen;
  return DefWindowProcW(w, m, wp, lp);
}

TEST_F(SpoolerTest, AThinMetafilePrintsAsALineNotAnEmptyPage) {
  auto metafile = GraphicFromBytes<view::TMetafile>(RedMetafileFile(3000, 2));
  ASSERT_GT(metafile->Height(), 0);
  const print::TPrintRect fit = print::FitToPage(metafile->Width(), metafile->Height(), 2450, 3200);
  ASSERT_EQ(fit.Y, 1) << "not a one-pixel fit: " << metafile->Width() << " by " << metafile->Height();
  const PrintedAlone printed = PrintAlone(std::move(metafile), completedBefore_);
  ASSERT_TRUE(printed.completed);
  ASSERT_GT(printed.page.width, 0);
  const Device& device = printed.device;
  int inked = 0;
  for (int y = device.offsetY - 2; y <= device.offsetY + 2; ++y)
    if (!printed.page.White(device.offsetX + 100, y)) ++inked;
  EXPECT_GE(inked, 1) << "nothing printed";
  EXPECT_LE(inked, 2);
}

TEST_F(SpoolerTest, PendingMessagesRunWhileTheJobIsSent) {
  // The system calls the abort procedure while it sends the job (Wine
  // once, as the document starts); a message posted before is handled then.
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavikPrintCounter";
  RegisterClassW(&wc);
  ui::UniqueWindow window(
      CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr));
  ASSERT_TRUE(window);
  messagesSeen = 0;
  PostMessageW(window.Get(), WM_APP, 0, 0);
  ui::TPrinter& printer = ui::Printer();
  printer.BeginDoc();
  const int seenInJob = messagesSeen;
  printer.EndDoc();
  EXPECT_EQ(seenInJob, 1);
  EXPECT_FALSE(printer.Printing());
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));
}

}  // namespace
