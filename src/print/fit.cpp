#include "print/fit.h"

#include <algorithm>
#include <cfenv>

#include "ui/exceptions.h"
#include "ui/messages.h"

namespace print {

void RaiseFloatErrors() {
  const int flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  if (!flags) return;
  // Later computations must not see this error's flags.
  std::feclearexcept(FE_ALL_EXCEPT);
  if (flags & FE_INVALID) throw ui::EInvalidOp(ui::msg::InvalidFloatOp);
  if (flags & FE_DIVBYZERO) throw ui::EZeroDivide(ui::msg::FloatZeroDivide);
  throw ui::EOverflow(ui::msg::FloatOverflow);
}

namespace {

// Every fitting value is stored through here: the volatile store makes the
// arithmetic happen before the flags are read, and rounds it to single
// precision once.
float Assign(float value) {
  volatile float stored = value;
  RaiseFloatErrors();
  return stored;
}

}  // namespace

TPrintRect FitToPage(int width, int height, int pageWidth, int pageHeight, int pixelsPerInchX, int pixelsPerInchY) {
  std::feclearexcept(FE_ALL_EXCEPT);
  float w = Assign(static_cast<float>(width));
  float h = Assign(static_cast<float>(height));
  if (pixelsPerInchX != pixelsPerInchY)
    h = Assign(h * static_cast<float>(pixelsPerInchY) / static_cast<float>(pixelsPerInchX));
  const float a = Assign(w / h);
  const float pageW = static_cast<float>(pageWidth), pageH = static_cast<float>(pageHeight);

  // Enlarge a picture smaller than the area both ways: a landscape or
  // square one to the full width, a portrait one to the full height.
  if (pageW > w && pageH > h) {
    if (w >= h) {
      w = Assign(pageW);
      h = Assign(w / a);
    } else {
      h = Assign(pageH);
      w = Assign(h * a);
    }
  }
  if (w > pageW) {
    w = Assign(pageW);
    h = Assign(w / a);
  }
  if (h > pageH) {
    h = Assign(pageH);
    w = Assign(h * a);
  }
  // A thin picture's short side can truncate to nothing (3000 by 1 on a
  // 2450 pixel wide area is 0.82 high): it still takes one device pixel.
  return TPrintRect{std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h))};
}

}  // namespace print
