/*
 * Draws small folder and drive pictures from character art held in the program. DrawGlyph asks
 * Bitmap for the picture, which is painted pixel by pixel on first use and then kept until the
 * process ends, and stretches it onto the target with its background left out. GlyphSize applies
 * the same screen scale, so room set aside by its answer fits what DrawGlyph covers.
 */
#include "browser_glyphs.h"

#include <array>
#include <iterator>

#include "graphics.h"
#include "handles.h"

namespace view {

namespace {

// Our own pictures, one character a pixel; "." is the transparent colour
// and fills the bottom-left corner of every glyph.
struct Art {
  // Bounds each read of rows: an 11-high picture fills only the first eleven pointers and leaves
  // the other four null. Each row needs at least width characters.
  int width, height;
  const char* rows[15];
};

// Indexed by the numeric value of GlyphKind, so both must keep the same order; a new kind needs
// its picture at the matching place.
const Art kArt[] = {
    {16, 15, {  // OpenFolder
        "................",
        "..kkkkk.........",
        ".kyyyyyk........",
        "kyyyyyyykkkkkk..",
        "kyyyyyyyyyyyyok.",
        "kyykkkkkkkkkkkkk",
        "kykyyyyyyyyyyyyk",
        "kkyyyyyyyyyyyyk.",
        "kkyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyk..",
        "kyyyyyyyyyyyyk..",
        "koooooooooook...",
        "kkkkkkkkkkkkk...",
        "................",
        "................",
    }},
    {16, 15, {  // CurrentFolder
        "................",
        "..kkkkk.kkkkkk..",
        ".kyyyyykkwwwwk..",
        "kyyyyyyykwbbwkk.",
        "kyyyyyyykwwwwok.",
        "kyykkkkkkkkkkkkk",
        "kykbbbbbbbbbbbbk",
        "kkbbbbbbbbbbbbk.",
        "kkbbbbbbbbbbbbk.",
        "kbbbbbbbbbbbbk..",
        "kbbbbbbbbbbbbk..",
        "koooooooooook...",
        "kkkkkkkkkkkkk...",
        "................",
        "................",
    }},
    {16, 15, {  // ClosedFolder
        "................",
        "................",
        "..kkkkk.........",
        ".kyyyyyk........",
        "kyyyyyyykkkkkkk.",
        "kyyyyyyyyyyyyyok",
        "kyyyyyyyyyyyyyok",
        "kyyyyyyyyyyyyyok",
        "kyyyyyyyyyyyyyok",
        "kyyyyyyyyyyyyyok",
        "kyyyyyyyyyyyyyok",
        "kyyyyyyyyyyyyyok",
        "kooooooooooooook",
        ".kkkkkkkkkkkkkk.",
        "................",
    }},
    {16, 11, {  // Floppy
        "..kkkkkkkkkkkk..",
        "..kbkwwwwwwkbk..",
        "..kbkwwwkwwkbk..",
        "..kbkkkkkkkkbk..",
        "..kbbbbbbbbbbk..",
        "..kbssssssssbk..",
        "..kbskkssssbbk..",
        "..kbskkssssbbk..",
        "..kbssssssssbk..",
        "..kkkkkkkkkkkk..",
        "................",
    }},
    {16, 11, {  // HardDisk
        "................",
        "................",
        "...kkkkkkkkkkk..",
        "..ksssssssssssk.",
        ".kkkkkkkkkkkkkk.",
        ".ksssssssssGGsk.",
        ".ksssssssssssgk.",
        ".kggggggggggggk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    }},
    {16, 11, {  // Network
        "...kkkkkkkkkk...",
        "...kbbbbbbbbk...",
        "...kbbbbbbbbk...",
        "...kbbbbbbbbk...",
        "...kkkkkkkkkk...",
        ".......kk.......",
        ".....kkkkkk.....",
        ".......kk.......",
        ".kkkkkkkkkkkkkk.",
        ".......kk.......",
        "................",
    }},
    {16, 11, {  // Optical
        ".....kkkkkk.....",
        "...kksssssskk...",
        "..ksswwwsssssk..",
        ".kswwwssssssssk.",
        ".ksssssk.kssssk.",
        ".kssssk...ksssk.",
        ".ksssssk.kssssk.",
        ".kssssssssssssk.",
        "..ksssssssssgk..",
        "...kkssssssskk..",
        ".....kkkkkk.....",
    }},
    {16, 11, {  // Ram
        "................",
        "..k.k.k.k.k.k...",
        ".kkkkkkkkkkkkk..",
        ".kGGGGGGGGGGGk..",
        ".kGkkkGkkkGGGk..",
        ".kGkkkGkkkGGGk..",
        ".kGGGGGGGGGGGk..",
        ".kkkkkkkkkkkkk..",
        "..k.k.k.k.k.k...",
        "................",
        "................",
    }},
};
// Letter case counts: 'g' is grey, 'G' green. A character without a case of its own, "." among
// them, becomes magenta and so transparent, which means no visible colour may use that magenta.
COLORREF ColorOf(char c) {
  switch (c) {
    case 'k': return RGB(0, 0, 0);
    case 'w': return RGB(255, 255, 255);
    case 'y': return RGB(255, 220, 100);
    case 'o': return RGB(200, 150, 0);
    case 'g': return RGB(128, 128, 128);
    case 's': return RGB(192, 192, 192);
    case 'b': return RGB(0, 64, 192);
    case 'G': return RGB(0, 160, 0);
    default: return RGB(255, 0, 255);
  }
}

// The pixels belong to the bitmap and go with it. An empty handle comes back when the bitmap
// cannot be created.
ui::UniqueBitmap Paint(const Art& art) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = art.width;
  // A negative height makes row 0 the top one, matching the order of the art.
  bi.bmiHeader.biHeight = -art.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  ui::UniqueBitmap bmp(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bmp) return bmp;
  auto* px = static_cast<DWORD*>(bits);
  for (int y = 0; y < art.height; ++y)
    for (int x = 0; x < art.width; ++x) {
      COLORREF c = ColorOf(art.rows[y][x]);
      // COLORREF keeps red in the low byte, a 32-bit DIB keeps blue there, so the ends are
      // swapped: 'y' (255, 220, 100) is 0x64DCFF as a COLORREF and is stored as 0xFFDC64. Rows of
      // 32-bit pixels have no padding, hence the plain y * width + x.
      px[y * art.width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return bmp;
}

const Art& ArtOf(GlyphKind kind) { return kArt[static_cast<int>(kind)]; }

// The handle stays owned by the slot, so callers must not delete it. After a failed Paint the slot
// is still empty and the next call tries again. Slots are filled without a lock: draw glyphs from
// one thread.
HBITMAP Bitmap(GlyphKind kind) {
  static std::array<ui::UniqueBitmap, std::size(kArt)> made;
  ui::UniqueBitmap& slot = made[static_cast<size_t>(kind)];
  if (!slot) slot = Paint(ArtOf(kind));
  return slot.Get();
}

}  // namespace

SIZE GlyphSize(GlyphKind kind) {
  const ui::TScreenScale& scale = ui::ScreenScale();
  return {scale.Apply(ArtOf(kind).width), scale.Apply(ArtOf(kind).height)};
}

void DrawGlyph(HDC dc, GlyphKind kind, int x, int y) {
  HBITMAP bmp = Bitmap(kind);
  // Without a bitmap the glyph is simply left out.
  if (!bmp) return;
  const Art& art = ArtOf(kind);
  const SIZE size = GlyphSize(kind);
  ui::UniqueDC mem(CreateCompatibleDC(dc));
  // Declared after mem, so it is destroyed first, while the memory DC still exists.
  ui::SelectObjectScope select(mem.Get(), bmp);
  // Takes the transparent colour from the bottom-left pixel, (0, 10) for a picture 11 high; art
  // with a drawn pixel in that corner would lose that colour everywhere.
  const COLORREF transparent = GetPixel(mem.Get(), 0, art.height - 1);
  // Larger text, larger glyphs: whole pixels repeated, as the art is drawn.
  TransparentBlt(dc, x, y, size.cx, size.cy, mem.Get(), 0, 0, art.width, art.height, transparent);
}

}  // namespace view
