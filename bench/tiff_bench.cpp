// A 24 Mpx LZW TIFF from file to its pixels on a window: Tavik's load and
// draw against a bare WIC decode (the TIFF decoder, its converter to
// 32-bit BGRA, straight into a DIB section) and the same blit, interleaved.
// Run: wine tiff_bench.exe [rounds]
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "fixtures/image.h"
#include "fixtures/tiff.h"
#include "ui/streams.h"
#include "view/picture.h"
#include "view/wic_image.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A photo-like gradient with some noise, so LZW has work as on a photo.
fixtures::Image Photo() {
  unsigned seed = 1;
  return fixtures::MakeImage(kWidth, kHeight, [&](int x, int y) {
    seed = seed * 1103515245u + 12345u;
    const unsigned n = (seed >> 16) & 15;
    return fixtures::Rgba{std::uint8_t(x * 255 / kWidth + n), std::uint8_t(y * 255 / kHeight), std::uint8_t((x + y) & 0xF0),
                          255};
  });
}

double Floor(IWICImagingFactory* factory, const std::wstring& path, HDC dc) {
  const bench::Clock::time_point start = bench::Clock::now();
  ui::TFileStream source(path);
  ui::TMemoryStream file;
  file.LoadFromStream(source);
  IWICStream* stream = nullptr;
  factory->CreateStream(&stream);
  stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(static_cast<const void*>(file.Memory()))),
                               static_cast<DWORD>(file.Size()));
  IWICBitmapDecoder* decoder = nullptr;
  factory->CreateDecoder(GUID_ContainerFormatTiff, nullptr, &decoder);
  decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand);
  IWICBitmapFrameDecode* frame = nullptr;
  decoder->GetFrame(0, &frame);
  UINT w = 0, h = 0;
  frame->GetSize(&w, &h);
  IWICFormatConverter* converter = nullptr;
  factory->CreateFormatConverter(&converter);
  converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                        WICBitmapPaletteTypeCustom);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), static_cast<LONG>(w), -static_cast<LONG>(h), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  converter->CopyPixels(nullptr, w * 4, w * 4 * h, static_cast<BYTE*>(bits));
  StretchDIBits(dc, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0, static_cast<int>(w), static_cast<int>(h),
                bits, &info, DIB_RGB_COLORS, SRCCOPY);
  GdiFlush();
  const double ms = bench::Ms(start);
  DeleteObject(dib);
  converter->Release();
  frame->Release();
  decoder->Release();
  stream->Release();
  return ms;
}

double Tavik(const std::wstring& path, HDC dc) {
  const bench::Clock::time_point start = bench::Clock::now();
  view::TPicture picture;
  picture.LoadByExtension(path);
  picture.Graphic()->Draw(dc, RECT{0, 0, picture.Width(), picture.Height()});
  GdiFlush();
  return bench::Ms(start);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? _wtoi(argv[1]) : 7;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  view::RegisterWICFormats();
  IWICImagingFactory* factory = nullptr;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                   reinterpret_cast<void**>(&factory));
  tavik_test::TempDir dir;
  const std::wstring path = dir.Write(L"photo.tif", fixtures::Tiff({Photo()}, true));
  // What both draw on: a memory DC of a screen-compatible bitmap of the picture's size.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, kWidth, kHeight);
  SelectObject(dc, target);
  Tavik(path, dc);
  Floor(factory, path, dc);
  bench::Pairs pairs;
  for (int i = 0; i < rounds; ++i) {
    const double t = Tavik(path, dc);
    pairs.Add(t, Floor(factory, path, dc));
  }
  bench::PrintPairs("24 Mpx LZW TIFF, file to pixels", pairs, "ms");
  DeleteDC(dc);
  DeleteObject(target);
  ReleaseDC(nullptr, screen);
  factory->Release();
  return 0;
}
