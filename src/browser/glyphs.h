// The small pictures of the folder browser's entries: folders 16 by 15,
// drives 16 by 11. Each is drawn with its bottom-left pixel's colour
// left out, so the entry's background shows through.
#pragma once

#include <windows.h>

#include "ui/graphics.h"

namespace browser {

enum class GlyphKind { OpenFolder, CurrentFolder, ClosedFolder, Floppy, HardDisk, Network, Optical, Ram };

// At the scale of the window they are drawn in, whole pixels repeated.
SIZE GlyphSize(GlyphKind kind, const ui::TScreenScale& scale);
void DrawGlyph(HDC dc, GlyphKind kind, int x, int y, const ui::TScreenScale& scale);

}  // namespace browser
