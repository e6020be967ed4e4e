// The strip under the picture that says what it shows: groups of
// labelled values, each group from a line of its own, its values flowing
// on to the next line where the strip is too narrow, and a value that
// fits no line cut with an ellipsis. It never takes the focus. Its window text is the same lines,
// read fresh from the source whenever asked, so a screen reader (or a
// test) reads what the strip would paint now.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace app {

struct TInfoItem {
  std::wstring label, value;
};
using TInfoLine = std::vector<TInfoItem>;

class TInfoPanel : public ui::TControl {
 public:
  const wchar_t* ClassName() const override { return L"TInfoPanel"; }
  // The strip holds this many lines whatever it shows, so that walking
  // from a photo to a picture without camera facts does not move the
  // picture: the window's narrow strip more than full screen's.
  static constexpr int kWindowLines = 5;
  static constexpr int kFullScreenLines = 3;

  std::function<std::vector<TInfoLine>()> Source;
  // Light text on black, for full screen, or the window's own colours.
  void SetDark(bool on);
  bool Dark() const { return dark_; }
  // The height that holds the lines of the mode, with the margins.
  int NeededHeight();
  // The groups as the window text gives them: "label value" items, a
  // group to a line.
  std::wstring Text() const;

 protected:
  void FillCreateParams(CreateParams& p) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Paint(HDC dc, const RECT& area);
  bool dark_ = false;
};

}  // namespace app
