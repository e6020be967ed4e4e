// The application error dialog: an exception that leaves a handler is
// shown in a real message box, read and pressed by a watcher thread, and
// the program goes on with the next message.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "browser/file_list_box.h"
#include "harness.h"
#include "ui/application.h"
#include "ui/exceptions.h"

namespace {

using tavik_test::App;

class ETestAbort : public ui::EAbort {
 public:
  using EAbort::EAbort;
  const wchar_t* ClassName() const override { return L"ETestAbort"; }
};

// Print1's command id: its handler is the one the tests replace.
UINT Print1Command() { return tavik_test::MenuCommand(0, 2); }
UINT PrinterSetup1Command() { return tavik_test::MenuCommand(0, 3); }

struct BoxRun {
  bool seen = false;
  tavik_test::BoxView box;
  bool mainEnabledWhileShown = true;
  size_t boxesShown = 0;
  bool closed = false;
};

// Posts Print1's command with `raise` as its handler; the watcher reads the
// first box captioned `caption` and presses OK.
BoxRun RunFailingCommand(std::function<void()> raise, const wchar_t* caption = L"Tavik") {
  TForm1& form = App();
  BoxRun run;
  tavik_test::HandlerSwap swap(form.Print1->OnClick, [raise](ui::TObject*) { raise(); });
  tavik_test::Watcher watcher([&] {
    HWND box = tavik_test::WaitForOwnWindow(L"#32770", caption, tavik_test::kHungMs);
    if (box) {
      run.seen = true;
      run.box = tavik_test::ReadMessageBox(box);
      run.mainEnabledWhileShown = IsWindowEnabled(form.Handle()) != FALSE;
      run.boxesShown = tavik_test::OwnWindows(L"#32770").size();
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      run.closed = tavik_test::WaitFor([box] { return !IsWindow(box); });
    }
    tavik_test::CloseEverything();
  });
  EXPECT_EQ(form.MainMenu1->FindById(Print1Command()), form.Print1);
  PostMessageW(form.Handle(), WM_COMMAND, Print1Command(), 0);
  EXPECT_TRUE(watcher.Join());
  return run;
}

// The loop still runs: a later command reaches its handler.
bool NextCommandIsHandled() {
  TForm1& form = App();
  int calls = 0;
  tavik_test::HandlerSwap swap(form.PrinterSetup1->OnClick, [&calls](ui::TObject*) { ++calls; });
  EXPECT_EQ(form.MainMenu1->FindById(PrinterSetup1Command()), form.PrinterSetup1);
  PostMessageW(form.Handle(), WM_COMMAND, PrinterSetup1Command(), 0);
  return tavik_test::WaitFor([&] { return calls == 1; });
}

TEST(ErrorDialog, ShowsTheMessageWithAFullStopUnderTheTitleWithStopIconAndOk) {
  TForm1& form = App();
  form.FileListBox1->SetFocus();
  ASSERT_TRUE(tavik_test::WaitForFocus(form.FileListBox1->Handle()));

  BoxRun run = RunFailingCommand([] { throw ui::Exception(L"Test failure"); });
  ASSERT_TRUE(run.seen) << "no error box";
  EXPECT_EQ(run.box.caption, L"Tavik");
  EXPECT_EQ(run.box.text, L"Test failure.");
  EXPECT_TRUE(run.box.stopIcon);
  EXPECT_TRUE(run.box.hasOk);
  EXPECT_EQ(run.boxesShown, 1u);
  EXPECT_FALSE(run.mainEnabledWhileShown) << "the box is modal to the application";
  EXPECT_TRUE(run.closed);

  // Back where the user was, once the window system has handed the activation back.
  tavik_test::WaitFor([&] {
    return IsWindowEnabled(form.Handle()) && GetActiveWindow() == form.Handle() &&
           GetFocus() == form.FileListBox1->Handle();
  });
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
  EXPECT_EQ(GetActiveWindow(), form.Handle());
  EXPECT_EQ(GetFocus(), form.FileListBox1->Handle());
  EXPECT_TRUE(NextCommandIsHandled());
}

struct TextCase {
  std::wstring message, shown;
};

TEST(ErrorDialog, TheFullStopRuleThroughTheRealBox) {
  const TextCase cases[] = {
      {L"ends with digit 5", L"ends with digit 5."},
      {L"ends.", L"ends."},
      {L"", L""},
      {L"Stop!", L"Stop!"},
      {L"(in brackets)", L"(in brackets)"},
      {L"trailing space ", L"trailing space "},
      {L"Кириллица Ж", L"Кириллица Ж."},
      {L"Really?", L"Really?."},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "message of " << c.message.size() << " characters ending "
                                    << (c.message.empty() ? 0 : static_cast<int>(c.message.back())));
    BoxRun run = RunFailingCommand([&c] { throw ui::Exception(c.message); });
    ASSERT_TRUE(run.seen);
    EXPECT_EQ(run.box.caption, L"Tavik");
    EXPECT_EQ(run.box.text, c.shown);
    EXPECT_TRUE(run.closed);
  }
  EXPECT_TRUE(NextCommandIsHandled());
}

struct RaiseCase {
  const char* what;
  std::function<void()> raise;
  const wchar_t* caption;
  std::wstring text;  // the whole text, or for a foreign object the lines after the first
};

