#include <cstddef>
#include <cstdint>

#include "formats/gif_reader.h"
#include "fuzz_check.h"

using fuzz::Require;
using fuzz::Touch;

namespace {

// A colour table is 2 to 256 colours of 3 bytes, a power of two.
bool TableSize(std::size_t bytes) {
  for (std::size_t colours = 2; colours <= 256; colours *= 2)
    if (bytes == 3 * colours) return true;
  return bytes == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView file{data, size};
  const formats::GifInfo info = formats::ReadGif(file);
  Require((info.status == formats::Status::Ok) == (info.fault == formats::GifFault::None));
  if (info.status != formats::Status::Ok) return 0;
  volatile unsigned sink = Touch(file, info.globalTable) + Touch(file, info.localTable) + Touch(file, info.data);
  (void)sink;
  Require(info.width > 0 && info.height > 0);
  Require(info.globalTable.size > 0 || info.localTable.size > 0);
  Require(TableSize(info.globalTable.size) && TableSize(info.localTable.size));
  // The data range is whole blocks: each length byte and its bytes, up to
  // the empty block or the end of the file.
  std::size_t at = info.data.offset;
  const std::size_t end = info.data.offset + info.data.size;
  while (at < end) {
    const std::uint8_t length = data[at];
    if (length == 0) {
      Require(at + 1 == end);
      return 0;
    }
    at += 1 + length;
  }
  Require(at == end && end == size);
  return 0;
}
