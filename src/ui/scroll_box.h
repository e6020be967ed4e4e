// A scroll box: scroll bars appear while its content reaches past the
// visible area, and the content moves, never the scroll box.
#pragma once

#include <functional>

#include "ui/control.h"

namespace ui {

class TScrollBox : public TControl {
 public:
  TScrollBox();
  const wchar_t* ClassName() const override { return L"TScrollBox"; }
  int HorzPosition() const { return pos_[0]; }
  int VertPosition() const { return pos_[1]; }
  int HorzExtent() const { return extent_[0]; }
  int VertExtent() const { return extent_[1]; }
  bool HorzBarVisible() const { return bar_[0]; }
  bool VertBarVisible() const { return bar_[1]; }
  // Recomputes extents and bars and clamps the position, moving the content.
  // Bars whose range, page, position and visibility stay are not touched.
  void UpdateScrollBars();
  // Moves the content as the bar would, clamped the same way (bar 0 is horizontal).
  void SetPosition(int bar, int pos) { ScrollTo(bar, pos); }
  // A scroll bar command (SB_LINEDOWN, SB_PAGEUP, SB_TOP...) without the bar.
  void ScrollCommand(int bar, WORD code) { Scroll(bar, code, 0); }
  // The client area as it would be without scroll bars.
  SIZE FullClientSize() const;
  // Ctrl+wheel: whole notches (positive away from the user) and the
  // pointer in client coordinates. The wheel alone scrolls.
  std::function<void(int notches, POINT at)> OnCtrlWheel;
  // How many times the bars were set or shown or hidden, for tests.
  int BarUpdates() const { return barUpdates_; }
  const PropertyTable& Properties() const override;

  static constexpr int kLine = 8;

 protected:
  void FillCreateParams(CreateParams& p) override;
  void InitHandle() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void ChildBoundsChanged(TControl* child) override;

 private:
  void Scroll(int bar, WORD code, int thumb);
  void ScrollTo(int bar, int pos);
  void Wheel(int bar, int delta, bool forwardIsBack);
  void CtrlWheel(int delta, LPARAM screenPoint);
  int Visible(int bar) const { return visible_[bar]; }

  bool border_ = true;
  int pos_[2] = {0, 0};
  int extent_[2] = {0, 0};
  int visible_[2] = {0, 0};
  bool bar_[2] = {false, false};
  bool updating_ = false;
  // Wheel movement not yet worth a pixel (or, with Ctrl, a notch).
  int wheelRest_[2] = {0, 0};
  int zoomRest_ = 0;
  int barUpdates_ = 0;
};

}  // namespace ui
