// Prints that cannot be made say so: with nothing to draw File > Print
// refuses before any dialog or job, a job the spooler refuses ends in the
// error box saying the printer refused it, no job anywhere, and a drawing that
// fails withdraws its job.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "app/unit1.h"
#include "print/print_graphic.h"
#include "print_support.h"
#include "spooler.h"
#include "tavik_process.h"
#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/messages.h"
#include "ui/printer.h"
#include "view/bitmap.h"
#include "view/image.h"
#include "view/jpeg_image.h"
#include "view/picture.h"

namespace {

using namespace print_test;

// A JPEG whose header reads but whose decode fails: three more codes of
// length 1 in its first Huffman table, taken from length 3, so the counts
// still add up and the table is only found over-full when decoding starts.
std::vector<std::uint8_t> JpegWithOverfullHuffmanTable() {
  std::vector<std::uint8_t> file = QuarterJpegFile(64, 48);
  for (size_t i = 0; i + 21 < file.size(); ++i) {
    if (file[i] != 0xFF || file[i + 1] != 0xC4) continue;
    std::uint8_t* counts = &file[i + 5];  // after the marker, the length and the class/id byte
    if (counts[2] < 3) break;
    counts[0] = static_cast<std::uint8_t>(counts[0] + 3);
    counts[2] = static_cast<std::uint8_t>(counts[2] - 3);
    return file;
  }
  ADD_FAILURE() << "no Huffman table with three codes of length 3";
  return file;
}

// What File > Print showed first, with the text of an error box.
struct MenuRun {
  bool finished = false;
  std::wstring caption, text;
  HWND second = nullptr;
};

// Chooses File > Print; the first window must be the error box, which is answered.
MenuRun PrintExpectingTheErrorBoxFirst(TForm1& form) {
  MenuRun run;
  tavik_test::LoopMark mark;
  run.finished = RunWatched([&] { ChooseMenu(form, form.Print1); },
                            [&] {
                              HWND first = FindDialog();
                              if (!first) return;
                              run.caption = tavik_test::TextOf(first);
                              run.text = BoxText(first);
                              Press(first, IDOK);
                              Gone(first);
                              // The command goes on after the box: a dialog it opens is made by
                              // the time the GUI thread handles a mark posted now.
                              run.second = mark.DialogAfterPending(first);
                              if (run.second) Press(run.second, IDCANCEL);
                            });
  return run;
}

struct NothingCase {
  const char* name;
  // What the viewer holds; the expected text of the box ("" for the JPEG's own error).
  std::unique_ptr<view::TGraphic> (*make)();
  bool jpegError;
};

std::unique_ptr<view::TGraphic> NoPicture() { return nullptr; }

std::unique_ptr<view::TGraphic> JpegWhoseDecodeFailedOnScreen() {
  auto jpeg = JpegFromBytes(JpegWithOverfullHuffmanTable());
  EXPECT_THROW(jpeg->DIBNeeded(), view::EJPEG);
  return jpeg;
}

std::unique_ptr<view::TGraphic> JpegNotYetDecoded() { return JpegFromBytes(JpegWithOverfullHuffmanTable()); }

const NothingCase kNothingCases[] = {
    {"no picture", &NoPicture, false},
    {"a JPEG whose decode already failed", &JpegWhoseDecodeFailedOnScreen, false},
    {"a JPEG whose first decode fails now", &JpegNotYetDecoded, true},
};

TEST_F(SpoolerTest, WithNothingToDrawPrintRefusesBeforeTheDialogAndWastesNoSheet) {
  TForm1& form = App();
  std::wstring jpegError;
  try {
    JpegFromBytes(JpegWithOverfullHuffmanTable())->DIBNeeded();
  } catch (const view::EJPEG& e) {
    jpegError = e.Message();
  }
  ASSERT_FALSE(jpegError.empty()) << "the damaged JPEG decodes";

  for (const NothingCase& c : kNothingCases) {
    SCOPED_TRACE(c.name);
    form.Image1->Picture()->SetGraphic(c.make());
    const MenuRun run = PrintExpectingTheErrorBoxFirst(form);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.caption, L"Tavik");
    EXPECT_EQ(run.text, (c.jpegError ? jpegError : std::wstring(print::NothingToPrintText)) + L".");
    EXPECT_EQ(run.second, nullptr) << "the print dialog opened after the box";
    EXPECT_FALSE(ui::Printer().Printing());
  }
  // Called directly, the print layer refuses just the same, before any job.
  form.Image1->Picture()->SetGraphic(nullptr);
  EXPECT_THROW(print::PrintPicture(ui::Printer(), *form.Image1->Picture()), ui::EPrinter);
  EXPECT_FALSE(ui::Printer().Printing());
  EXPECT_EQ(spooler::PendingJobs(), 0);
  EXPECT_EQ(spooler::CompletedJobs(), completedBefore_) << "a sheet went to the printer";
}