TEST(ErrorDialog, WhatEachKindOfRaisedObjectShows) {
  const RaiseCase cases[] = {
      {"an exception of the family", [] { throw ui::EInvalidOperation(L"Operation refused"); }, L"Tavik",
       L"Operation refused."},
      {"out of memory", [] { throw std::bad_alloc(); }, L"Tavik", L"Out of memory."},
      // Not one of ours: the box of failures outside the loop, and the program goes on.
      {"a foreign exception", [] { throw std::runtime_error("foreign failure"); }, L"Application Error",
       L"foreign failure.\n"},
  };
  for (const RaiseCase& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRun run = RunFailingCommand(c.raise, c.caption);
    ASSERT_TRUE(run.seen);
    std::wstring text = run.box.text;
    if (std::wstring(c.caption) == L"Application Error") {
      const size_t eol = text.find(L'\n');
      ASSERT_NE(eol, std::wstring::npos);
      EXPECT_EQ(text.rfind(L"Exception ", 0), 0u);
      EXPECT_NE(text.find(L" in module app_tests.exe at "), std::wstring::npos);
      text = text.substr(eol + 1);
    }
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(run.box.stopIcon);
    EXPECT_TRUE(run.closed);
    EXPECT_TRUE(NextCommandIsHandled());
  }
}

TEST(ErrorDialog, AnAbortShowsNothingAndTheLoopGoesOn) {
  TForm1& form = App();
  const std::function<void()> aborts[] = {[] { throw ui::EAbort(L"silent"); },
                                          [] { throw ETestAbort(L"derived and silent"); }};
  for (const auto& raise : aborts) {
    int calls = 0;
    tavik_test::BoxSentry sentry;
    {
      tavik_test::HandlerSwap swap(form.Print1->OnClick, [&](ui::TObject*) {
        ++calls;
        raise();
      });
      PostMessageW(form.Handle(), WM_COMMAND, Print1Command(), 0);
      EXPECT_TRUE(tavik_test::WaitFor([&] { return calls == 1; }));
      EXPECT_TRUE(NextCommandIsHandled());
    }
    EXPECT_TRUE(sentry.Stop().empty()) << "a box appeared for an abort";
  }
}

// A control whose painting fails, the first two times: a failed paint left
// invalid would come straight back and nest error boxes without end, so the
// second failure is the last, to fail the test rather than hang it.
class PaintFailure : public ui::TControl {
 public:
  std::atomic<int> paints{0};

 protected:
  void FillCreateParams(CreateParams& p) override {
    TControl::FillCreateParams(p);
    p.className = L"TavikTestPaintFailure";
    p.ownClass = true;
  }
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_PAINT && ++paints <= 2) throw ui::Exception(L"Paint failure");
    return TControl::WndProc(msg, wp, lp);
  }
};

std::atomic<int> timerTicks{0};
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++timerTicks; }

// While it lives, a timer of the GUI thread ticks in whichever loop runs
// there, a message box's included. Windows hands out a timer message only
// when no paint is waiting, so two ticks after a moment mean that every
// paint pending at that moment has been handled (or has failed).
class PaintWitness {
 public:
  PaintWitness() : id_(SetTimer(nullptr, 0, USER_TIMER_MINIMUM, CountTick)) {}
  PaintWitness(const PaintWitness&) = delete;
  PaintWitness& operator=(const PaintWitness&) = delete;
  ~PaintWitness() { KillTimer(nullptr, id_); }
  // From any thread; on the GUI thread it runs the loop meanwhile.
  bool PendingPaintsDone() const {
    const int from = timerTicks;
    return tavik_test::WaitFor([from] { return timerTicks >= from + 2; });
  }

 private:
  UINT_PTR id_;
};

TEST(ErrorDialog, AFailedPaintIsShownOnceAndNotRepeatedForever) {
  TForm1& form = App();
  // Top right of the tool bar, away from where the centred box covers the window.
  auto control = std::make_unique<PaintFailure>();
  control->SetBounds(580, 4, 20, 20);
  control->SetParent(form.Panel3);

  const PaintWitness witness;
  struct Seen {
    bool box = false;
    std::wstring text;
    bool paintsDone = false;
    size_t boxesAfterAWhile = 0;
    int paintsWhileShown = 0;
    bool closed = false;
  } seen;
  tavik_test::Watcher watcher([&] {
    HWND box = tavik_test::WaitForOwnWindow(L"#32770", L"Tavik", tavik_test::kHungMs);
    if (box) {
      seen.box = true;
      seen.text = tavik_test::ReadMessageBox(box).text;
      // A failed paint that stays invalid would fail again inside the box's own loop.
      seen.paintsDone = witness.PendingPaintsDone();
      seen.boxesAfterAWhile = tavik_test::ErrorBoxes().size();
      seen.paintsWhileShown = control->paints;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      seen.closed = tavik_test::WaitFor([box] { return !IsWindow(box); });
    }
    tavik_test::CloseUntilQuiet();
  });
  control->CreateHandle();
  ASSERT_TRUE(watcher.Join());
  tavik_test::BoxSentry sentry;
  EXPECT_TRUE(witness.PendingPaintsDone());
  const auto later = sentry.Stop();

  ASSERT_TRUE(seen.box) << "the paint failure was not shown";
  EXPECT_EQ(seen.text, L"Paint failure.");
  EXPECT_TRUE(seen.paintsDone) << "the box's loop did not come round";
  EXPECT_EQ(seen.boxesAfterAWhile, 1u);
  EXPECT_EQ(seen.paintsWhileShown, 1);
  EXPECT_TRUE(seen.closed);
  EXPECT_TRUE(later.empty()) << "the failed paint came back";
  EXPECT_EQ(control->paints, 1);
  EXPECT_FALSE(GetUpdateRect(control->Handle(), nullptr, FALSE));
  EXPECT_TRUE(NextCommandIsHandled());
}

}  // namespace
