// Plays the animation of the picture on show on the message loop: one
// timer, set for when the frame on show is over by ui::TickCount(), so
// that a test moving that clock sees each frame at its time. Paused by the
// user, and while the window it belongs to is minimised or hidden.
#pragma once

#include <windows.h>

#include <functional>

#include "view/graphic.h"

namespace view {

class TAnimator {
 public:
  // shown gives the graphic on show at any moment (or null); owner is the
  // window whose being minimised or hidden pauses the animation.
  TAnimator(HWND owner, std::function<TGraphic*()> shown);
  TAnimator(const TAnimator&) = delete;
  TAnimator& operator=(const TAnimator&) = delete;
  ~TAnimator();

  // Another picture is on show: its first frame is timed from now.
  void Restart();
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  // The owner was minimised, restored, hidden or shown.
  void OwnerStateChanged();
  // Whether a frame is timed: an animation on show, neither paused nor hidden.
  bool Running() const { return running_; }
  // When the frame on show is over, by ui::TickCount(); while Running().
  unsigned long Due() const { return due_; }
  // What the timer does: the next frame when its time has come.
  void Tick();

 private:
  bool MayRun() const;
  void StartFromNow();
  void Arm(unsigned long now);
  void Stop();
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

  HWND owner_;
  std::function<TGraphic*()> shown_;
  HWND timer_ = nullptr;  // a message-only window of our own
  bool paused_ = false;
  bool running_ = false;
  unsigned long due_ = 0;
};

}  // namespace view
