/*
 * Walks a GIF's records front to back with a ByteReader, checking that each piece lies inside the
 * file before its fields are read. ReadGif stops after the first image and reports a fault if
 * anything up to there is broken. ReadGifFrames calls ReadGif first, then starts again from the
 * beginning with a new reader and collects one entry per whole image. Both step over colour tables
 * with TakeTable and over data with SkipBlocks, so the reader must stand exactly at the start of a
 * table or block when these are called.
 */
#include "formats/gif_reader.h"

namespace formats {
namespace {

constexpr std::size_t kSignatureSize = 6;
constexpr std::size_t kScreenSize = 7;
constexpr std::size_t kDescriptorSize = 9;
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kHasTable = 0x80;
constexpr std::uint8_t kInterlaced = 0x40;

// The table a packed field announces, if any, taken off the reader.
bool TakeTable(ByteReader& in, std::uint8_t packed, ByteRange& table) noexcept {
  // Returns true without touching table, so a caller that reuses a range must clear it first.
  if ((packed & kHasTable) == 0) return true;
  // The low three bits n stand for 2^(n+1) colours of 3 bytes: n = 0 takes 6 bytes, n = 7 takes 3
  // << 8 = 768. A table that is present therefore never has size 0.
  return in.Take(std::uint64_t{3} << ((packed & 7) + 1), table);
}

// Data blocks up to the empty one; false when one runs past the end.
bool SkipBlocks(ByteView file, ByteReader& in) noexcept {
  while (in.Remaining() > 0) {
    ByteRange length;
    // This needs no check because the loop condition has just shown that a byte remains.
    in.Take(1, length);
    const std::uint8_t size = file.U8(length.offset);
    if (size == 0) return true;
    ByteRange block;
    if (!in.Take(size, block)) return false;
  }
  // Running out of bytes where a length byte would stand counts as a proper end; only a block cut
  // short returns false.
  return true;
}

}  // namespace

GifInfo ReadGif(ByteView file) noexcept {
  GifInfo info;
  if (!file.Has(0, kSignatureSize) || file.U8(0) != 'G' || file.U8(1) != 'I' || file.U8(2) != 'F')
    return Fail(info, Status::Invalid, GifFault::NotGif);

  ByteReader in(file);
  ByteRange range;
  // The signature is known to be there from the check above; this only moves the reader past it.
  in.Take(kSignatureSize, range);
  if (!in.Take(kScreenSize, range)) return Fail(info, Status::Invalid, GifFault::ShortScreen);
  info.screenWidth = file.U16(range.offset);
  info.screenHeight = file.U16(range.offset + 2);
  if (!TakeTable(in, file.U8(range.offset + 4), info.globalTable))
    return Fail(info, Status::Invalid, GifFault::ShortTable);

  // Passes over extensions until an image introducer, leaving the reader at the image descriptor.
  for (;;) {
    if (!in.Take(1, range)) return Fail(info, Status::Invalid, GifFault::NoImage);
    const std::uint8_t introducer = file.U8(range.offset);
    if (introducer == kTrailer) return Fail(info, Status::Invalid, GifFault::NoImage);
    if (introducer == kImage) break;
    if (introducer != kExtension) return Fail(info, Status::Invalid, GifFault::BadRecord);
    // The label, then the extension's data blocks.
    if (!in.Take(1, range) || !SkipBlocks(file, in)) return Fail(info, Status::Invalid, GifFault::BlockPastEnd);
  }

  if (!in.Take(kDescriptorSize, range)) return Fail(info, Status::Invalid, GifFault::ShortDescriptor);
  info.left = file.U16(range.offset);
  info.top = file.U16(range.offset + 2);
  info.width = file.U16(range.offset + 4);
  info.height = file.U16(range.offset + 6);
  const std::uint8_t packed = file.U8(range.offset + 8);
  info.interlaced = (packed & kInterlaced) != 0;
  if (!TakeTable(in, packed, info.localTable)) return Fail(info, Status::Invalid, GifFault::ShortTable);
  // Size 0 means absent here, since the smallest table takes 6 bytes.
  if (info.localTable.size == 0 && info.globalTable.size == 0)
    return Fail(info, Status::Invalid, GifFault::NoColourTable);
  if (info.width == 0 || info.height == 0) return Fail(info, Status::Invalid, GifFault::BadSize);
  if (!in.Take(1, range)) return Fail(info, Status::Invalid, GifFault::ShortDescriptor);
  info.codeSize = file.U8(range.offset);

  // Taken after the code size byte, so the range starts at the first length byte. SkipBlocks
  // leaves the reader past the empty block, which is why that block is counted in the range.
  const std::size_t dataStart = in.Position();
  if (!SkipBlocks(file, in)) return Fail(info, Status::Invalid, GifFault::BlockPastEnd);
  info.data = {dataStart, in.Position() - dataStart};
  return info;
}

namespace {

constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kApplication = 0xFF;

// The loop count of an application extension whose blocks start at
// blocks: its 11-byte identifier, then a block of the sub-block number 1
// and the count; -1 when it is some other application's.
long LoopCount(ByteView file, std::size_t blocks) {
  static const char* const kLoopers[] = {"NETSCAPE2.0", "ANIMEXTS1.0"};
  // The 16 bytes are the length 11, the identifier, the second block's length, the sub-block
  // number and the two-byte count at offset 14. Checking them all here lets the reads below go
  // unchecked.
  if (!file.Has(blocks, 16) || file.U8(blocks) != 11 || file.U8(blocks + 12) < 3 || file.U8(blocks + 13) != 1)
    return -1;
  for (const char* id : kLoopers) {
    bool same = true;
    for (std::size_t i = 0; i < 11 && same; ++i) same = file.U8(blocks + 1 + i) == static_cast<std::uint8_t>(id[i]);
    if (same) return file.U16(blocks + 14);
  }
  return -1;
}

// Browsers' rule for the delays of animations made for old, slow players.
unsigned ShownDelayMs(unsigned hundredths) { return hundredths <= 1 ? 100 : hundredths * 10; }

// The disposal method sits in bits 2 to 4: packed 0x09 gives 2, Background. Values other than 2
// and 3 fall back to Keep.
GifDisposal DisposalOf(std::uint8_t packed) {
  switch ((packed >> 2) & 7) {
    case 2: return GifDisposal::Background;
    case 3: return GifDisposal::Previous;
    default: return GifDisposal::Keep;
  }
}

}  // namespace

GifFrames ReadGifFrames(ByteView file) {
  GifFrames result;
  const GifInfo first = ReadGif(file);
  if (first.status != Status::Ok) return result;
  result.screenWidth = first.screenWidth;
  result.screenHeight = first.screenHeight;
  ByteReader in(file);
  ByteRange range;
  // ReadGif has accepted the file, so the header and the global table are known to fit, and
  // neither this nor the table below needs its result checked.
  in.Take(kSignatureSize + kScreenSize, range);
  ByteRange table;
  TakeTable(in, file.U8(kSignatureSize + 4), table);
  // Gathers what a graphic control says until the image it applies to arrives; only then is it
  // stored.
  GifFrame next;
  bool counted = false;
  while (in.Take(1, range)) {
    const std::uint8_t introducer = file.U8(range.offset);
    if (introducer == kExtension) {
      if (!in.Take(1, range)) break;
      const std::uint8_t label = file.U8(range.offset);
      const std::size_t blocks = in.Position();
      if (!SkipBlocks(file, in)) break;
      // The graphic control's one block: packed fields, delay, index.
      if (label == kGraphicControl && file.Has(blocks, 5) && file.U8(blocks) >= 4) {
        // A later graphic control before the same image overwrites an earlier one.
        next.disposal = DisposalOf(file.U8(blocks + 1));
        // Still in hundredths of a second at this point; the conversion waits until the image has
        // been accepted.
        next.delayMs = file.U16(blocks + 2);
      }
      // The first looping extension found decides; later ones are ignored.
      if (label == kApplication && !counted) {
        const long count = LoopCount(file, blocks);
        if (count >= 0) {
          counted = true;
          // A count of 3 means three repeats after the first showing, so 4 plays; 0 stays 0, for
          // ever.
          result.plays = count == 0 ? 0 : static_cast<unsigned>(count) + 1;
        }
      }
      continue;
    }
    if (introducer != kImage || !in.Take(kDescriptorSize, range)) break;
    next.left = file.U16(range.offset);
    next.top = file.U16(range.offset + 2);
    next.width = file.U16(range.offset + 4);
    next.height = file.U16(range.offset + 6);
    const std::uint8_t packed = file.U8(range.offset + 8);
    // Without this reset, a table left from the global one or from an earlier image would hide
    // that this image has none.
    table = ByteRange{};
    if (!TakeTable(in, packed, table) || (table.size == 0 && first.globalTable.size == 0)) break;
    // Every check comes before the push, so an image with a broken structure ends the list and is
    // not added, while those before it stay.
    if (next.width == 0 || next.height == 0 || !in.Take(1, range) || !SkipBlocks(file, in)) break;
    // Turns hundredths into milliseconds: 5 becomes 50, while 0 and 1 become 100. It runs once per
    // image, also for one without a graphic control.
    next.delayMs = ShownDelayMs(next.delayMs);
    result.frames.push_back(next);
    // Delay and disposal apply to one image only, so they must not carry over to the next.
    next = GifFrame{};
  }
  return result;
}

}  // namespace formats
