/*
 * Compresses a synthetic picture to JPEG in memory with libjpeg, and makes damaged variants by
 * editing the bytes of a finished file. MakeJpeg produces the input; the other functions take a
 * file by value, find a marker with FindMarker, patch or insert bytes and return the result, so
 * the caller's copy stays as it was. A file without the marker they need makes them throw.
 */
#include "jpeg_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace jpegtest {

std::vector<std::uint8_t> MakeJpeg(const JpegShape& shape) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);

  c.image_width = static_cast<JDIMENSION>(shape.width);
  c.image_height = static_cast<JDIMENSION>(shape.height);
  c.input_components = shape.components;
  c.in_color_space = shape.components == 1 ? JCS_GRAYSCALE : shape.components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults are chosen from in_color_space, so that is set first, and they overwrite the
  // settings changed below.
  jpeg_set_defaults(&c);
  if (shape.rgbCoded) jpeg_set_colorspace(&c, JCS_RGB);
  if (shape.components == 4) jpeg_set_colorspace(&c, shape.ycck ? JCS_YCCK : JCS_CMYK);
  // Setting a colour space also sets this flag, so it is cleared after those calls.
  if (!shape.adobeMarker) c.write_Adobe_marker = FALSE;
  jpeg_set_quality(&c, shape.quality, TRUE);
  // The scan script depends on the component count and colour space, which must be final by now.
  if (shape.coding == Coding::Progressive) jpeg_simple_progression(&c);
  if (shape.coding == Coding::Arithmetic) c.arith_code = TRUE;
  jpeg_start_compress(&c, TRUE);

  std::vector<JSAMPLE> row(static_cast<std::size_t>(shape.width) * shape.components);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < shape.width; ++x) {
      JSAMPLE* p = &row[static_cast<std::size_t>(x) * shape.components];
      for (int i = 0; i < shape.components; ++i) {
        if (shape.solid) {
          p[i] = shape.colour[i];
          continue;
        }
        const int stripes = ((x / 7) + (y / 5)) % 3 == i ? 60 : 0;
        const int gradient = i == 0 ? x * 255 / shape.width : i == 1 ? y * 255 / shape.height : (x + y) % 256;
        // The sum stays in range: at most 255 * 3 / 4 = 191, plus 60 is 251.
        p[i] = static_cast<JSAMPLE>((gradient * 3 / 4 + stripes) % 256);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  // The pointer and size are final once compression has finished. The buffer comes from malloc
  // inside libjpeg, so it is copied here and freed by hand.
  std::vector<std::uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

namespace {

// The offset of the n-th marker of this kind (0xFF followed by code).
std::size_t FindMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t code, int n = 0) {
  // n drops only on a match, so n = 1 passes over the first marker and returns the second.
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code && n-- == 0) return i;
  throw std::runtime_error("marker not found");
}

}  // namespace

std::vector<std::uint8_t> ClaimSize(std::vector<std::uint8_t> jpeg, std::uint16_t width, std::uint16_t height) {
  std::size_t sof = 0;
  for (std::uint8_t code : {std::uint8_t{0xC0}, std::uint8_t{0xC1}, std::uint8_t{0xC2}, std::uint8_t{0xC9}}) {
    try {
      sof = FindMarker(jpeg, code);
      break;
    } catch (const std::runtime_error&) {
    }
  }
  // Zero can stand for "not found" because a JPEG starts with its FF D8 marker.
  if (sof == 0) throw std::runtime_error("no frame header");
  // FF Cn, length (2), precision (1), height (2), width (2).
  jpeg[sof + 5] = static_cast<std::uint8_t>(height >> 8);
  jpeg[sof + 6] = static_cast<std::uint8_t>(height);
  jpeg[sof + 7] = static_cast<std::uint8_t>(width >> 8);
  jpeg[sof + 8] = static_cast<std::uint8_t>(width);
  return jpeg;
}

std::vector<std::uint8_t> StrayScanHeader(std::vector<std::uint8_t> jpeg) {
  const std::size_t sos = FindMarker(jpeg, 0xDA);
  const std::size_t length = std::size_t{jpeg[sos + 2]} << 8 | jpeg[sos + 3];
  // The length counts its own two bytes: a length of 12 puts the scan data 14 bytes after the
  // marker.
  const std::size_t header = sos + 2 + length;
  // A separate vector, because insert must not read from the vector it is growing.
  const std::vector<std::uint8_t> copy(jpeg.begin() + static_cast<long>(sos),
                                       jpeg.begin() + static_cast<long>(header));
  // Into the last quarter of the scan data, so that most rows come out
  // as they should before the decoder stops.
  const std::size_t at = header + (jpeg.size() - 2 - header) * 3 / 4;
  jpeg.insert(jpeg.begin() + static_cast<long>(at), copy.begin(), copy.end());
  return jpeg;
}

std::vector<std::uint8_t> BadProgression(std::vector<std::uint8_t> jpeg) {
  const std::size_t sos = FindMarker(jpeg, 0xDA, 1);
  // FF DA, length (2), count (1), count x (id, tables), Ss, Se, AhAl.
  const std::size_t count = jpeg[sos + 4];
  // Se follows Ss; with one component it is byte 8 of the header.
  jpeg[sos + 5 + 2 * count + 1] = 64;
  return jpeg;
}

}  // namespace jpegtest
