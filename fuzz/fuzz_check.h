// What every fuzz entry point asserts about a reader's answer: each range
// lies inside the input, and reading its bytes is safe.
#pragma once

#include <cstdlib>

#include "formats/byte_reader.h"

namespace fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// Checks the range against the input and reads every byte of it through the
// raw pointer, so AddressSanitizer sees any slip.
inline unsigned Touch(formats::ByteView input, formats::ByteRange range) {
  Require(input.Has(range.offset, range.size));
  unsigned sum = 0;
  for (std::size_t i = 0; i < range.size; ++i) sum += input.data[range.offset + i];
  return sum;
}

}  // namespace fuzz
