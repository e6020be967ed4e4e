// The exception barrier at each kind of boundary the system calls us
// through: a window procedure hands what its handler threw to the error
// dialog (or, without an application, to no one) and answers; an
// enumeration callback stops the enumeration and leaves the exception to
// its caller; a thread entry ends with the status its caller gave.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "box_recorder.h"
#include "harness.h"
#include "ui/application.h"
#include "ui/barrier.h"
#include "ui/exceptions.h"

namespace {

using tavik_test::App;

// Print1's command id: its handler is the one the tests replace.
UINT Print1Command() { return tavik_test::MenuCommand(0, 2); }

// For its life the process has no application object, as a program that
// makes windows without one has.
class NoApplication {
 public:
  NoApplication() : saved_(ui::Application) { ui::Application = nullptr; }
  NoApplication(const NoApplication&) = delete;
  NoApplication& operator=(const NoApplication&) = delete;
  ~NoApplication() { ui::Application = saved_; }

 private:
  ui::TApplication* saved_;
};

TEST(Barrier, AWindowProcedureShowsWhatItsHandlerThrewAndAnswersWithOrWithoutAnApplication) {
  TForm1& form = App();
  ASSERT_EQ(form.MainMenu1->FindById(Print1Command()), form.Print1);
  int raised = 0;
  tavik_test::BoxRecorder boxes;
  LRESULT withApplication = -1, withoutApplication = -1;
  {
    tavik_test::HandlerSwap swap(form.Print1->OnClick, [&raised](ui::TObject*) {
      ++raised;
      throw ui::Exception(L"Raised in a handler");
    });
    withApplication = SendMessageW(form.Handle(), WM_COMMAND, Print1Command(), 0);
    NoApplication none;
    withoutApplication = SendMessageW(form.Handle(), WM_COMMAND, Print1Command(), 0);
  }
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(withApplication, 0);
  EXPECT_EQ(withoutApplication, 0);
  // The boxes are modal within the sends: any that showed is recorded by now.
  EXPECT_EQ(boxes.Stop(), std::vector<std::wstring>{L"Tavik: Raised in a handler."});

  // The window goes on handling its messages.
  int handled = 0;
  tavik_test::HandlerSwap swap(form.Print1->OnClick, [&handled](ui::TObject*) { ++handled; });
  SendMessageW(form.Handle(), WM_COMMAND, Print1Command(), 0);
  EXPECT_EQ(handled, 1);
}

TEST(Barrier, AnEnumerationCallbackThatThrowsStopsTheEnumerationAndLeavesTheExceptionToTheCaller) {
  TForm1& form = App();
  struct Ctx {
    int calls = 0;
    std::exception_ptr failure;
  } ctx;
  const BOOL completed = EnumChildWindows(
      form.Handle(),
      [](HWND, LPARAM lp) noexcept -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        return ui::Barrier(
            [c]() -> BOOL {
              ++c->calls;
              throw std::runtime_error("raised in an enumeration");
            },
            ui::Keep(c->failure, FALSE));
      },
      reinterpret_cast<LPARAM>(&ctx));
  EXPECT_FALSE(completed);
  EXPECT_EQ(ctx.calls, 1) << "the enumeration went on after the failure";
  ASSERT_TRUE(ctx.failure);
  try {
    std::rethrow_exception(ctx.failure);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "raised in an enumeration");
  } catch (...) {
    ADD_FAILURE() << "another exception was kept";
  }
}

TEST(Barrier, AThreadEntryThatThrowsEndsWithTheStatusItsCallerGave) {
  std::atomic<int> status{0};
  std::atomic<bool> plainEnd{false};
  std::thread worker([&] {
    status = ui::Barrier([]() -> int { throw std::bad_alloc(); }, ui::Answer(-1));
    ui::Barrier([] { throw ui::Exception(L"raised on a thread"); }, ui::Answer());
    plainEnd = true;
  });
  worker.join();
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(plainEnd) << "the thread did not go on after its failures";
}

}  // namespace
