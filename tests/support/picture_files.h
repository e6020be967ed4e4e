// Picture files the tests write themselves from pixels they choose: PNG of
// every colour type a viewer meets, GIF (frames, a transparent colour) and
// TIFF (pages, uncompressed or LZW), each optionally with an orientation
// tag. What a correct decoder makes of them is the pixels they came from.
#pragma once

#include <cstdint>
#include <vector>

namespace picture_files {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // top row first
  Rgba At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A width by height picture whose every pixel is colour(x, y).
template <class F>
Image MakeImage(int width, int height, F colour) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(colour(x, y));
  return image;
}

enum class PngKind {
  Palette8,  // the image's colours in a palette, their alpha in tRNS
  Rgb8,
  Rgba8,
  Grey8,     // the red channel as grey
  Rgb16,     // each 8-bit value v as the 16-bit v * 257
  Grey16,
};
// orientation 0: no eXIf chunk.
Bytes Png(const Image& image, PngKind kind, int orientation = 0);

// GIF89a with a global colour table of every frame's colours; pixels of
// alpha 0 take the transparent index (alpha is otherwise ignored).
Bytes Gif(const std::vector<Image>& frames);

// Little-endian TIFF, one page per image, 8-bit RGB in one strip, alpha
// ignored; orientation 0: no tag.
Bytes Tiff(const std::vector<Image>& pages, bool lzw, int orientation = 0);

// A little-endian TIFF structure whose one directory holds the orientation.
Bytes OrientationTiff(int orientation);
// The JPEG file with an APP1 "Exif" block of the TIFF bytes after its
// first block (or after SOI when it has no APP0).
Bytes WithExif(const Bytes& jpeg, const Bytes& tiff);

}  // namespace picture_files
