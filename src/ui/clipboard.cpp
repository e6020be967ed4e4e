/*
 * Puts a picture on the clipboard in two bitmap forms and, when a file is named, that file beside
 * them. The builders each fill a global block through a lock and hand it back; PutPictureAndFile
 * calls them first, then opens and empties the clipboard and gives the blocks away one by one. A
 * system call that fails raises the last error, and an opened clipboard is closed on the way out.
 */
#include "ui/clipboard.h"

#include <windows.h>
#include <oleidl.h>
#include <shlobj.h>

#include <cstring>

#include "ui/exceptions.h"
#include "ui/handles.h"

namespace ui {

namespace {

// Clipboard data must be movable memory. The builders rely on the zero fill: header fields they
// don't set, row padding and the NULs after a file name all come from it.
UniqueGlobal Block(std::size_t size) {
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
  if (!block) RaiseLastOSError();
  return block;
}

// Bottom-up rows, as most readers of CF_DIB expect.
UniqueGlobal Dib24(const TClipboardPixels& p) {
  // Rows are padded to a multiple of four bytes: width 5 gives 15 + 3 = 18, cut down to 16.
  const std::size_t stride = (static_cast<std::size_t>(p.width) * 3 + 3) & ~std::size_t{3};
  UniqueGlobal block = Block(sizeof(BITMAPINFOHEADER) + stride * static_cast<std::size_t>(p.height));
  GlobalLockScope<std::uint8_t> lock(block.Get());
  if (!lock.Get()) RaiseLastOSError();
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(lock.Get());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = p.width;
  header->biHeight = p.height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(p.height));
  std::uint8_t* bits = lock.Get() + sizeof(BITMAPINFOHEADER);
  for (int y = 0; y < p.height; ++y) {
    // The positive height in the header means bottom-up, so with three rows source row 0 lands in
    // row 2.
    std::uint8_t* row = bits + stride * static_cast<std::size_t>(p.height - 1 - y);
    const std::uint32_t* from = p.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width);
    for (int x = 0; x < p.width; ++x) {
      // The low byte is blue, and a DIB wants blue first: 0x00112233 is stored as 33 22 11.
      row[3 * x] = static_cast<std::uint8_t>(from[x]);
      row[3 * x + 1] = static_cast<std::uint8_t>(from[x] >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(from[x] >> 16);
    }
  }
  return block;
}

UniqueGlobal Dib32V5(const TClipboardPixels& p) {
  // Four bytes a pixel keep each row aligned, so no padding is worked out.
  const std::size_t count = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  UniqueGlobal block = Block(sizeof(BITMAPV5HEADER) + count * 4);
  GlobalLockScope<std::uint8_t> lock(block.Get());
  if (!lock.Get()) RaiseLastOSError();
  auto* header = reinterpret_cast<BITMAPV5HEADER*>(lock.Get());
  header->bV5Size = sizeof(BITMAPV5HEADER);
  header->bV5Width = p.width;
  header->bV5Height = p.height;
  header->bV5Planes = 1;
  header->bV5BitCount = 32;
  header->bV5Compression = BI_BITFIELDS;
  header->bV5SizeImage = static_cast<DWORD>(count * 4);
  // The masks match the source word's layout, so a pixel is copied whole, with only its alpha
  // added.
  header->bV5RedMask = 0x00FF0000;
  header->bV5GreenMask = 0x0000FF00;
  header->bV5BlueMask = 0x000000FF;
  header->bV5AlphaMask = 0xFF000000;
  header->bV5CSType = 0x73524742;  // LCS_sRGB, "sRGB", which the header spells as a multi-character constant
  header->bV5Intent = LCS_GM_IMAGES;
  // The picture as shown is opaque: every pixel's alpha is full.
  auto* bits = reinterpret_cast<std::uint32_t*>(lock.Get() + sizeof(BITMAPV5HEADER));
  for (int y = 0; y < p.height; ++y) {
    std::uint32_t* row = bits + static_cast<std::size_t>(p.height - 1 - y) * static_cast<std::size_t>(p.width);
    const std::uint32_t* from = p.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width);
    for (int x = 0; x < p.width; ++x) row[x] = from[x] | 0xFF000000u;
  }
  return block;
}

UniqueGlobal FileDrop(const std::wstring& file) {
  // The names follow the header, each ended by a NUL, the list by another.
  const std::size_t names = (file.size() + 2) * sizeof(wchar_t);
  UniqueGlobal block = Block(sizeof(DROPFILES) + names);
  GlobalLockScope<std::uint8_t> lock(block.Get());
  if (!lock.Get()) RaiseLastOSError();
  auto* drop = reinterpret_cast<DROPFILES*>(lock.Get());
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  // Only the characters are copied; the two left over in the size stay zero and end the name and
  // the list.
  std::memcpy(lock.Get() + sizeof(DROPFILES), file.c_str(), file.size() * sizeof(wchar_t));
  return block;
}

UniqueGlobal DropEffectCopy() {
  UniqueGlobal block = Block(sizeof(DWORD));
  GlobalLockScope<DWORD> lock(block.Get());
  if (!lock.Get()) RaiseLastOSError();
  *lock.Get() = DROPEFFECT_COPY;
  return block;
}

// Holds the clipboard open for a scope. While it is open no other program can open it, so it must
// be closed on a throw too. If opening fails the constructor throws, and the destructor never
// runs.
class ClipboardScope {
 public:
  explicit ClipboardScope(HWND owner) {
    if (!OpenClipboard(owner)) RaiseLastOSError();
  }
  ClipboardScope(const ClipboardScope&) = delete;
  ClipboardScope& operator=(const ClipboardScope&) = delete;
  ~ClipboardScope() { CloseClipboard(); }
};

// The clipboard owns the block once it takes it.
void Put(UINT format, UniqueGlobal block) {
  // Ownership passes only on success, so the block is released after the call; on failure it still
  // belongs to the UniqueGlobal.
  if (!SetClipboardData(format, block.Get())) RaiseLastOSError();
  block.Release();
}

}  // namespace

void PutPictureAndFile(HWND owner, const TClipboardPixels& pixels, const std::wstring& file) {
  // Everything is made before the clipboard is emptied: a failure leaves
  // what it held.
  UniqueGlobal dib = Dib24(pixels), dibV5 = Dib32V5(pixels);
  UniqueGlobal drop, effect;
  if (!file.empty()) {
    drop = FileDrop(file);
    effect = DropEffectCopy();
  }
  // Zero means the name could not be registered; the file then goes without its copy hint.
  const UINT effectFormat = RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
  ClipboardScope open(owner);
  if (!EmptyClipboard()) RaiseLastOSError();
  Put(CF_DIB, std::move(dib));
  Put(CF_DIBV5, std::move(dibV5));
  if (!file.empty()) {
    Put(CF_HDROP, std::move(drop));
    if (effectFormat) Put(effectFormat, std::move(effect));
  }
}

}  // namespace ui
