// The contents of metafile records, checked before any byte reaches GDI.
//
// The system's players take a record's counts, sizes, offsets and bitmap
// headers at their word: a polygon's point count, a text's string offset or
// a bitmap's height decides how far they read, and an object index where in
// their table they write. Each record whose parameters carry such values is
// checked here against the record itself, the way the player reads it:
// every point, count, character, spacing value, colour, rectangle and bitmap
// byte it would read lies inside the record, a bitmap's header is one GDI
// draws and its bits hold as many rows as the header says, and an object
// index names a slot of the player's table. Records of fixed size must be at
// least that long. Brush styles the player would take for a pointer (a
// pattern brush described by its handle or address) are refused, since a
// file has no handles or addresses to give.
//
// Both take bits whose framing has been checked (records inside, each at
// least its type and size long).
#pragma once

#include <cstdint>

#include "formats/byte_reader.h"

namespace formats {

enum class MetafileFault;

// An enhanced metafile of its total size, the header record first.
MetafileFault CheckEnhancedRecords(ByteView bits) noexcept;

// A Windows metafile body, played with an object table of objectSlots.
MetafileFault CheckWindowsRecords(ByteView body, std::uint32_t objectSlots) noexcept;

}  // namespace formats
