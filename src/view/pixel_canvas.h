// A 32-bit top-down DIB section selected into a memory DC of its own, for
// drawing through GDI and then working on the pixels.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "formats/orientation.h"
#include "ui/graphics.h"
#include "ui/handles.h"

namespace view {

class PixelCanvas {
 public:
  PixelCanvas(HDC like, SIZE size) : dc_(CreateCompatibleDC(like)), size_(size) {
    void* bits = nullptr;
    bitmap_ = ui::CreateTopDownDib(like, size.cx, size.cy, 32, &bits);
    bits_ = static_cast<std::uint32_t*>(bits);
    if (dc_ && bitmap_) old_ = SelectObject(dc_.Get(), bitmap_.Get());
  }
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;
  ~PixelCanvas() {
    if (old_) SelectObject(dc_.Get(), old_);
  }
  bool Valid() const { return old_ && bits_; }
  HDC Dc() const { return dc_.Get(); }
  std::uint32_t* Bits() const { return bits_; }
  formats::PixelRows Rows() const {
    return {reinterpret_cast<std::uint8_t*>(bits_), static_cast<std::size_t>(size_.cx) * 4,
            static_cast<std::uint32_t>(size_.cx), static_cast<std::uint32_t>(size_.cy)};
  }

 private:
  ui::UniqueDC dc_;
  ui::UniqueBitmap bitmap_;
  SIZE size_;
  std::uint32_t* bits_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace view
