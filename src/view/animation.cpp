#include "view/animation.h"

#include <utility>

#include "ui/barrier.h"
#include "ui/system_facts.h"

namespace view {

namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr const wchar_t* kClassName = L"TavikAnimator";

}  // namespace

TAnimator::TAnimator(HWND owner, std::function<TGraphic*()> shown) : owner_(owner), shown_(std::move(shown)) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = &TAnimator::Proc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = kClassName;
  RegisterClassW(&cls);  // fails harmlessly when another animator made it
  timer_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
  if (timer_) SetWindowLongPtrW(timer_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TAnimator::~TAnimator() {
  if (timer_) DestroyWindow(timer_);
}

LRESULT CALLBACK TAnimator::Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kFrameTimer) {
    auto* self = reinterpret_cast<TAnimator*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (self) ui::Barrier([self] { self->Tick(); }, ui::Report());
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

bool TAnimator::MayRun() const {
  if (paused_ || !owner_ || IsIconic(owner_) || !IsWindowVisible(owner_)) return false;
  const TGraphic* graphic = shown_();
  return graphic && graphic->FrameDelayMs() != 0;
}

void TAnimator::Restart() {
  Stop();
  StartFromNow();
}

void TAnimator::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  Stop();
  // Resumed, the frame on show stays its whole time again.
  StartFromNow();
}

void TAnimator::OwnerStateChanged() {
  if (MayRun() == running_) return;
  Stop();
  StartFromNow();
}

void TAnimator::StartFromNow() {
  if (!MayRun()) return;
  const unsigned long now = ui::TickCount();
  due_ = now + shown_()->FrameDelayMs();
  running_ = true;
  Arm(now);
}

void TAnimator::Arm(unsigned long now) {
  const long left = static_cast<long>(due_ - now);
  const UINT wait = left < static_cast<long>(USER_TIMER_MINIMUM) ? USER_TIMER_MINIMUM : static_cast<UINT>(left);
  if (timer_) SetTimer(timer_, kFrameTimer, wait, nullptr);
}

void TAnimator::Stop() {
  running_ = false;
  if (timer_) KillTimer(timer_, kFrameTimer);
}

void TAnimator::Tick() {
  if (!running_) return;
  if (!MayRun()) {
    Stop();
    return;
  }
  const unsigned long now = ui::TickCount();
  // A timer may wake early, and the clock is the one that counts.
  if (static_cast<long>(now - due_) < 0) {
    Arm(now);
    return;
  }
  TGraphic* graphic = shown_();
  graphic->NextFrame();
  const unsigned delay = graphic->FrameDelayMs();
  if (delay == 0) {
    Stop();
    return;
  }
  due_ += delay;
  // Far behind (a busy machine, a long paint): one frame, then on from now,
  // rather than a burst of frames to catch up.
  if (static_cast<long>(now - due_) >= 0) due_ = now + delay;
  Arm(now);
}

}  // namespace view
