// The GIF file's structure up to the end of its first image, checked before
// the system's decoder sees the file: the header and logical screen, the
// colour tables, the extension blocks before the first image, its
// descriptor and its data blocks. A first image with no colour table of its
// own and none global is refused here: a decoder would have no colours to
// give its pixels (and Wine's reads through a null table).
#pragma once

#include <cstdint>
#include <vector>

#include "formats/byte_reader.h"

namespace formats {

enum class GifFault {
  None,
  NotGif,           // does not start with "GIF" and a version
  ShortScreen,      // the file ends inside the logical screen descriptor
  ShortTable,       // a colour table runs past the end of the file
  BlockPastEnd,     // an extension's or the image's data block runs past the end
  BadRecord,        // a record starts with a byte that begins none
  NoImage,          // the trailer, or the end of the file, before any image
  ShortDescriptor,  // the file ends inside the image descriptor or its code size
  NoColourTable,    // the first image has neither a local nor a global table
  BadSize,          // the first image is 0 pixels wide or high
};

struct GifInfo {
  Status status = Status::Ok;  // Ok or Invalid
  GifFault fault = GifFault::None;
  std::uint16_t screenWidth = 0;
  std::uint16_t screenHeight = 0;
  ByteRange globalTable;  // 3 bytes a colour; empty when there is none
  // The first image.
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool interlaced = false;
  ByteRange localTable;
  std::uint8_t codeSize = 0;  // the LZW minimum code size
  // Its data blocks, each a length byte and that many bytes, up to and with
  // the empty block that ends them; a file that ends where a length byte
  // would be ends them too (decoders accept that).
  ByteRange data;
};

// Never throws and never reads outside file.
GifInfo ReadGif(ByteView file) noexcept;

// Each image of an animation, as its graphic control extension and its
// descriptor place it on the logical screen.
enum class GifDisposal : std::uint8_t { Keep, Background, Previous };
struct GifFrame {
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  unsigned delayMs = 0;  // as shown: 0 or 10 ms (what "as fast as you can" files say) are 100
  GifDisposal disposal = GifDisposal::Keep;
};
struct GifFrames {
  std::uint16_t screenWidth = 0, screenHeight = 0;
  // How many times the frames play, 0 for ever: as browsers count the
  // loop count of a NETSCAPE2.0 (or ANIMEXTS1.0) extension, the plays
  // after the first, 0 being for ever; once without one.
  unsigned plays = 1;
  // The images in order, up to the first whose structure is broken (a
  // decoder is never asked for it) or the trailer; empty when ReadGif
  // refuses the file.
  std::vector<GifFrame> frames;
};
// Never reads outside file; throws only std::bad_alloc.
GifFrames ReadGifFrames(ByteView file);

}  // namespace formats
