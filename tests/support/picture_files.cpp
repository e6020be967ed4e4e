/*
 * Builds PNG, GIF and TIFF files byte by byte from chosen pixels, with its own LZW packing,
 * checksums and stored deflate blocks, so no image library takes part in making them. Each
 * format's function appends to one buffer from front to back through the big- and little-endian
 * helpers; the TIFF writer also goes back to fill in directory offsets once they are known. The
 * GIF and TIFF writers share the LZW coder, which a flag switches between their two dialects. The
 * small orientation structure serves as a PNG chunk's content and has the form the JPEG function
 * wraps in an Exif block.
 */
#include "picture_files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace picture_files {

namespace {

void Big16(Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}); }
void Big32(Bytes& b, std::uint32_t v) {
  Big16(b, v >> 16);
  Big16(b, v & 0xFFFF);
}
void Little16(Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void Little32(Bytes& b, std::uint32_t v) {
  Little16(b, v & 0xFFFF);
  Little16(b, v >> 16);
}
// Overwrites four bytes that must already exist, unlike the helpers above, which append.
void PutLittle32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ---- LZW, as GIF (codes packed from the low bit) and TIFF (from the high
// bit, each wider code one entry early) read it.

class BitWriter {
 public:
  explicit BitWriter(bool highFirst) : highFirst_(highFirst) {}
  // Code 6 (binary 110) at width 3 as the first code gives the byte 0xC0 from the high bit and
  // 0x06 from the low bit.
  void Put(std::uint32_t code, int width) {
    for (int i = 0; i < width; ++i) {
      const std::uint32_t bit = highFirst_ ? (code >> (width - 1 - i)) & 1 : (code >> i) & 1;
      if (highFirst_) current_ |= bit << (7 - used_);
      else current_ |= bit << used_;
      if (++used_ == 8) Flush();
    }
  }
  // Unused bits of the last byte stay zero. The buffer is moved out, so the writer is finished
  // after this call.
  Bytes Done() {
    if (used_) Flush();
    return std::move(out_);
  }

 private:
  void Flush() {
    out_.push_back(static_cast<std::uint8_t>(current_));
    current_ = 0;
    used_ = 0;
  }
  bool highFirst_;
  std::uint32_t current_ = 0;
  int used_ = 0;
  Bytes out_;
};

// Each table entry maps a known prefix code and one more symbol to a new code; the symbols must
// lie below the clear code. With minBits 2, clear is 4, end is 5 and new codes start at 6, so the
// symbols 1 1 1 1 come out as 4, 1, 6, 1, 5. Empty input gives just clear and end.
Bytes Lzw(const Bytes& symbols, int minBits, bool tiff) {
  const std::uint32_t clear = 1u << minBits, end = clear + 1;
  // TIFF readers widen the code when the next entry reaches the limit, GIF
  // readers when it passes it; TIFF tables also stop two entries short.
  const std::uint32_t early = tiff ? 1 : 0, full = tiff ? 4094 : 4096;
  BitWriter out(tiff);
  int width = minBits + 1;
  std::uint32_t next = end + 1;
  std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint32_t> table;
  auto added = [&](std::uint32_t entries) {
    // Leaving 9-bit codes, TIFF widens when next becomes 512 and GIF when it becomes 513. Width
    // stops at 12 bits, the widest code either format has.
    if (entries + early > (1u << width) && width < 12) ++width;
  };
  out.Put(clear, width);
  if (!symbols.empty()) {
    std::uint32_t prefix = symbols[0];
    for (std::size_t i = 1; i < symbols.size(); ++i) {
      const auto found = table.find({prefix, symbols[i]});
      if (found != table.end()) {
        prefix = found->second;
        continue;
      }
      out.Put(prefix, width);
      table[{prefix, symbols[i]}] = next++;
      if (next >= full) {
        // The clear code still goes out at the old width, because the reader resets its own width
        // after reading it. The current symbol then starts the first prefix of the new table.
        out.Put(clear, width);
        table.clear();
        width = minBits + 1;
        next = end + 1;
      } else {
        added(next);
      }
      prefix = symbols[i];
    }
    out.Put(prefix, width);
    // The reader adds an entry for the last code too before it reads the end.
    if (tiff) added(next + 1);
  }
  out.Put(end, width);
  return out.Done();
}

// ---- PNG

std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Bit by bit with the reflected CRC-32 polynomial. The closing inversion is left to the
    // caller.
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc;
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
  Big32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because a PNG chunk's CRC covers the type and data but not
  // the length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Big32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// A zlib stream of stored deflate blocks.
Bytes Stored(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  std::size_t at = 0;
  // The loop body runs once even for empty input, since the stream needs a final block. 70000
  // bytes become blocks of 65535 and 4465, and the second alone carries the final flag.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    z.push_back(at + n == raw.size() ? 1 : 0);
    Little16(z, static_cast<std::uint32_t>(n));
    // A stored block repeats its length with the bits inverted, as a check for the reader.
    Little16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes; it closes the stream high byte first, unlike the block
  // lengths.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Big32(z, b << 16 | a);
  return z;
}

}  // namespace

Bytes OrientationTiff(int orientation) {
  Bytes t = {'I', 'I', 42, 0};
  // The directory starts at offset 8, right after the header; with one 12-byte entry and a zero
  // link to the next, the whole comes to 26 bytes.
  Little32(t, 8);
  Little16(t, 1);
  Little16(t, 0x0112);
  Little16(t, 3);
  Little32(t, 1);
  Little16(t, static_cast<std::uint32_t>(orientation));
  Little16(t, 0);
  Little32(t, 0);
  return t;
}

Bytes WithExif(const Bytes& jpeg, const Bytes& tiff) {
  std::size_t at = 2;
  // The segment length counts its own two bytes but not the marker. An APP0 of length 16 therefore
  // ends at 4 + 16 = 20, and the new block goes there.
  if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
  Bytes block = {0xFF, 0xE1};
  // The length is the two length bytes, the six of the Exif signature and the TIFF data. It has 16
  // bits, so the data can be at most 65527 bytes.
  Big16(block, static_cast<std::uint32_t>(2 + 6 + tiff.size()));
  block.insert(block.end(), {'E', 'x', 'i', 'f', 0, 0});
  block.insert(block.end(), tiff.begin(), tiff.end());
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return out;
}

namespace {

// Colours are kept in the order they first appear, and alpha counts in the comparison, so one
// colour at two alphas takes two entries.
std::vector<Rgba> Palette(const std::vector<const Image*>& images) {
  std::vector<Rgba> colours;
  for (const Image* image : images)
    for (const Rgba& p : image->pixels)
      if (std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
  return colours;
}

// The colour must be in the palette, at an index that fits a byte.
std::uint8_t IndexOf(const std::vector<Rgba>& palette, const Rgba& p) {
  return static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), p) - palette.begin());
}

}  // namespace