// The current printer's settings, put back when the scope ends.
class PrinterRestored {
 public:
  PrinterRestored() : mode_(ui::Printer().CopyDevMode()), names_(ui::Printer().CopyDevNames()) {}
  PrinterRestored(const PrinterRestored&) = delete;
  PrinterRestored& operator=(const PrinterRestored&) = delete;
  ~PrinterRestored() { ui::Printer().SetPrinter(std::move(mode_), std::move(names_)); }

 private:
  ui::UniqueGlobal mode_, names_;
};

// The box's text for a refused job: the program's sentence, and after it
// the system's text only where that says more than that a call failed.
void ExpectTheRefusal(const std::wstring& text) {
  const std::wstring said = std::wstring(print::RefusedText) + L".";
  EXPECT_EQ(text.find(L"System Error"), std::wstring::npos) << testing::PrintToString(text);
  if (text == said) return;
  ASSERT_EQ(text.compare(0, said.size() + 2, said + L"\r\n"), 0) << testing::PrintToString(text);
  const std::wstring reason = text.substr(said.size() + 2);
  EXPECT_GT(reason.size(), 1u);
  EXPECT_NE(reason, ui::SysErrorMessage(ERROR_INVALID_HANDLE) + L".");
}

TEST(RefusedJob, TheSystemsTextFollowsOnlyWhereItSaysSomething) {
  const std::wstring plain = print::RefusedText;
  const struct {
    unsigned long code;
    bool withReason;
  } cases[] = {
      {0, false},                           // no code at all
      {ERROR_INVALID_HANDLE, false},        // Wine's EndDoc on a refusing queue
      {ERROR_INVALID_PARAMETER, false},
      {ERROR_INVALID_FUNCTION, false},
      {ERROR_CALL_NOT_IMPLEMENTED, false},
      {0x2000FFFFul, false},                // a code the system has no text for
      {ERROR_OUT_OF_PAPER, true},
      {ERROR_PRINTQ_FULL, true},
      {ERROR_NOT_ENOUGH_MEMORY, true},
      {ERROR_ACCESS_DENIED, true},
  };
  for (const auto& c : cases) {
    const std::wstring text = print::RefusedJobText(c.code);
    if (!c.withReason) {
      EXPECT_EQ(text, plain) << c.code;
      continue;
    }
    const std::wstring reason = ui::SysErrorMessage(c.code);
    ASSERT_FALSE(reason.empty()) << "the system has no text for " << c.code;
    EXPECT_EQ(text, plain + L".\r\n" + reason) << c.code;
  }
}

TEST_F(SpoolerTest, AJobTheSpoolerRefusesEndsInTheErrorBoxSayingThePrinterRefused) {
  TForm1& form = App();
  PrinterRestored restore;
  form.Image1->Picture()->SetGraphic(QuarterBitmap(40, 60));
  bool chosen = false;
  std::wstring text;
  HWND after = nullptr;
  tavik_test::LoopMark mark;
  const int printerBox = 0x473;  // cmb4, the printer's name in the system's print dialog
  const bool finished = RunWatched([&] { ChooseMenu(form, form.Print1); },
                                   [&] {
                                     HWND dialog = FindDialog();
                                     if (!dialog) return;
                                     HWND box = GetDlgItem(dialog, printerBox);
                                     const LRESULT at = SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                     reinterpret_cast<LPARAM>(spooler::RefusingQueue));
                                     if (at == CB_ERR) {
                                       Press(dialog, IDCANCEL);
                                       Gone(dialog);
                                       return;
                                     }
                                     SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
                                     SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(printerBox, CBN_SELCHANGE),
                                                  reinterpret_cast<LPARAM>(box));
                                     chosen = true;
                                     Press(dialog, IDOK);
                                     Gone(dialog);
                                     HWND error = FindDialog(dialog);
                                     if (!error) return;
                                     text = BoxText(error);
                                     Press(error, IDOK);
                                     Gone(error);
                                     // Any box after it is made by the time a mark posted now is handled.
                                     after = mark.DialogAfterPending(error);
                                     if (after) Press(after, IDOK);
                                   });
  ASSERT_TRUE(finished);
  ASSERT_TRUE(chosen) << "the print dialog does not list " << testing::PrintToString(spooler::RefusingQueue);
  EXPECT_EQ(ui::Printer().Device(), spooler::RefusingQueue);
  ASSERT_FALSE(text.empty()) << "the refused job went without a word";
  ExpectTheRefusal(text);
  EXPECT_EQ(after, nullptr) << "another box followed";
  EXPECT_FALSE(ui::Printer().Printing()) << "the refused job is still open";
  EXPECT_EQ(spooler::PendingJobs("TavikRefuse"), 0);
  EXPECT_EQ(spooler::CompletedJobs(), completedBefore_);
}

