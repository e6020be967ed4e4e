// The arithmetic of showing a picture at another size than its own: the
// zoom steps, fitting into an area, and the JPEG reduction that suffices.
#pragma once

#include <windows.h>

#include <optional>

namespace view {

// Actual size is the picture's own size; fit and factors are of its full size.
enum class TZoomMode { ActualSize, Fit, Factor };

struct TZoomFactor {
  int num = 1, den = 1;
  double Value() const { return static_cast<double>(num) / den; }
};

// 1/8 ... 8, in order.
inline constexpr TZoomFactor kZoomSteps[] = {{1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1},
                                             {3, 2}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}};
// Nothing shown is made larger than this on either side: window and
// bitmap coordinates stay well inside what every system draws.
inline constexpr int kMaxZoomedSide = 32767;

// The first step that shows the picture larger (in) or smaller than the
// size shown now, however that size came (fitted, zoomed, at a JPEG
// scale); none past either end, or when the step would pass kMaxZoomedSide.
std::optional<TZoomFactor> NextZoomStep(SIZE picture, SIZE shown, bool in);
// The picture scaled by the factor, at least 1 by 1 when it is not empty.
SIZE Zoomed(SIZE picture, TZoomFactor factor);
// The factor, or the largest step below it that keeps the zoomed picture
// within kMaxZoomedSide: a factor kept from a smaller picture may make a
// larger one too large.
TZoomFactor FactorWithinLimit(SIZE picture, TZoomFactor factor);
// A picture larger than the area is reduced, aspect kept, to fit inside it;
// a smaller one keeps its own size.
SIZE FitSize(SIZE picture, SIZE area);
// libjpeg's reduction 1, 2, 4 or 8: the largest whose output, ceil(side / d),
// still covers the size shown, so only reducing remains to be done.
int JpegReduction(SIZE full, SIZE shown);

}  // namespace view