Bytes Png(const Image& image, PngKind kind, int orientation) {
  // Indexed by PngKind, so its order must follow the enum's.
  static const std::uint8_t colourTypes[] = {3, 2, 6, 0, 2, 0};
  const bool wide = kind == PngKind::Rgb16 || kind == PngKind::Grey16;
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Big32(header, static_cast<std::uint32_t>(image.width));
  Big32(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {std::uint8_t(wide ? 16 : 8), colourTypes[static_cast<int>(kind)], 0, 0, 0});
  Chunk(out, "IHDR", header);

  const std::vector<Rgba> palette = Palette({&image});
  if (kind == PngKind::Palette8) {
    Bytes plte, trns;
    for (const Rgba& c : palette) plte.insert(plte.end(), {c.r, c.g, c.b});
    // Trailing opaque entries are dropped below, as PNG takes missing alphas to be 255: alphas
    // 255, 0, 255 leave 255, 0. A fully opaque palette gets no tRNS chunk.
    for (const Rgba& c : palette) trns.push_back(c.a);
    while (!trns.empty() && trns.back() == 255) trns.pop_back();
    Chunk(out, "PLTE", plte);
    if (!trns.empty()) Chunk(out, "tRNS", trns);
  }
  if (orientation) Chunk(out, "eXIf", OrientationTiff(orientation));

  Bytes raw;
  auto sample = [&](std::uint8_t v) {
    raw.push_back(v);
    if (wide) raw.push_back(v);  // v * 257, high byte first
  };
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      const Rgba p = image.At(x, y);
      switch (kind) {
        case PngKind::Palette8: raw.push_back(IndexOf(palette, p)); break;
        case PngKind::Grey8:
        case PngKind::Grey16: sample(p.r); break;
        case PngKind::Rgba8: raw.insert(raw.end(), {p.r, p.g, p.b, p.a}); break;
        default: sample(p.r), sample(p.g), sample(p.b);
      }
    }
  }
  Chunk(out, "IDAT", Stored(raw));
  Chunk(out, "IEND", {});
  return out;
}

