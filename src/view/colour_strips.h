// Rows converted in place while a decoder is still delivering the ones
// below them: a few threads of its own take each strip of whole rows as
// soon as it is there, so the conversion runs beside the decode and what
// is left at the end is one short strip.
#pragma once

#include <windows.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "formats/colour_profile.h"

namespace view {

class TColourStrips {
 public:
  TColourStrips(const formats::ColourTransform& t, std::uint8_t* first, std::size_t stride, std::uint32_t width);
  TColourStrips(const TColourStrips&) = delete;
  TColourStrips& operator=(const TColourStrips&) = delete;
  // Stops the threads; rows they have not taken stay as they are.
  ~TColourStrips();

  // The rows above done are decoded.
  void RowsReady(std::uint32_t done);
  // Converts the rows up to done not yet converted, and waits for all.
  void Finish(std::uint32_t done);

 private:
  void Work();
  // The next strip to convert, taken under the lock; false when none is ready.
  bool Take(std::uint32_t& from, std::uint32_t& rows, bool all);
  void Stop() noexcept;

  const formats::ColourTransform& t_;
  std::uint8_t* first_;
  std::size_t stride_;
  std::uint32_t width_;
  std::uint32_t stripRows_;
  // The system's own lock and condition: under Wine they wait and wake
  // without a trip to its server, which the C++ library's do not.
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  std::uint32_t told_ = 0;   // rows decoded, as the decoding thread last said
  std::uint32_t ready_ = 0;  // rows decoded, as the converters know
  std::uint32_t taken_ = 0;  // rows given to a converter
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace view
