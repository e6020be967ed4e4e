#include "view/zoom.h"

#include <algorithm>
#include <iterator>

namespace view {

namespace {
long long Scaled(long long side, TZoomFactor f) { return (side * f.num + f.den / 2) / f.den; }
}  // namespace

SIZE Zoomed(SIZE picture, TZoomFactor factor) {
  if (picture.cx <= 0 || picture.cy <= 0) return {0, 0};
  return {static_cast<LONG>(std::max<long long>(1, Scaled(picture.cx, factor))),
          static_cast<LONG>(std::max<long long>(1, Scaled(picture.cy, factor)))};
}

std::optional<TZoomFactor> NextZoomStep(SIZE picture, SIZE shown, bool in) {
  // Sizes, not factors, are compared: a fitted size between two steps goes
  // on to the neighbour in that direction, and a step that would show the
  // same pixels is no step.
  const long long now = static_cast<long long>(shown.cx) + shown.cy;
  if (in) {
    for (const TZoomFactor& f : kZoomSteps) {
      const SIZE s = Zoomed(picture, f);
      if (static_cast<long long>(s.cx) + s.cy <= now) continue;
      if (s.cx > kMaxZoomedSide || s.cy > kMaxZoomedSide) return std::nullopt;
      return f;
    }
  } else {
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
      const SIZE s = Zoomed(picture, *it);
      if (static_cast<long long>(s.cx) + s.cy < now) return *it;
    }
  }
  return std::nullopt;
}

TZoomFactor FactorWithinLimit(SIZE picture, TZoomFactor factor) {
  SIZE zoomed = Zoomed(picture, factor);
  for (auto step = std::rbegin(kZoomSteps); step != std::rend(kZoomSteps); ++step) {
    if (zoomed.cx <= kMaxZoomedSide && zoomed.cy <= kMaxZoomedSide) break;
    if (step->Value() >= factor.Value()) continue;
    factor = *step;
    zoomed = Zoomed(picture, factor);
  }
  return factor;
}

SIZE FitSize(SIZE picture, SIZE area) {
  if (picture.cx <= 0 || picture.cy <= 0) return {0, 0};
  if (area.cx <= 0 || area.cy <= 0) return {1, 1};
  if (picture.cx <= area.cx && picture.cy <= area.cy) return picture;
  // The side that limits decides; the other is rounded, never past the area.
  const long long wByHeight = (static_cast<long long>(picture.cx) * area.cy + picture.cy / 2) / picture.cy;
  if (wByHeight <= area.cx)
    return {static_cast<LONG>(std::max<long long>(1, wByHeight)), area.cy};
  const long long hByWidth = (static_cast<long long>(picture.cy) * area.cx + picture.cx / 2) / picture.cx;
  return {area.cx, static_cast<LONG>(std::clamp<long long>(hByWidth, 1, area.cy))};
}

int JpegReduction(SIZE full, SIZE shown) {
  for (int d = 8; d > 1; d /= 2) {
    const long long w = (full.cx + d - 1) / d, h = (full.cy + d - 1) / d;
    if (w >= shown.cx && h >= shown.cy) return d;
  }
  return 1;
}

}  // namespace view
