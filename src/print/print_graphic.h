// Printing a graphic fitted to the page.
#pragma once

#include <windows.h>

#include <string>

namespace ui {
class TPrinter;
}
namespace view {
class TGraphic;
class TPicture;
}

namespace print {

// Print's answer when there is nothing to draw.
inline constexpr const wchar_t* NothingToPrintText = L"There is no picture to print";
// A job the system refused or could not finish, in the program's own words.
inline constexpr const wchar_t* RefusedText = L"Принтер отказался печатать картинку или не смог закончить печать";

// RefusedText, then, on a line of its own, the system's text for the code
// where that says more than that a call failed (0: no code given).
std::wstring RefusedJobText(unsigned long code);

// The stretch mode for a bitmap of bitmapBits bits per pixel on a device
// of deviceBits: halftoning when the device has 8 bits or fewer and fewer
// than the bitmap, colours replaced without blending otherwise; 0 for a
// monochrome bitmap, whose stretch keeps the device context's mode.
int StretchModeFor(int deviceBits, int bitmapBits);

// The graphic drawing itself into r of a printer's device context: bitmaps,
// JPEG pictures through their decoded bitmap (decoded first if need be)
// and WIC pictures as shown, over white, in the printer's colours (its
// driver's profile, else sRGB; decoded again where the display's differ), stretched with the mode above; icons at their own size at r's
// top-left corner, on white; metafiles by their own drawing, inside r's
// right and bottom edges.
void DrawGraphic(HDC dc, view::TGraphic& graphic, const RECT& r);

// The picture's graphic as a print would draw it, a JPEG picture decoded
// first if need be (its own error if that fails). EPrinter "There is no
// picture to print" when there is none, or it is empty (a JPEG whose decode
// failed), so that no job needs to begin.
view::TGraphic& PrintableGraphic(const view::TPicture& picture);

// One job of one page on the printer: the picture's graphic enlarged or
// reduced to the printable area with its aspect ratio kept, from the area's
// top-left corner. With nothing to draw it fails as PrintableGraphic does,
// before any job begins. A failure while drawing withdraws the job, so no
// half page prints, and passes on. A job the system refuses, or fails to
// finish, is EPrinter with RefusedJobText. From before the job until the
// drawing is done the program's windows take no input, so the picture
// cannot change under it; they go on painting.
void PrintPicture(ui::TPrinter& printer, const view::TPicture& picture);

}  // namespace print
