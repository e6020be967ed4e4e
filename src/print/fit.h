// Fitting a picture to the printable area of a page.
#pragma once

namespace print {

// The print rectangle is (0, 0, X, Y) in device pixels.
struct TPrintRect {
  int X = 0;
  int Y = 0;
};

// The picture (width by height) enlarged or reduced to fit the printable
// area (pageWidth by pageHeight device pixels) with its aspect ratio kept.
// The arithmetic is single precision and its errors are exceptions:
// EInvalidOp for 0 by 0, EZeroDivide for a height of 0, EOverflow.
// pixelsPerInchX and pixelsPerInchY are the device's resolution across and
// down; on a device whose pixels are not square the picture's height is
// first counted in the device's own proportions, so that it prints
// undistorted. Neither side is less than one device pixel, however thin
// the picture.
TPrintRect FitToPage(int width, int height, int pageWidth, int pageHeight, int pixelsPerInchX = 1,
                     int pixelsPerInchY = 1);

// Resets the floating-point state and raises the exception for the first
// error flagged since the last reset: invalid operation, division by zero,
// overflow. Does nothing when none is flagged.
void RaiseFloatErrors();

}  // namespace print
