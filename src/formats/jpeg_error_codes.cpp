#include "formats/jpeg_error_codes.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <jpeglib.h>

#include <jerror.h>

namespace formats {

namespace {

// jerror.h lists its messages through JMESSAGE; expanded again with our own
// JMESSAGE it gives the code names in the library's order.
const char* const LibraryNames[] = {
#define JMESSAGE(code, string) #code,
#include <jerror.h>
};

// The same list as the 6b interface of this library orders it: jerror.h
// leaves out the codes that came with 7 when JPEG_LIB_VERSION is below 70.
#pragma push_macro("JPEG_LIB_VERSION")
#undef JPEG_LIB_VERSION
#define JPEG_LIB_VERSION 62
const char* const SixBNames[] = {
#define JMESSAGE(code, string) #code,
#include <jerror.h>
};
#pragma pop_macro("JPEG_LIB_VERSION")

template <std::size_t N>
int IndexOf(const char* const (&names)[N], const char* name) {
  for (std::size_t i = 0; i < N; ++i)
    if (std::strcmp(names[i], name) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

const char* LibraryCodeName(int libraryCode) {
  if (libraryCode < 0 || static_cast<std::size_t>(libraryCode) >= std::size(LibraryNames)) return nullptr;
  return LibraryNames[libraryCode];
}

int SixBNumberOfName(const char* name) { return IndexOf(SixBNames, name); }

int SixBErrorNumber(int libraryCode) {
  const char* name = LibraryCodeName(libraryCode);
  if (!name) return libraryCode;
  const int number = SixBNumberOfName(name);
  return number < 0 ? libraryCode : number;
}

}  // namespace formats
