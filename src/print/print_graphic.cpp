#include "print/print_graphic.h"

#include "print/fit.h"
#include "ui/application.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/graphics.h"
#include "ui/handles.h"
#include "ui/printer.h"
#include "view/colour.h"
#include "view/graphic.h"
#include "view/picture.h"

namespace print {

int StretchModeFor(int deviceBits, int bitmapBits) {
  if (deviceBits <= 8 && deviceBits < bitmapBits) return HALFTONE;
  if (bitmapBits == 1) return 0;
  return COLORONCOLOR;
}

namespace {

// The bitmap halftoned down to w x h in a 24-bit DIB section of that size.
ui::UniqueBitmap Reduced(HBITMAP handle, const BITMAP& info, int w, int h) {
  void* bits = nullptr;
  ui::UniqueBitmap reduced = ui::CreateTopDownDib(nullptr, w, h, 24, &bits);
  ui::UniqueDC source(CreateCompatibleDC(nullptr)), target(CreateCompatibleDC(nullptr));
  if (!reduced || !source || !target) return {};
  ui::SelectObjectScope selectSource(source.Get(), handle);
  ui::SelectObjectScope selectTarget(target.Get(), reduced.Get());
  SetStretchBltMode(target.Get(), HALFTONE);
  SetBrushOrgEx(target.Get(), 0, 0, nullptr);
  if (!StretchBlt(target.Get(), 0, 0, w, h, source.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY)) return {};
  GdiFlush();
  return reduced;
}

void StretchBitmap(HDC dc, HBITMAP handle, const RECT& r) {
  BITMAP info{};
  if (!handle || !GetObjectW(handle, sizeof(info), &info)) return;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A picture larger than its place on the page is reduced first: the
  // driver then gets the pixels it prints, not every pixel of the source.
  ui::UniqueBitmap reduced;
  const int bits = info.bmBitsPixel * info.bmPlanes;
  if (bits > 1 && w > 0 && h > 0 && info.bmWidth >= w && info.bmHeight >= h &&
      (info.bmWidth > w || info.bmHeight > h))
    reduced = Reduced(handle, info, w, h);
  if (reduced) {
    handle = reduced.Get();
    GetObjectW(handle, sizeof(info), &info);
  }
  const int deviceBits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  const int mode = StretchModeFor(deviceBits, info.bmBitsPixel * info.bmPlanes);
  ui::UniqueDC memory(CreateCompatibleDC(dc));
  if (!memory) ui::RaiseLastOSError();
  ui::SelectObjectScope select(memory.Get(), handle);
  const int oldMode = mode ? SetStretchBltMode(dc, mode) : 0;
  POINT oldOrigin{};
  // Halftoning needs the brush origin reset after the mode is set.
  if (mode == HALFTONE) SetBrushOrgEx(dc, 0, 0, &oldOrigin);
  StretchBlt(dc, r.left, r.top, w, h, memory.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  if (mode == HALFTONE) SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
  if (mode) SetStretchBltMode(dc, oldMode);
}

// A bitmap unscaled at r's top-left corner.
void PutBitmap(HDC dc, HBITMAP handle, const RECT& r) {
  BITMAP info{};
  if (!GetObjectW(handle, sizeof(info), &info)) return;
  ui::UniqueDC memory(CreateCompatibleDC(dc));
  if (!memory) ui::RaiseLastOSError();
  ui::SelectObjectScope select(memory.Get(), handle);
  BitBlt(dc, r.left, r.top, info.bmWidth, info.bmHeight, memory.Get(), 0, 0, SRCCOPY);
}

}  // namespace

void DrawGraphic(HDC dc, view::TGraphic& graphic, const RECT& r) {
  // Pictures go to the page as bitmaps, transparent pixels on the paper's
  // white: Wine's printer drivers never return from DrawIconEx on a
  // printer's device context, so even an icon comes as a bitmap of its size.
  // Their colours are the printer's profile's, sRGB's when its driver gives none.
  const std::optional<view::TGraphic::BitmapOver> bitmap =
      graphic.AsBitmapFor(RGB(255, 255, 255), view::DeviceProfile(dc));
  if (!bitmap) {
    graphic.Draw(dc, r);
    return;
  }
  if (!bitmap->handle) return;
  if (bitmap->atOwnSize) PutBitmap(dc, bitmap->handle, r);
  else StretchBitmap(dc, bitmap->handle, r);
}

std::wstring RefusedJobText(unsigned long code) {
  // Codes that only say a call went wrong tell the user nothing more: Wine's
  // EndDoc on a queue that refuses the job gives "Invalid handle".
  switch (code) {
    case 0:
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return RefusedText;
    default:
      break;
  }
  const std::wstring reason = ui::SysErrorMessage(code);
  if (reason.empty()) return RefusedText;
  return ui::Format(L"%s.\r\n%s", {RefusedText, reason});
}

view::TGraphic& PrintableGraphic(const view::TPicture& picture) {
  view::TGraphic* graphic = picture.Graphic();
  // A picture decoded only when drawn (JPEG) is decoded first: its size is
  // then that of its decoded bitmap, empty when its decode failed.
  if (graphic) graphic->DecodeNow();
  if (!graphic || graphic->Empty()) throw ui::EPrinter(NothingToPrintText);
  return *graphic;
}

void PrintPicture(ui::TPrinter& printer, const view::TPicture& picture) {
  // Held from before the job's start, since the system may let messages
  // run as soon as the document begins, until the drawing is done.
  ui::TaskWindowsDisabled held;
  view::TGraphic& graphic = PrintableGraphic(picture);
  // Only the job's start and end raise EPrintRefused; a failed drawing
  // passes on as it is.
  try {
    ui::TPrintJob job(printer);
    const TPrintRect fit = FitToPage(graphic.Width(), graphic.Height(), printer.PageWidth(), printer.PageHeight(),
                                     printer.PixelsPerInchX(), printer.PixelsPerInchY());
    DrawGraphic(printer.Canvas(), graphic, RECT{0, 0, fit.X, fit.Y});
    held.Release();
    job.End();
  } catch (const ui::EPrintRefused& e) {
    throw ui::EPrinter(RefusedJobText(e.Code()));
  }
}

}  // namespace print
