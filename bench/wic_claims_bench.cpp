// Pictures through WIC that claim more pixels than any picture may have:
// how soon the load refuses them, and whether the process's peak memory
// moved on the way (target: refused within 100 ms, the peak unmoved). The
// PNG files hold every row, all black, as real files of their shape do.
// With --wic, also what WIC alone does with the same bytes when given
// them: the cost the check saves (seconds and hundreds of megabytes; the
// peak is the process's, so a row shows only what passes the rows before).
// Run: wine wic_claims_bench.exe [--wic]
#include <windows.h>
#include <psapi.h>
#include <wincodec.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/gif.h"
#include "fixtures/image.h"
#include "fixtures/png.h"
#include "fixtures/tiff.h"
#include "test_files.h"
#include "ui/exceptions.h"
#include "view/picture.h"
#include "view/wic_image.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// Wine's commit figures have no peak; its working set's peak is the most
// the process has touched.
double PeakMB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize / 1048576.0;
}

void PutLittle16(fixtures::Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

fixtures::Image SmallImage() {
  return fixtures::MakeImage(9, 7, [](int x, int y) {
    return fixtures::Rgba{std::uint8_t(x * 20), std::uint8_t(y * 30), 0, 255};
  });
}

// A small GIF whose screen and image claim another size.
fixtures::Bytes GifClaiming(std::uint16_t width, std::uint16_t height) {
  const fixtures::Image image = SmallImage();
  fixtures::Bytes gif = fixtures::Gif({image});
  const std::size_t descriptor = 13 + (std::size_t{3} << ((gif[10] & 7) + 1)) + 8;
  for (std::size_t at : {std::size_t{6}, descriptor + 5}) {
    PutLittle16(gif, at, width);
    PutLittle16(gif, at + 2, height);
  }
  return gif;
}

// A small TIFF whose directory claims another size.
fixtures::Bytes TiffClaiming(std::uint32_t width, std::uint32_t height) {
  const fixtures::Image image = SmallImage();
  fixtures::Bytes tiff = fixtures::Tiff({image}, false);
  const std::size_t directory = tiff[4] | tiff[5] << 8, count = tiff[directory] | tiff[directory + 1] << 8;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    const unsigned tag = tiff[entry] | tiff[entry + 1] << 8;
    const std::uint32_t value = tag == 256 ? width : tag == 257 || tag == 278 ? height : 0;
    if (value == 0) continue;
    for (int k = 0; k < 4; ++k) tiff[entry + 8 + k] = static_cast<std::uint8_t>(value >> (8 * k));
  }
  return tiff;
}

std::string Narrow(const wchar_t* w) { return std::string(w, w + std::wcslen(w)); }

// The decoder's Initialize and first frame, as the load did before it
// checked the frame's size itself.
void WicAlone(const fixtures::Bytes& bytes, const GUID& container) {
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory))))
    return;
  const double peak = PeakMB();
  const auto start = Clock::now();
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  HRESULT hr = factory->CreateStream(&stream);
  if (SUCCEEDED(hr))
    hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  if (SUCCEEDED(hr)) hr = factory->CreateDecoder(container, nullptr, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand);
  std::printf("      WIC alone: Initialize %.1f ms, hr 0x%08lx, peak +%.0f MB\n", Ms(start),
              static_cast<unsigned long>(hr), PeakMB() - peak);
  if (decoder) decoder->Release();
  if (stream) stream->Release();
  factory->Release();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool wicAlone = argc > 1 && std::wcscmp(argv[1], L"--wic") == 0;
  // The load refuses these before it starts COM; WIC alone needs it.
  if (wicAlone) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  view::RegisterWICFormats();
  const struct {
    const char* name;
    const wchar_t* file;
    fixtures::Bytes bytes;
    const GUID* container;
  } claims[] = {
      {"png 25200x33300 1-bit, rows coded", L"claim-large.png", fixtures::ZeroPng(25200, 33300, 1),
       &GUID_ContainerFormatPng},
      {"png 30000x30000 1-bit, rows coded", L"claim-square.png", fixtures::ZeroPng(30000, 30000, 1),
       &GUID_ContainerFormatPng},
      {"png 30000x30000 8-bit, rows coded", L"claim-grey.png", fixtures::ZeroPng(30000, 30000, 8),
       &GUID_ContainerFormatPng},
      {"gif 20000x20000 claimed", L"claim.gif", GifClaiming(20000, 20000), &GUID_ContainerFormatGif},
      {"tif 30000x30000 claimed", L"claim.tif", TiffClaiming(30000, 30000), &GUID_ContainerFormatTiff},
  };
  tavik_test::TempDir dir;
  std::printf("%-36s %10s %12s %14s  %s\n", "file", "bytes", "refused ms", "peak +MB", "error");
  for (const auto& c : claims) {
    const std::wstring path = dir.Write(c.file, c.bytes);
    // The best of three: the machine is shared and noisy.
    double best = 1e9, rise = 0;
    std::string error = "none";
    for (int run = 0; run < 3; ++run) {
      view::TPicture picture;
      const double peak = PeakMB();
      const auto start = Clock::now();
      try {
        picture.LoadByExtension(path);
      } catch (const ui::Exception& e) {
        error = Narrow(e.ClassName()) + " \"" + Narrow(e.Message().c_str()) + "\"";
      }
      best = std::min(best, Ms(start));
      rise = std::max(rise, PeakMB() - peak);
    }
    std::printf("%-36s %10zu %12.2f %14.1f  %s\n", c.name, c.bytes.size(), best, rise, error.c_str());
    if (wicAlone) WicAlone(c.bytes, *c.container);
    std::fflush(stdout);
  }
  return 0;
}
