/*
 * Draws small drive and folder pictures from letter maps held in the code, enlarged by the
 * caller's screen scale. DrawGlyph asks GlyphOf for a kind's mask and picture; Paint makes both
 * from the letter map when that kind is first wanted, and a static table keeps them for later
 * calls. Two blits then put the glyph on the target, the mask before the picture. GlyphSize reads
 * only the letter map, so a size can be had before anything is painted.
 */
#include "browser/glyphs.h"

#include <array>
#include <iterator>

#include "ui/graphics.h"
#include "ui/handles.h"

namespace browser {

namespace {

// Our own pictures, one character a pixel; "." is the transparent colour
// and fills the bottom-left corner of every glyph.
struct Art {
  // Paint reads width characters from each of the first height rows without looking for a string's
  // end, so both numbers must fit the strings below.
  int width, height;
  // A picture of 11 rows leaves the last four pointers null.
  const char* rows[15];
};

// A GlyphKind's number is the index here, so the order of the pictures must follow the
// enumerators; a kind without a picture would read past the end.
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
    // Covers "." and also any letter without a case above: as Paint compares colours, not letters,
    // such a letter comes out transparent too.
    default: return RGB(255, 0, 255);
  }
}

// A glyph as two pictures for drawing without a transparent blit, which
// makes and throws away masks on every call: the mask, white where the
// background shows and black elsewhere, and the picture with black where
// the background shows. Each is held selected in a memory DC of its own.
struct Glyph {
  // The bitmaps stand before the DCs because members are destroyed last to first: GDI does not
  // delete a bitmap that is still selected into a DC.
  ui::UniqueBitmap maskBitmap, pictureBitmap;
  ui::UniqueDC mask, picture;
};

// Empty when the bitmap cannot be made, which GlyphOf checks for.
ui::UniqueBitmap Paint(const Art& art, bool asMask) {
  void* bits = nullptr;
  ui::UniqueBitmap bmp = ui::CreateTopDownDib(nullptr, art.width, art.height, 32, &bits);
  if (!bmp) return bmp;
  auto* px = static_cast<DWORD*>(bits);
  // The bottom-left pixel's colour is the one left out.
  const COLORREF clear = ColorOf(art.rows[art.height - 1][0]);
  for (int y = 0; y < art.height; ++y)
    for (int x = 0; x < art.width; ++x) {
      const COLORREF c = ColorOf(art.rows[y][x]);
      const bool shows = c == clear;
      const COLORREF out = asMask ? (shows ? RGB(255, 255, 255) : RGB(0, 0, 0)) : (shows ? RGB(0, 0, 0) : c);
      // The bitmap wants red in the high byte where a COLORREF has it in the low one: "o",
      // RGB(200, 150, 0), is 0x000096C8 as a COLORREF and is stored as 0x00C89600. At 32 bits a
      // pixel rows have no padding, so y * width + x finds the pixel.
      px[y * art.width + x] = (GetRValue(out) << 16) | (GetGValue(out) << 8) | GetBValue(out);
    }
  return bmp;
}

const Art& ArtOf(GlyphKind kind) { return kArt[static_cast<int>(kind)]; }

const Glyph* GlyphOf(GlyphKind kind) {
  static std::array<Glyph, std::size(kArt)> made;
  Glyph& g = made[static_cast<size_t>(kind)];
  // The mask DC is set last but one and only after everything was made, so an empty one means the
  // glyph is still to be made.
  if (!g.mask) {
    ui::UniqueBitmap maskBitmap = Paint(ArtOf(kind), true), pictureBitmap = Paint(ArtOf(kind), false);
    ui::UniqueDC mask(CreateCompatibleDC(nullptr)), picture(CreateCompatibleDC(nullptr));
    // Nothing has been stored yet, so a later call for this kind tries again.
    if (!maskBitmap || !pictureBitmap || !mask || !picture) return nullptr;
    SelectObject(mask.Get(), maskBitmap.Get());
    SelectObject(picture.Get(), pictureBitmap.Get());
    g.maskBitmap = std::move(maskBitmap);
    g.pictureBitmap = std::move(pictureBitmap);
    g.mask = std::move(mask);
    g.picture = std::move(picture);
  }
  return &g;
}

}  // namespace

SIZE GlyphSize(GlyphKind kind, const ui::TScreenScale& scale) {
  return {scale.Apply(ArtOf(kind).width), scale.Apply(ArtOf(kind).height)};
}

void DrawGlyph(HDC dc, GlyphKind kind, int x, int y, const ui::TScreenScale& scale) {
  const Glyph* g = GlyphOf(kind);
  if (!g) return;
  const Art& art = ArtOf(kind);
  const SIZE size = GlyphSize(kind, scale);
  if (size.cx == art.width && size.cy == art.height) {
    // White in the mask keeps the target's pixel and black clears it to 0; the OR that follows
    // adds the colour to the cleared pixels and 0 to the others. In the other order the AND would
    // wipe out the picture.
    BitBlt(dc, x, y, size.cx, size.cy, g->mask.Get(), 0, 0, SRCAND);
    BitBlt(dc, x, y, size.cx, size.cy, g->picture.Get(), 0, 0, SRCPAINT);
    return;
  }
  // Larger text, larger glyphs: whole pixels repeated, as the art is drawn.
  const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  // COLORONCOLOR keeps the mask pure black and white; a mode that averages pixels would give greys
  // at the edges, which AND and OR turn into wrong colours.
  StretchBlt(dc, x, y, size.cx, size.cy, g->mask.Get(), 0, 0, art.width, art.height, SRCAND);
  StretchBlt(dc, x, y, size.cx, size.cy, g->picture.Get(), 0, 0, art.width, art.height, SRCPAINT);
  // The DC is the caller's, so its stretch mode is put back.
  SetStretchBltMode(dc, oldMode);
}

}  // namespace browser
