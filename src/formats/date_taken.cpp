#include "formats/date_taken.h"

namespace formats {

Taken DateTaken(ByteView head, std::uint64_t fileSize, ExifDateTime& at) noexcept {
  // A block after a PNG's pixels would cost reading through them, for
  // every picture that has none.
  const ExifBlock block = FindExifBlock(head, fileSize, false);
  if (block.pastHead) return Taken::NeedMore;
  std::uint64_t needs = 0;
  const ExifFacts facts = TiffExifOfStart(block.tiff, needs);
  if (facts.taken.Known()) {
    at = facts.taken;
    return Taken::Found;
  }
  // Only what lies inside the block is more to read.
  return needs != 0 && needs <= block.size ? Taken::NeedMore : Taken::None;
}

}  // namespace formats