Bytes Gif(const std::vector<Image>& frames) {
  std::vector<const Image*> all;
  for (const Image& f : frames) all.push_back(&f);
  // Opaque colours first, then one entry for every transparent pixel.
  std::vector<Rgba> colours;
  bool transparent = false;
  // Partly transparent colours become opaque here, so colours that differ in alpha alone would
  // repeat; the search keeps one of them.
  for (const Rgba& c : Palette(all)) {
    if (c.a == 0) transparent = true;
    else if (std::find_if(colours.begin(), colours.end(), [&](const Rgba& o) {
               return o.r == c.r && o.g == c.g && o.b == c.b;
             }) == colours.end())
      colours.push_back({c.r, c.g, c.b, 255});
  }
  // The transparent entry, when there is one, follows the opaque colours, so this is both their
  // count and its index.
  const std::size_t clearIndex = colours.size();
  if (transparent) colours.push_back({0, 0, 0, 0});
  int bits = 1;
  while ((1u << bits) < colours.size()) ++bits;
  // A GIF colour table has a power of two entries, at most 256, and the header stores bits - 1.
  // Five colours give bits 3, and three black entries fill the table to eight.
  colours.resize(std::size_t{1} << bits);

  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  Little16(out, static_cast<std::uint32_t>(frames.front().width));
  Little16(out, static_cast<std::uint32_t>(frames.front().height));
  out.insert(out.end(), {std::uint8_t(0x80 | 0x70 | (bits - 1)), 0, 0});
  for (const Rgba& c : colours) out.insert(out.end(), {c.r, c.g, c.b});
  for (const Image& f : frames) {
    // Graphic control: the transparent index, a tenth of a second each.
    out.insert(out.end(), {0x21, 0xF9, 4, std::uint8_t(transparent ? 1 : 0), 10, 0,
                           std::uint8_t(transparent ? clearIndex : 0), 0});
    out.push_back(0x2C);
    Little16(out, 0);
    Little16(out, 0);
    Little16(out, static_cast<std::uint32_t>(f.width));
    Little16(out, static_cast<std::uint32_t>(f.height));
    out.push_back(0);
    Bytes indexes;
    for (const Rgba& p : f.pixels) {
      if (p.a == 0) {
        indexes.push_back(static_cast<std::uint8_t>(clearIndex));
        continue;
      }
      indexes.push_back(static_cast<std::uint8_t>(
          std::find_if(colours.begin(), colours.end(),
                       [&](const Rgba& o) { return o.a == 255 && o.r == p.r && o.g == p.g && o.b == p.b; }) -
          colours.begin()));
    }
    // GIF requires a minimum code size of at least 2, even for a two-colour table.
    const int minBits = std::max(2, bits);
    out.push_back(static_cast<std::uint8_t>(minBits));
    const Bytes data = Lzw(indexes, minBits, false);
    // Image data travels in blocks of at most 255 bytes, each after its length: 600 bytes go as
    // 255, 255 and 90. A zero length ends them.
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - at);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

Bytes Tiff(const std::vector<Image>& pages, bool lzw, int orientation) {
  Bytes out = {'I', 'I', 42, 0, 0, 0, 0, 0};
  std::size_t link = 4;  // where the offset of the next directory goes
  for (const Image& page : pages) {
    Bytes strip;
    for (const Rgba& p : page.pixels) strip.insert(strip.end(), {p.r, p.g, p.b});
    if (lzw) strip = Lzw(strip, 8, true);
    const std::uint32_t stripAt = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), strip.begin(), strip.end());
    // Keeps what follows on an even offset, as TIFF asks of directories. The strip's recorded size
    // leaves this padding out.
    if (out.size() % 2) out.push_back(0);
    // Three 16-bit values need six bytes, more than the four of an entry's value field, so the
    // entry holds their offset instead.
    const std::uint32_t bitsAt = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 3; ++i) Little16(out, 8);

    struct Entry {
      std::uint16_t tag, type;
      std::uint32_t count, value;
    };
    std::vector<Entry> entries = {
        {256, 4, 1, std::uint32_t(page.width)}, {257, 4, 1, std::uint32_t(page.height)}, {258, 3, 3, bitsAt},
        {259, 3, 1, lzw ? 5u : 1u},              {262, 3, 1, 2},                           {273, 4, 1, stripAt},
        {277, 3, 1, 3},                          {278, 4, 1, std::uint32_t(page.height)},
        {279, 4, 1, std::uint32_t(strip.size())}, {284, 3, 1, 1},
    };
    if (orientation) entries.push_back({274, 3, 1, std::uint32_t(orientation)});
    // TIFF wants the entries in ascending tag order; this moves an appended orientation, 274, to
    // its place after 273.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    // Fills in the header's link for the first page and the previous directory's for later ones.
    // An uncompressed 2 by 2 first page has its strip at 8, its bit depths at 20 and its directory
    // at 26.
    PutLittle32(out, link, static_cast<std::uint32_t>(out.size()));
    Little16(out, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
      Little16(out, e.tag);
      Little16(out, e.type);
      Little32(out, e.count);
      // One SHORT sits in the low-addressed half of the value field.
      if (e.type == 3 && e.count == 1) Little16(out, e.value), Little16(out, 0);
      else Little32(out, e.value);
    }
    // The zero written here ends the chain unless another page overwrites it.
    link = out.size();
    Little32(out, 0);
  }
  return out;
}

}  // namespace picture_files
