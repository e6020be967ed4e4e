// Turning and mirroring a JPEG file without decoding its pixels: libjpeg's
// lossless transforms move the coded blocks, so nothing is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/orientation.h"

namespace view {

// Whether the file's picture turns by o with every block kept: its size
// is a whole number of the blocks the turn moves where an edge needs it.
// Raises EJPEG when the file cannot be read.
bool JpegTurnKeepsEveryBlock(const std::uint8_t* data, std::size_t size, formats::Orientation o);

// The file turned by o, its orientation tag (if any) set to "as stored",
// every other block (Exif, colour profile, comments, JFIF) copied as it
// is; the Exif picture size follows the turned picture, as jpegtran has
// it. With trimEdges, the edge blocks that cannot be turned are dropped;
// without, a turn that would need that raises EJPEG.
std::vector<std::uint8_t> TurnJpegLosslessly(const std::uint8_t* data, std::size_t size, formats::Orientation o,
                                             bool trimEdges);

}  // namespace view
