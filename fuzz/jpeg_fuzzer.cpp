// The JPEG decoder on any bytes: header, parameters at a setting picked
// from the input's size, the source and error managers, the conversion of
// four components, rows into a buffer, and a progress receiver that
// raises. Small limits stand in for the program's: a header claiming an
// enormous picture must be refused from its header, libjpeg must never
// run into its memory limit once the plan has said the decode fits, and
// libFuzzer's malloc limit reports any allocation that slips past.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <jerror.h>

#include "formats/jpeg_decoder.h"
#include "fuzz_check.h"

using fuzz::Require;

namespace {

struct Refused {
  int code;
};
void Raise(int code) { throw Refused{code}; }

struct Stop {};

struct Receiver {
  int reports = 0;
  bool stopAtThird = false;
};

unsigned long now = 0;

constexpr formats::JpegLimits Limits{std::uint64_t{1} << 20, std::uint64_t{32} << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  formats::JpegParameters p;
  p.scaleShift = size % 4;
  p.eightBit = (size / 4) % 2 != 0;
  p.grayscale = (size / 8) % 2 != 0;
  p.bestSpeed = (size / 16) % 2 != 0;
  Receiver receiver;
  receiver.stopAtThird = (size / 32) % 2 != 0;
  formats::JpegProgress progress;
  progress.report = [](void* r, std::uint8_t percent, bool, const formats::JpegRect& rect) {
    Require(percent <= 100 && rect.top <= rect.bottom);
    auto* self = static_cast<Receiver*>(r);
    if (++self->reports == 3 && self->stopAtThird) throw Stop{};
  };
  progress.receiver = &receiver;
  progress.clock = [] { return now += 700; };
  now = 0;

  formats::JpegRows rows;
  std::vector<std::uint8_t> buffer;
  formats::JpegPlan plan;
  try {
    formats::JpegDecoder d(data, size, &Raise, Limits, progress);
    const formats::JpegHeader header = d.ReadHeader();
    Require(size > 0 && header.width > 0 && header.height > 0);
    plan = d.Prepare(p);
    const std::uint32_t step = 1u << p.scaleShift;
    Require(plan.width == (header.width + step - 1) / step && plan.height == (header.height + step - 1) / step);
    if (!plan.fits) return 0;  // refused from the header, as the program refuses it
    Require(plan.bitCount == 0 || plan.bitCount == 8 || plan.bitCount == 24);
    rows.stride = (std::size_t{plan.width} * plan.bitCount / 8 + 3) / 4 * 4;
    buffer.assign(rows.stride * plan.height + 1, 0);
    rows.first = buffer.data();
    d.Start();
    Require(plan.bitCount != 0);
    const std::vector<formats::JpegColour> palette = d.Palette();
    Require(plan.bitCount == 24 ? palette.empty() : !palette.empty() && palette.size() <= 256);
    d.ReadRows(rows);
    Require(rows.rowsDone == plan.height);
    if (plan.bitCount == 8) {
      for (std::uint32_t y = 0; y < plan.height; ++y)
        for (std::uint32_t x = 0; x < plan.width; ++x) Require(buffer[y * rows.stride + x] < palette.size());
    }
    d.Finish();
  } catch (const Refused& refused) {
    Require(rows.rowsDone <= plan.height);
    // A plan that fits has counted every large buffer libjpeg asks for.
    Require(refused.code != JERR_NO_BACKING_STORE && refused.code != JERR_OUT_OF_MEMORY);
  } catch (const Stop&) {
    Require(receiver.stopAtThird && receiver.reports == 3);
  }
  Require(buffer.empty() || buffer.back() == 0);  // nothing written past the rows
  return 0;
}
