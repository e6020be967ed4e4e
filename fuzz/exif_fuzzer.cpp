#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/date_taken.h"
#include "formats/exif_reader.h"
#include "formats/orientation.h"
#include "fuzz_check.h"

using fuzz::Require;

namespace {

formats::Orientation Inverse(formats::Orientation o) {
  if (o == formats::kRotated90) return formats::kRotated270;
  if (o == formats::kRotated270) return formats::kRotated90;
  return o;
}

// A small picture whose size and pixel size come from the input, turned
// the way the input says and back: the same bytes, and nothing outside.
void TurnAndBack(const std::uint8_t* data, std::size_t size, formats::Orientation o) {
  if (size < 3) return;
  const std::uint32_t w = data[0] % 17, h = data[1] % 17;
  const unsigned pixelBytes = 1 + data[2] % 4;
  const std::size_t padding = data[2] / 4 % 4;
  const std::size_t storedStride = w * pixelBytes + padding;
  std::vector<std::uint8_t> stored(storedStride * h);
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = data[i % size];
  const bool swap = formats::SwapsAxes(o);
  const std::uint32_t sw = swap ? h : w, sh = swap ? w : h;
  const std::size_t shownStride = sw * pixelBytes;
  std::vector<std::uint8_t> shown(shownStride * sh), back(stored.size());
  formats::OrientPixels({stored.data(), storedStride, w, h}, {shown.data(), shownStride, sw, sh}, pixelBytes, o);
  formats::OrientPixels({shown.data(), shownStride, sw, sh}, {back.data(), storedStride, w, h}, pixelBytes,
                        Inverse(o));
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w * pixelBytes; ++x)
      Require(back[y * storedStride + x] == stored[y * storedStride + x]);
}

// A text the reader copied: ended inside its array, printable, no
// trailing space.
void RequireText(const char (&text)[formats::kExifTextSize]) {
  std::size_t n = 0;
  while (n < formats::kExifTextSize && text[n]) {
    Require(text[n] >= 0x20 && text[n] < 0x7F);
    ++n;
  }
  Require(n < formats::kExifTextSize);
  Require(n == 0 || text[n - 1] != ' ');
}

void RequireSane(const formats::ExifFacts& facts) {
  Require(facts.orientation >= 1 && facts.orientation <= 8);
  RequireText(facts.make);
  RequireText(facts.model);
  const formats::ExifDateTime& t = facts.taken;
  if (t.Known()) {
    Require(t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    Require(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60);
    Require(t.Key() >= 10101000000ull && t.Key() <= 99991231235960ull);
  } else {
    Require(t.Key() == 0 && t.month == 0 && t.day == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView file{data, size};
  const formats::ExifFacts facts[] = {formats::JpegExif(file), formats::PngExif(file), formats::TiffExif(file)};
  for (const formats::ExifFacts& f : facts) RequireSane(f);
  const formats::Orientation found[] = {formats::JpegOrientation(file), formats::PngOrientation(file),
                                        formats::TiffOrientation(file)};
  for (int i = 0; i < 3; ++i) Require(found[i] == facts[i].orientation);
  // The container told by the first bytes is one of the three.
  const formats::ExifFacts any = formats::FileExif(file);
  RequireSane(any);
  // The list's reader of dates finds the facts' date, but for a PNG's
  // block after its pixels, which it does not look for; given only the
  // start of the file, the same answer or a call for more.
  formats::ExifDateTime whole, part;
  const formats::Taken taken = formats::DateTaken(file, size, whole);
  Require(taken != formats::Taken::NeedMore);
  Require(taken == formats::Taken::Found ? whole == any.taken : (file.U8(0) == 0x89 || !any.taken.Known()));
  const std::size_t start = size == 0 ? 0 : data[size - 1] * size / 256;
  const formats::Taken early = formats::DateTaken({data, start}, size, part);
  Require(early == formats::Taken::NeedMore || (early == taken && (taken != formats::Taken::Found || part == whole)));
  // The three containers cannot all claim the same bytes.
  Require(found[0] == formats::kAsStored || found[1] == formats::kAsStored);
  TurnAndBack(data, size, found[0] != formats::kAsStored ? found[0] : found[2]);
  return 0;
}