TEST_F(SpoolerTest, AfterARefusedJobTheNextPrintOnAnotherPrinterGoesThrough) {
  TForm1& form = App();
  {
    PrinterRestored restore;
    HANDLE queue = nullptr;
    std::wstring name = spooler::RefusingQueue;
    ASSERT_TRUE(OpenPrinterW(name.data(), &queue, nullptr));
    const LONG size = DocumentPropertiesW(nullptr, queue, name.data(), nullptr, nullptr, 0);
    ui::UniqueGlobal mode(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size)));
    {
      ui::GlobalLockScope<DEVMODEW> dm(mode.Get());
      DocumentPropertiesW(nullptr, queue, name.data(), dm.Get(), nullptr, DM_OUT_BUFFER);
    }
    ClosePrinter(queue);
    // DEVNAMES: driver, device and port, each after the header.
    const std::wstring parts[] = {L"winspool", name, L"CUPS:" + name};
    SIZE_T chars = 0;
    for (const auto& p : parts) chars += p.size() + 1;
    ui::UniqueGlobal names(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + chars * sizeof(wchar_t)));
    {
      ui::GlobalLockScope<DEVNAMES> dn(names.Get());
      auto* text = reinterpret_cast<wchar_t*>(dn.Get());
      WORD at = sizeof(DEVNAMES) / sizeof(wchar_t);
      WORD* offsets[] = {&dn.Get()->wDriverOffset, &dn.Get()->wDeviceOffset, &dn.Get()->wOutputOffset};
      for (int i = 0; i < 3; ++i) {
        *offsets[i] = at;
        wcscpy(text + at, parts[i].c_str());
        at = static_cast<WORD>(at + parts[i].size() + 1);
      }
    }
    ui::Printer().SetPrinter(std::move(mode), std::move(names));
    view::TPicture picture;
    picture.SetGraphic(QuarterBitmap(40, 60));
    try {
      print::PrintPicture(ui::Printer(), picture);
      ADD_FAILURE() << "the refusing queue took the job";
    } catch (const ui::EPrinter& e) {
      ExpectTheRefusal(e.Message() + L".");
    }
    EXPECT_FALSE(ui::Printer().Printing());
  }
  // Back on the queue that takes jobs, nothing is left of the refused one.
  EXPECT_EQ(ui::Printer().Device(), L"TavikPS");
  form.Image1->Picture()->SetGraphic(QuarterBitmap(60, 40));
  EXPECT_NO_THROW(print::PrintPicture(ui::Printer(), *form.Image1->Picture()));
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));
  EXPECT_NE(spooler::LastJobPostScript().find("%%Pages: 1"), std::string::npos);
  form.Image1->Picture()->SetGraphic(nullptr);
}

// A graphic that fails while it is drawn on the page, noting whether the
// main window took input meanwhile.
class FailingGraphic : public view::TGraphic {
 public:
  const view::TGraphicClass& GraphicClass() const override { return view::TGraphic::Class; }
  int Width() const override { return 10; }
  int Height() const override { return 10; }
  void LoadFromStream(ui::TStream&) override {}
  void Draw(HDC, const RECT&) override {
    enabledWhileDrawing = IsWindowEnabled(App().Handle()) != FALSE;
    throw ui::EInvalidGraphic(L"broken while drawn");
  }
  bool enabledWhileDrawing = true;
};

TEST_F(SpoolerTest, AFailureWhileDrawingWithdrawsTheJobAndGivesInputBack) {
  TForm1& form = App();
  auto failing = std::make_unique<FailingGraphic>();
  FailingGraphic* seen = failing.get();
  view::TPicture broken;
  broken.SetGraphic(std::move(failing));
  std::wstring message;
  try {
    print::PrintPicture(ui::Printer(), broken);
  } catch (const ui::EInvalidGraphic& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, L"broken while drawn");
  EXPECT_FALSE(seen->enabledWhileDrawing);
  EXPECT_FALSE(ui::Printer().Printing()) << "the failed job is still open";
  EXPECT_TRUE(IsWindowEnabled(form.Handle())) << "input stays held back after the failure";
  // A job after it goes through alone: the failed one never reached the queue.
  view::TPicture good;
  good.SetGraphic(QuarterBitmap(40, 60));
  print::PrintPicture(ui::Printer(), good);
  ASSERT_TRUE(spooler::WaitForCompleted(completedBefore_ + 1));
  EXPECT_EQ(spooler::CompletedJobs(), completedBefore_ + 1) << "the half-drawn page was printed too";
}

}  // namespace
