// The cost of colour management: a 6000 x 4000 photo decoded as the viewer
// decodes it (DecodeJPEG, 24-bit, full size), tagged Display P3 with the
// switch on and off, interleaved; and untagged, where no transform runs
// and on and off must cost the same.
// Run: wine colour_bench.exe [rounds]
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "bench_common.h"
#include "fixtures/icc.h"
#include "view/colour.h"
#include "view/jpeg_image.h"

namespace {

[[noreturn]] void Raise(int) { throw std::runtime_error("JPEG error"); }

double DecodeMs(const std::vector<std::uint8_t>& file, bool managed) {
  view::SetColourManaged(managed);
  const auto start = bench::Clock::now();
  view::TJPEGDecoded decoded = view::DecodeJPEG(file.data(), file.size(), {}, &Raise);
  const double ms = bench::Ms(start);
  if (!decoded.bitmap || decoded.bitmap->Width() != 6000) throw std::runtime_error("no picture");
  return ms;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  const std::vector<std::uint8_t> plain = bench::MakeJpeg(6000, 4000, 1);
  const std::vector<std::uint8_t> p3 =
      fixtures::WithIccChunks(plain, fixtures::IccProfile(fixtures::IccSpace::DisplayP3));
  DecodeMs(p3, true);  // the transform made once, as for a folder of one camera's photos
  bench::Pairs tagged, untagged;
  for (int i = 0; i < rounds; ++i) {
    tagged.Add(DecodeMs(p3, true), DecodeMs(p3, false));
    untagged.Add(DecodeMs(plain, true), DecodeMs(plain, false));
  }
  bench::PrintPairs("24 Mpx Display P3 JPEG", tagged, "ms", "managed", "numbers");
  bench::PrintPairs("24 Mpx untagged JPEG", untagged, "ms", "managed", "numbers");
  return 0;
}
