// The clipboard as a picture viewer fills it: a picture, and the file it
// came from, so that a document takes the pixels and Explorer the file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// Pixels top-down, one 0x00RRGGBB word each.
struct TClipboardPixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
};

// Replaces what the clipboard holds with the pixels (as a DIB, 24 bits,
// and as a version 5 DIB, 32 bits opaque in sRGB) and, when a file is
// named, that file as a file drop that asks to be copied. Raises EOSError
// when the clipboard cannot be had or filled.
void PutPictureAndFile(HWND owner, const TClipboardPixels& pixels, const std::wstring& file);

}  // namespace ui
