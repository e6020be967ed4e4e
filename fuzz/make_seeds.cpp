// Writes the fuzzers' starting corpus: small valid and nearly valid files
// built with the test fixtures.
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/bmp.h"
#include "fixtures/bytes.h"
#include "fixtures/exif.h"
#include "fixtures/gif.h"
#include "fixtures/icc.h"
#include "fixtures/ico.h"
#include "fixtures/jpeg.h"
#include "fixtures/metafile.h"
#include "fixtures/metafile_records.h"
#include "fixtures/png.h"
#include "fixtures/tiff.h"

namespace {

using namespace fixtures;

// fclose comes first in the return so that the file is closed even after a short write, and a
// failure to flush the last bytes still counts as a failed write.
bool Write(const std::string& path, const ByteWriter& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(bytes.vector().data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

std::vector<ByteWriter> BitmapSeeds() {
  std::vector<ByteWriter> seeds;
  const std::uint32_t depths[] = {1, 4, 8, 16, 24, 32};
  for (std::uint32_t depth : depths) {
    BmpFields f;
    f.width = 5;
    // Depth 1 alone is odd, so that seed is stored bottom-up with height 3 and the other five
    // top-down with -3.
    f.height = depth % 2 == 0 ? -3 : 3;
    f.bitCount = depth;
    seeds.push_back(MakeBmp(f));
  }
  BmpFields core;
  core.headerSize = 12;
  core.bitCount = 8;
  seeds.push_back(MakeBmp(core));
  BmpFields fields;
  fields.bitCount = 16;
  // Compression 3 says the channels are given by masks, here 5, 6 and 5 bits of a 16-bit pixel.
  fields.compression = 3;
  fields.masks = {0xF800, 0x07E0, 0x001F};
  seeds.push_back(MakeBmp(fields));
  BmpFields v5;
  v5.headerSize = 124;
  v5.bitCount = 32;
  v5.compression = 3;
  v5.masks = {0xFF0000, 0xFF00, 0xFF};
  seeds.push_back(MakeBmp(v5));
  BmpFields rle;
  // Run-length data can't be measured from width and height, so the header states its size, which
  // has to match the 8 bytes that follow.
  rle.bitCount = 8;
  rle.compression = 1;
  rle.coloursUsed = 4;
  rle.imageSize = 8;
  rle.pixelBytes = 8;
  seeds.push_back(MakeBmp(rle));
  return seeds;
}

std::vector<ByteWriter> IconSeeds() {
  return {
      MakeIcon({BitmapEntry(16, 4), BitmapEntry(32, 8), PngEntry(0)}),
      MakeIcon({BitmapEntry(16, 1)}, 0),
      MakeIcon({BitmapEntry(48, 24), BitmapEntry(16, 32)}),
  };
}

std::vector<ByteWriter> MetafileSeeds() {
  EmfFields odd;
  odd.frame[0] = -500;
  // 508 mm are 20 inches, so 1920 pixels across them make 96 pixels to the inch.
  odd.devicePixels[0] = 1920;
  odd.deviceMillimetres[0] = 508;
  EmfFields records;
  records.records = {EmfRecord(25, 16, 8), EmfRecord(27, 16, 8), EmfRecord(25, 12, 4)};
  // One record of each kind with contents, as a recorder writes it.
  namespace mr = fixtures::metafile_records;
  mr::Dib dib;
  mr::Dib argb;
  argb.bitCount = 32;
  argb.coloursUsed = 0;
  argb.colourBytes = 0;
  argb.bitsBytes = 48;
  // Copied from argb to keep its empty colour table. Both bitmaps hold 12 pixels: 48 bytes at 4
  // each, 24 bytes at 2.
  mr::Dib fields = argb;
  fields.bitCount = 16;
  fields.compression = 3;
  fields.bitsBytes = 24;
  EmfFields contents;
  contents.records = {mr::Polygon16(3, 3), mr::PolyPolygon16({3, 4}, 7, 7), mr::Rectangle(), mr::GradientFill(0, 1),
                      mr::GdiComment(12, 12), mr::ExtTextOutW({}), mr::StretchDiBits(dib),
                      mr::StretchDiBits(fields), mr::SetDiBitsToDevice(dib, 3), mr::AlphaBlend(argb, 48),
                      mr::MaskBlt(dib, true), mr::CreatePalette(3, 3), mr::ExtSelectClipRgn(mr::RegionData(2, 2)),
                      mr::CreateBrushIndirect(2, 3), mr::FillRgn(mr::RegionData(1, 1), 1), mr::ExtCreatePen(4, 4),
                      mr::SelectObject(1), mr::ExtCreateFontIndirectW(true), mr::DeleteObject(1)};
  ByteWriter contentsFile = MakeEmf(contents);
  // Offset 56 is the header's handle count, from which the model sizes its table. Two slots are
  // the metafile's own entry 0 and entry 1, which the select and delete records name.
  contentsFile.PutU16(56, 2);
  WmfFields windowsContents;
  windowsContents.objects = 2;
  // Objects go into the lowest free slot, so the two brush records fill 0 and 1 before 0x012D
  // selects slot 0. The delete, 0x01F0, comes last because it empties slot 1.
  windowsContents.records = {mr::MetaPolygon(3, 3), mr::MetaPolyPolygon({3, 4}, 7), mr::MetaTextOut("Tavik", 5),
                             mr::MetaExtTextOut("Tavik", 5, 0x0004), mr::MetaStretchDib(dib),
                             mr::MetaDibPatternBrush(dib), mr::MetaCreateBrushIndirect(0), mr::MetaObject(0x012D, 0),
                             mr::MetaCreateFont(32, true), mr::MetaCreateRegion(1, 2), mr::MetaEscape(6, 6),
                             mr::MetaCreatePalette(2, 2), mr::MetaRectangle(), mr::MetaObject(0x01F0, 1)};
  PlaceableFields withContents;
  withContents.body = MakeWmf(windowsContents);
  PlaceableFields twips;
  twips.unitsPerInch = 0;
  twips.box[0] = -100;
  WmfFields body;
  // Sizes are in words, three for the size and function and then the parameters: 0x201 has two,
  // making 5, and 0x103 has one, making 4.
  body.records = {WmfRecord(5, 0x201, 4), WmfRecord(4, 0x103, 2)};
  PlaceableFields withRecords;
  withRecords.body = MakeWmf(body);
  return {MakeEmf({}),           MakeEmf(odd),           MakeEmf(records), contentsFile, MakePlaceable({}),
          MakePlaceable(twips), MakePlaceable(withRecords), MakePlaceable(withContents)};
}

// Every kind of file the decoder treats apart: baseline, progressive and
// arithmetic coding, grey, RGB-coded, CMYK and YCCK with and without the
// Adobe marker, scaled sizes, and the damage the tests use.
std::vector<std::vector<std::uint8_t>> JpegSeeds() {
  using fixtures::Coding;
  using fixtures::JpegShape;
  std::vector<std::vector<std::uint8_t>> seeds;
  JpegShape shape;
  // Both sides are one more than a multiple of 16, so the last blocks are partly filled and
  // scaling has to round up: 33 halved gives 17.
  shape.width = 33;
  shape.height = 17;
  shape.quality = 50;
  for (Coding coding : {Coding::Baseline, Coding::Progressive, Coding::Arithmetic}) {
    shape.coding = coding;
    for (int components : {1, 3, 4}) {
      shape.components = components;
      seeds.push_back(fixtures::MakeJpeg(shape));
    }
  }
  shape.coding = Coding::Baseline;
  shape.components = 3;
  shape.rgbCoded = true;
  seeds.push_back(fixtures::MakeJpeg(shape));
  // shape is reused from seed to seed, so a flag has to be cleared here or it would carry over
  // into the next file.
  shape.rgbCoded = false;
  shape.components = 4;
  shape.ycck = true;
  seeds.push_back(fixtures::MakeJpeg(shape));
  shape.adobeMarker = false;
  seeds.push_back(fixtures::MakeJpeg(shape));
  shape.components = 3;
  shape.ycck = false;
  shape.adobeMarker = true;
  const std::vector<std::uint8_t> plain = fixtures::MakeJpeg(shape);
  seeds.push_back(fixtures::StrayScanHeader(plain));
  seeds.push_back(fixtures::ClaimSize(plain, 4000, 3000));
  shape.coding = Coding::Progressive;
  seeds.push_back(fixtures::BadProgression(fixtures::MakeJpeg(shape)));
  return seeds;
}

// Gives six seeds for each byte order: a small block and a camera's, both bare, inside a JPEG and
// inside a PNG.
std::vector<ByteWriter> ExifSeeds() {
  std::vector<ByteWriter> seeds;
  for (bool big : {false, true}) {
    TiffFields f;
    f.bigEndian = big;
    f.value = big ? 8 : 6;
    const ByteWriter tiff = MakeTiff(f);
    seeds.push_back(tiff);
    seeds.push_back(MakeExifJpeg(tiff, big));
    seeds.push_back(MakeExifPng(tiff, big));
    // A camera's block: both directories, texts, fractions and a date.
    fixtures::CameraFields camera = fixtures::TypicalCamera();
    camera.bigEndian = big;
    const ByteWriter cameraTiff = fixtures::MakeCameraTiff(camera);
    seeds.push_back(cameraTiff);
    seeds.push_back(MakeExifJpeg(cameraTiff, big));
    seeds.push_back(MakeExifPng(cameraTiff, big));
  }
  return seeds;
}

// In the second file the palette's 6 bytes are two colours, and the image data is split over two
// chunks of which the first is empty.
std::vector<ByteWriter> PngSeeds() {
  return {
      MakePng(640, 480),
      MakePng({PngHeaderChunk(3, 2), {"PLTE", {1, 2, 3, 4, 5, 6}}, {"IDAT", {}}, {"IDAT", {7, 8}}, {"IEND", {}}}),
      MakeExifPng(MakeTiff({}), true),
  };
}

std::vector<ByteWriter> GifSeeds() {
  GifFields local;
  local.globalBits = 0;
  local.localBits = 3;
  local.interlaced = true;
  GifFields comments;
  comments.extensions = {GifComment("seed"), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                              3, 1, 0, 0, 0}};
  comments.dataBlocks = {255, 40};
  GifFields open;
  // With no empty block to close it, the data must run to the very end of the file, the other
  // ending the GIF fuzzer accepts.
  open.dataEnd = false;
  open.trailer = false;
  return {MakeGif({}), MakeGif(local), MakeGif(comments), MakeGif(open)};
}

std::vector<ByteWriter> TiffSeeds() {
  std::vector<ByteWriter> seeds;
  for (bool big : {false, true}) {
    TiffFileFields f;
    f.bigEndian = big;
    seeds.push_back(MakeTiffFile(f));
    f.bigTiff = true;
    // Type 16 is the 8-byte integer that BigTIFF adds, and 70000 doesn't fit in 16 bits, so a
    // width cut short would show.
    f.entries.push_back({256, 16, 1, 70000});
    seeds.push_back(MakeTiffFile(f));
  }
  return seeds;
}

// A template because the JPEG seeds are plain byte vectors while the others are ByteWriters. The
// folder must already exist, since fopen doesn't create one, and the first failure ends the loop.
template <class Seeds>
bool WriteAll(const std::string& folder, const Seeds& seeds) {
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    if (!Write(folder + "/seed" + std::to_string(i), ByteWriter(seeds[i]))) return false;
  }
  return true;
}

// Profiles of each kind lcms2 makes, whole and a little broken, and PNG
// and TIFF files that carry them.
std::vector<ByteWriter> ColourSeeds() {
  std::vector<ByteWriter> seeds;
  // The first byte is the fuzzer's: the layout the profile is for (0 BGR,
  // 2 grey, 3 inks, 5 grey BGRA), 6 for the display's.
  auto seed = [&](std::uint8_t use, const Bytes& bytes) {
    Bytes s{use};
    s.insert(s.end(), bytes.begin(), bytes.end());
    seeds.emplace_back(s);
  };
  const std::pair<IccSpace, std::uint8_t> spaces[] = {
      {IccSpace::Srgb, 6},    {IccSpace::DisplayP3, 0}, {IccSpace::ProPhoto, 6},
      {IccSpace::Grey22, 2},  {IccSpace::Grey22, 5},    {IccSpace::Cmyk, 3}};
  for (const auto& [space, use] : spaces) {
    const Bytes profile = IccProfile(space);
    seed(use, profile);
    seed(use, LoopingTags(profile));
    // Keeps the first two thirds, so the profile's header promises more bytes than follow.
    seed(use, Bytes(profile.begin(), profile.begin() + static_cast<std::ptrdiff_t>(profile.size() * 2 / 3)));
  }
  const Image image = MakeImage(2, 2, [](int x, int y) { return Rgba{std::uint8_t(x * 200), std::uint8_t(y * 90), 7, 255}; });
  PngColourChunks chunks;
  // PNG stores these values times 100000: 45455 is 0.45455, about 1 / 2.2, and the first chrm pair
  // is the white point 0.3127, 0.3290.
  chunks.gamma = 45455;
  chunks.chrm = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  seed(0, PngWithColour(image, chunks));
  seed(0, TiffWithProfile(Tiff({image}, false), IccProfile(IccSpace::AdobeRgb)));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr, "usage: make_seeds BMP-DIR ICO-DIR METAFILE-DIR JPEG-DIR EXIF-DIR PNG-DIR GIF-DIR TIFF-DIR COLOUR-DIR\n");
    return 2;
  }
  // The folders must be given in the order of the usage text. The && chain stops at the first
  // failure, so later folders are then left unwritten.
  const bool ok = WriteAll(argv[1], BitmapSeeds()) && WriteAll(argv[2], IconSeeds()) &&
                  WriteAll(argv[3], MetafileSeeds()) && WriteAll(argv[4], JpegSeeds()) &&
                  WriteAll(argv[5], ExifSeeds()) && WriteAll(argv[6], PngSeeds()) && WriteAll(argv[7], GifSeeds()) &&
                  WriteAll(argv[8], TiffSeeds()) && WriteAll(argv[9], ColourSeeds());
  if (!ok) std::perror("make_seeds");
  return ok ? 0 : 1;
}
