// The one exception barrier. Whatever the system or the C++ library calls
// of ours (window and hook procedures, enumeration callbacks, the printer's
// abort procedure, thread entries) runs its body through Barrier: an
// exception that left such a call would unwind through frames that know
// nothing of it, or end the process through std::terminate. What becomes
// of a failure is the caller's choice, named by one of the handlers below.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace ui {

// The application's error dialog, as for an exception that leaves an event
// handler; without an application there is nowhere to show it, and it goes
// no further. Never throws.
void ReportException(std::exception_ptr e) noexcept;

// Runs body and gives its answer. If body throws, the exception stops here
// and onFailure(exception) gives the answer instead.
template <class Body, class OnFailure>
auto Barrier(Body&& body, OnFailure&& onFailure) noexcept -> decltype(body()) {
  static_assert(std::is_nothrow_invocable_v<OnFailure&, std::exception_ptr>,
                "what handles a failure at the barrier must not fail itself");
  try {
    return body();
  } catch (...) {
    return onFailure(std::current_exception());
  }
}

// On the program's own thread: the failure goes to the error dialog, and
// the call answers `answer`.
template <class R>
auto Report(R answer) {
  return [answer](std::exception_ptr e) noexcept {
    ReportException(std::move(e));
    return answer;
  };
}
inline auto Report() {
  return [](std::exception_ptr e) noexcept { ReportException(std::move(e)); };
}

// Where nothing may be shown (another thread) or the caller has its own
// answer to a failure: the call answers `answer`, and that is all.
template <class R>
auto Answer(R answer) {
  return [answer](std::exception_ptr) noexcept { return answer; };
}
inline auto Answer() {
  return [](std::exception_ptr) noexcept {};
}

// A callback inside a system call: the failure waits in `slot`, for the
// caller to raise again once the system call has returned, and the
// callback answers `answer` (for an enumeration, the answer that stops it).
template <class R>
auto Keep(std::exception_ptr& slot, R answer) {
  return [&slot, answer](std::exception_ptr e) noexcept {
    slot = std::move(e);
    return answer;
  };
}

}  // namespace ui
