// A 24 Mpx LZW TIFF from file to its pixels on a window at actual size:
// Tavik's load and draw against a bare WIC decode (the TIFF decoder, its
// converter to 32-bit BGRA, straight into a DIB section) and a blit of the
// part a window shows, interleaved.
// Then the same through the program's window: one key in the file list to
// the picture on screen, against the bare decode and the blit into the
// picture's window.
// Run: wine tiff_bench.exe [rounds]
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "bench_common.h"
#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "ui/application.h"
#include "fixtures/image.h"
#include "fixtures/tiff.h"
#include "ui/streams.h"
#include "view/picture.h"
#include "view/wic_image.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// The part of the picture a window at actual size shows.
constexpr int kViewWidth = 1280, kViewHeight = 1024;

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

fixtures::Image Shifted(const fixtures::Image& image) {
  fixtures::Image out = image;
  for (fixtures::Rgba& p : out.pixels) p.b = static_cast<std::uint8_t>(255 - p.b);
  return out;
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
  // What the window shows of it, at its own size from the top-left corner.
  const int shownW = std::min<int>(kViewWidth, static_cast<int>(w)), shownH = std::min<int>(kViewHeight, static_cast<int>(h));
  StretchDIBits(dc, 0, 0, shownW, shownH, 0, static_cast<int>(h) - shownH, shownW, shownH, bits, &info, DIB_RGB_COLORS,
                SRCCOPY);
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
  // What both draw on: a memory DC of a screen-compatible bitmap of a
  // window's size; the picture is larger, as a photo at actual size is.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, kViewWidth, kViewHeight);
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

  // Through the window: two different pictures, stepped between.
  dir.Write(L"photo2.tif", fixtures::Tiff({Shifted(Photo())}, true));
  ui::TApplication app;
  CreateTavikForms(app);
  Form1->ShowState(SW_SHOWNORMAL);
  bench::Settle(300);
  Form1->DirectoryListBox1->SetDirectory(dir.Path());
  bench::Pump();
  browser::TFileListBox& list = *Form1->FileListBox1;
  list.SetFocus();
  PostMessageW(list.Handle(), WM_KEYDOWN, VK_HOME, 1);
  bench::Pump();
  HWND image = Form1->Image1->Handle();
  const std::wstring files[] = {dir.Path() + L"\\photo.tif", dir.Path() + L"\\photo2.tif"};
  bench::Pairs steps;
  for (int i = -1; i < rounds; ++i) {
    const bool down = (i + 1) % 2 == 0;
    bench::Clock::time_point start = bench::Clock::now();
    PostMessageW(list.Handle(), WM_KEYDOWN, down ? VK_DOWN : VK_UP, 1);
    bench::Pump();
    const double t = bench::Ms(start);
    HDC imageDc = GetDC(image);
    const double f = Floor(factory, files[down ? 1 : 0], imageDc);
    ReleaseDC(image, imageDc);
    bench::Pump();
    if (i >= 0) steps.Add(t, f);
  }
  bench::PrintPairs("24 Mpx LZW TIFF, key to pixels", steps, "ms");
  factory->Release();
  return 0;
}
