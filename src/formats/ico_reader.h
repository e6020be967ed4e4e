// The icon file (.ico) reader: the 6-byte header tested at load time, and,
// for drawing, the directory of images and the choice of one of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/byte_reader.h"

namespace formats {

enum class IconFault {
  None,
  ShortHeader,     // ReadError: fewer than 6 bytes
  BadType,         // Invalid: the type word is neither 0 nor 1
  ShortDirectory,  // ReadError: the file ends inside the directory
  NoImages,        // Invalid: no directory entry holds a usable image
};

struct IconHeader {
  Status status = Status::Ok;
  IconFault fault = IconFault::None;
  std::uint16_t reserved = 0;
  std::uint16_t type = 0;
  std::uint16_t count = 0;
};

// All that loading an icon examines.
IconHeader ReadIconHeader(ByteView file) noexcept;

struct IconEntry {
  // As in the directory; a stored 0 means 256.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t colourCount = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t bytesInRes = 0;
  std::uint32_t imageOffset = 0;

  bool inFile = false;     // the image's bytes lie inside the file
  ByteRange image;         // those bytes, when inFile
  bool isPng = false;      // the image starts with the PNG signature
  // The depth the chooser compares: the image's own header for a bitmap
  // image, else the directory's bit count, else 32 for PNG.
  std::uint16_t bitsPerPixel = 0;
  // inFile, and either PNG or a bitmap image whose header is sane and whose
  // colour table and colour pixels fit in bytesInRes. The AND mask is not
  // required: its absence only loses transparency.
  bool usable = false;
};

struct IconDirectory {
  Status status = Status::Ok;
  IconFault fault = IconFault::None;
  IconHeader header;
  ByteView file;           // the bytes the entries are read from
  std::uint16_t count = 0;
  std::uint16_t usableCount = 0;
};

// Reads the header and checks the whole directory is present and that at
// least one entry is usable.
IconDirectory ReadIconDirectory(ByteView file) noexcept;

// Entry index of a directory that is Ok; an index of count or more gives an
// entry that is not usable.
IconEntry ReadIconEntry(const IconDirectory& directory, std::size_t index) noexcept;

// The usable entry to draw at the desired size on a screen of screenBits
// bits per pixel, or -1 when there is none:
//  1. size: an exact match; else the largest (by area) that is not wider or
//     taller than desired; else the smallest larger one;
//  2. among the same size: the deepest image not deeper than the screen;
//     else, when all are deeper, the shallowest;
//  3. among equals, the first in the directory.
int ChooseIconEntry(const IconDirectory& directory, std::uint32_t desiredWidth, std::uint32_t desiredHeight,
                    std::uint32_t screenBits) noexcept;

}  // namespace formats
