// libjpeg's message codes as the numbers users see in "JPEG error #N".
// Those are the libjpeg 6b numbers. libjpeg-turbo built with the 7 or 8
// interface (as some toolchains ship it) numbers the same messages
// differently, because codes that came with 7 are inserted in the middle:
// "empty input file" is 42 in 6b and 43 in 8. The mapping goes by the
// code's name, which every flavour shares.
#pragma once

namespace formats {

// The 6b number of the library's message code; codes that 6b does not
// have keep the number this library would give them in its 6b flavour,
// and a code the library does not know is returned as it is.
int SixBErrorNumber(int libraryCode);

// The 6b number of a message code's name ("JERR_INPUT_EMPTY" -> 42), or -1.
int SixBNumberOfName(const char* name);

// The name of the library's message code, or nullptr.
const char* LibraryCodeName(int libraryCode);

}  // namespace formats
