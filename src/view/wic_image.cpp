#include "view/wic_image.h"

// The GUIDs of wincodec.h are defined here, once for the program.
#include <initguid.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <future>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "formats/cmyk.h"
#include "formats/colour_chunks.h"
#include "formats/dib_geometry.h"
#include "formats/gif_reader.h"
#include "formats/orientation.h"
#include "formats/png_reader.h"
#include "formats/tiff_reader.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/handles.h"
#include "ui/messages.h"
#include "ui/paths.h"
#include "ui/streams.h"
#include "view/colour.h"
#include "view/format_table.h"
#include "view/view_messages.h"

namespace view {

namespace {

// What our own reader makes of the file before WIC sees it: whether its
// structure is one WIC may be given, and the first frame's size.
struct TFrameCheck {
  bool sound;
  std::uint64_t width, height;
};

template <class Info>
TFrameCheck FrameCheckOf(const Info& info) {
  return {info.status == formats::Status::Ok, info.width, info.height};
}
TFrameCheck CheckPNG(formats::ByteView file) { return FrameCheckOf(formats::ReadPng(file)); }
TFrameCheck CheckGIF(formats::ByteView file) { return FrameCheckOf(formats::ReadGif(file)); }
TFrameCheck CheckTIFF(formats::ByteView file) { return FrameCheckOf(formats::ReadTiff(file)); }

}  // namespace

struct TWICFormat {
  const TGraphicClass* kind;
  // Our kinds name the container and WIC picks its decoder; a decoder
  // found in the system's list is made by its own class id.
  const GUID* container;
  CLSID decoder;
  std::wstring invalidText;
  // Null where no reader of ours knows the structure: the decoder is the
  // system's own, given the bytes in memory, and what it reports is
  // checked before any pixel is copied (see Decode).
  TFrameCheck (*check)(formats::ByteView file);
  // The orientation tag of a page (0 the first).
  formats::Orientation (*orientation)(formats::ByteView file, std::uint64_t page) noexcept;
  // The first page's EXIF facts (the camera, the time taken...).
  formats::ExifFacts (*exif)(formats::ByteView file) noexcept;
  // The file's colours where WIC gives no profile for them; nullptr: none.
  std::vector<std::uint8_t> (*profile)(formats::ByteView file);
};

namespace {

formats::Orientation NoOrientation(formats::ByteView, std::uint64_t) noexcept { return formats::kAsStored; }
// A PNG has one page.
formats::Orientation PngOrientation(formats::ByteView file, std::uint64_t) noexcept {
  return formats::PngOrientation(file);
}
formats::ExifFacts NoExif(formats::ByteView) noexcept { return {}; }

// PNG's sRGB chunk, or its gAMA and cHRM, as a profile.
std::vector<std::uint8_t> PngProfile(formats::ByteView file) {
  const formats::PngColour colour = formats::ReadPngColour(file);
  if (colour.srgb || colour.hasIccp || !colour.hasGamma) return {};
  return formats::ProfileFromChromaticities(colour.hasChromaticities ? colour.chromaticities
                                                                     : formats::kSrgbChromaticities,
                                            colour.gamma);
}

const TWICFormat& PNGFormat() {
  static const TWICFormat format{&TWICImage::PNGClass, &GUID_ContainerFormatPng, GUID_NULL, msg::InvalidPNG, &CheckPNG,
                                 &PngOrientation, &formats::PngExif, &PngProfile};
  return format;
}
const TWICFormat& GIFFormat() {
  // GIF has no orientation tag.
  static const TWICFormat format{&TWICImage::GIFClass, &GUID_ContainerFormatGif, GUID_NULL, msg::InvalidGIF, &CheckGIF,
                                 &NoOrientation, &NoExif, nullptr};
  return format;
}
const TWICFormat& TIFFFormat() {
  // The file is itself the TIFF structure; each page has its own directory.
  static const TWICFormat format{&TWICImage::TIFFClass, &GUID_ContainerFormatTiff, GUID_NULL, msg::InvalidTIFF, &CheckTIFF,
                                 &formats::TiffPageOrientation, &formats::TiffExif, &formats::TiffIccProfile};
  return format;
}

// Whether a frame of this size fits the limit every picture has: the
// 32-bit DIB it is converted into, within the pixels a bitmap or a JPEG
// picture may have.
bool FrameFits(std::uint64_t width, std::uint64_t height) {
  return formats::DibImageBytes(width, height, 32) != 0;
}

// COM on the GUI thread and the imaging factory, from the first use until
// the program ends; the factory goes before COM does.
class WICRuntime {
 public:
  static WICRuntime& Get() {
    static WICRuntime runtime;
    return runtime;
  }
  WICRuntime(const WICRuntime&) = delete;
  WICRuntime& operator=(const WICRuntime&) = delete;
  IWICImagingFactory* Factory() const { return factory_.Get(); }

 private:
  WICRuntime() {
    // S_FALSE (already initialised here) also wants its CoUninitialize; a
    // thread that another apartment model holds keeps it, and WIC works there too.
    comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory_.Put()))))
      factory_.Reset();
  }
  ~WICRuntime() {
    factory_.Reset();
    if (comInitialised_) CoUninitialize();
  }

  bool comInitialised_ = false;
  ui::UniqueCom<IWICImagingFactory> factory_;
};

// What a failed WIC call means to the user: no memory, or no picture.
[[noreturn]] void RaiseDecodeFailure(HRESULT hr, const TWICFormat& format) {
  if (hr == E_OUTOFMEMORY) throw ui::EOutOfMemory(ui::msg::OutOfMemory);
  throw ui::EInvalidGraphic(format.invalidText);
}

// Every COM call's result is looked at here, after the call has returned:
// nothing is thrown while WIC is on the stack.
void Check(HRESULT hr, const TWICFormat& format) {
  if (FAILED(hr)) RaiseDecodeFailure(hr, format);
}

// The ICC profile WIC finds for the frame (PNG's iCCP, TIFF's ICC tag);
// empty without one. A profile WIC cannot hand over is no profile: the
// picture then shows as its numbers say.
std::vector<std::uint8_t> FrameProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame) {
  UINT count = 0;
  if (FAILED(frame->GetColorContexts(0, nullptr, &count)) || count == 0 || count > 16) return {};
  std::vector<ui::UniqueCom<IWICColorContext>> contexts(count);
  std::vector<IWICColorContext*> raw;
  for (auto& context : contexts) {
    if (FAILED(factory->CreateColorContext(context.Put()))) return {};
    raw.push_back(context.Get());
  }
  UINT actual = 0;
  if (FAILED(frame->GetColorContexts(count, raw.data(), &actual))) return {};
  for (UINT i = 0; i < actual && i < count; ++i) {
    WICColorContextType type{};
    UINT size = 0;
    if (FAILED(raw[i]->GetType(&type)) || type != WICColorContextProfile) continue;
    if (FAILED(raw[i]->GetProfileBytes(0, nullptr, &size)) || size == 0) continue;
    std::vector<std::uint8_t> bytes(size);
    if (SUCCEEDED(raw[i]->GetProfileBytes(size, bytes.data(), &size)) && size <= bytes.size()) {
      bytes.resize(size);
      return bytes;
    }
  }
  return {};
}

// Pixel formats without an alpha channel, whose decode needs no look for
// transparent pixels; the rest (palettes included) are looked at.
bool OpaqueFormat(const WICPixelFormatGUID& f) {
  static const GUID* const opaque[] = {
      &GUID_WICPixelFormat24bppBGR,   &GUID_WICPixelFormat24bppRGB,    &GUID_WICPixelFormat32bppBGR,
      &GUID_WICPixelFormat48bppRGB,   &GUID_WICPixelFormat48bppBGR,    &GUID_WICPixelFormat8bppGray,
      &GUID_WICPixelFormat16bppGray,  &GUID_WICPixelFormatBlackWhite,  &GUID_WICPixelFormat2bppGray,
      &GUID_WICPixelFormat4bppGray,   &GUID_WICPixelFormat32bppCMYK,   &GUID_WICPixelFormat64bppCMYK,
      &GUID_WICPixelFormat16bppBGR555, &GUID_WICPixelFormat16bppBGR565};
  for (const GUID* g : opaque)
    if (IsEqualGUID(f, *g)) return true;
  return false;
}

bool GreyFormat(const WICPixelFormatGUID& f) {
  for (const GUID* g : {&GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormat2bppGray, &GUID_WICPixelFormat4bppGray,
                        &GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormat16bppGray, &GUID_WICPixelFormat32bppGrayFloat})
    if (IsEqualGUID(f, *g)) return true;
  return false;
}

// The CMYK layouts we turn into light ourselves.
std::optional<formats::CmykLayout> CmykLayoutOf(const WICPixelFormatGUID& f) {
  if (IsEqualGUID(f, GUID_WICPixelFormat32bppCMYK)) return formats::CmykLayout{1, false, false};
  if (IsEqualGUID(f, GUID_WICPixelFormat64bppCMYK)) return formats::CmykLayout{2, false, false};
  if (IsEqualGUID(f, GUID_WICPixelFormat40bppCMYKAlpha)) return formats::CmykLayout{1, true, false};
  if (IsEqualGUID(f, GUID_WICPixelFormat80bppCMYKAlpha)) return formats::CmykLayout{2, true, false};
  return std::nullopt;
}

// The frame's rows through WIC's converter, straight into the bitmap.
HRESULT ConvertedByWIC(IWICImagingFactory* factory, IWICBitmapSource* frame, TJPEGBitmap& bitmap) {
  ui::UniqueCom<IWICFormatConverter> converter;
  HRESULT hr = factory->CreateFormatConverter(converter.Put());
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
  const std::uint64_t bytes = std::uint64_t{bitmap.Stride()} * static_cast<unsigned>(bitmap.Height());
  if (SUCCEEDED(hr))
    hr = converter->CopyPixels(nullptr, static_cast<UINT>(bitmap.Stride()), static_cast<UINT>(bytes), bitmap.Row(0));
  return hr;
}

// The frame's CMYK rows a band at a time, turned into light here.
HRESULT ConvertedCmyk(IWICBitmapSource* frame, formats::CmykLayout layout, TJPEGBitmap& bitmap) {
  const UINT width = static_cast<UINT>(bitmap.Width());
  const UINT stride = width * layout.bytesPerSample * (layout.alpha ? 5 : 4);
  constexpr int kBandRows = 64;
  std::vector<std::uint8_t> band;
  try {
    band.resize(std::size_t{stride} * kBandRows);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (int top = 0; top < bitmap.Height(); top += kBandRows) {
    const int rows = std::min(kBandRows, bitmap.Height() - top);
    const WICRect rect{0, top, static_cast<INT>(width), rows};
    const HRESULT hr = frame->CopyPixels(&rect, stride, stride * static_cast<UINT>(rows), band.data());
    if (FAILED(hr)) return hr;
    for (int y = 0; y < rows; ++y)
      formats::CmykRowToBgra(band.data() + std::size_t{stride} * static_cast<unsigned>(y), bitmap.Row(top + y), width, layout);
  }
  return S_OK;
}

// Whether the system's TIFF decoder hands over the 16-bit samples of a
// big-endian file in the file's order rather than little-endian, as WIC's
// formats have them (Wine's swaps them twice, whatever the colours):
// asked once, of a CMYK pixel whose samples we know.
bool TiffKeepsBigEndian16(IWICImagingFactory* factory) {
  static const bool keeps = [factory] {
    std::size_t size = 0;
    const std::uint8_t* probe = formats::BigEndianCmyk16Probe(size);
    ui::UniqueCom<IWICStream> stream;
    ui::UniqueCom<IWICBitmapDecoder> decoder;
    ui::UniqueCom<IWICBitmapFrameDecode> frame;
    WICPixelFormatGUID pixelFormat{};
    std::uint8_t pixel[8] = {};
    return SUCCEEDED(factory->CreateStream(stream.Put())) &&
           SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(probe), static_cast<DWORD>(size))) &&
           SUCCEEDED(factory->CreateDecoder(GUID_ContainerFormatTiff, nullptr, decoder.Put())) &&
           SUCCEEDED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) &&
           SUCCEEDED(decoder->GetFrame(0, frame.Put())) && SUCCEEDED(frame->GetPixelFormat(&pixelFormat)) &&
           IsEqualGUID(pixelFormat, GUID_WICPixelFormat64bppCMYK) &&
           SUCCEEDED(frame->CopyPixels(nullptr, sizeof(pixel), sizeof(pixel), pixel)) && pixel[0] == 1 && pixel[1] == 2;
  }();
  return keeps;
}

// The bits a pixel of the formats of 16-bit samples a TIFF decoder gives;
// 0 for the others.
unsigned SixteenBitPixelBits(const WICPixelFormatGUID& f) {
  static const struct {
    const GUID* format;
    unsigned bits;
  } formats[] = {{&GUID_WICPixelFormat16bppGray, 16},  {&GUID_WICPixelFormat48bppRGB, 48},
                 {&GUID_WICPixelFormat48bppBGR, 48},   {&GUID_WICPixelFormat64bppRGBA, 64},
                 {&GUID_WICPixelFormat64bppBGRA, 64},  {&GUID_WICPixelFormat64bppPRGBA, 64},
                 {&GUID_WICPixelFormat64bppPBGRA, 64}, {&GUID_WICPixelFormat64bppRGB, 64}};
  for (const auto& entry : formats)
    if (IsEqualGUID(f, *entry.format)) return entry.bits;
  return 0;
}

// The frame's pixels with the two bytes of every sample swapped, as a
// bitmap of the same format for the converter.
HRESULT SwappedSamples(IWICImagingFactory* factory, IWICBitmapSource* frame, UINT width, UINT height,
                       const WICPixelFormatGUID& pixelFormat, unsigned bits, ui::UniqueCom<IWICBitmap>& swapped) {
  const std::uint64_t stride = std::uint64_t{width} * (bits / 8), bytes = stride * height;
  if (bytes > std::numeric_limits<UINT>::max()) return E_OUTOFMEMORY;
  std::vector<std::uint8_t> pixels;
  try {
    pixels.resize(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT hr = frame->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(bytes), pixels.data());
  if (FAILED(hr)) return hr;
  for (std::size_t i = 0; i + 1 < pixels.size(); i += 2) std::swap(pixels[i], pixels[i + 1]);
  return factory->CreateBitmapFromMemory(width, height, pixelFormat, static_cast<UINT>(stride),
                                         static_cast<UINT>(bytes), pixels.data(), swapped.Put());
}

ui::UniqueCom<IWICBitmapDecoder> NewDecoder(IWICImagingFactory* factory, const TWICFormat& format) {
  ui::UniqueCom<IWICBitmapDecoder> decoder;
  if (format.container) Check(factory->CreateDecoder(*format.container, nullptr, decoder.Put()), format);
  else
    Check(CoCreateInstance(format.decoder, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                           reinterpret_cast<void**>(decoder.Put())),
          format);
  return decoder;
}

struct TDecoded {
  std::unique_ptr<TJPEGBitmap> bitmap;
  bool mayHaveAlpha;
  UINT pages;
  std::vector<std::uint8_t> profile;  // the frame's colours; empty: none
  formats::ColourLayout layout;       // grey pixels take a grey profile
};

// One frame of the file (the first unless a page is asked for) as 32-bit
// BGRA rows in a new DIB, and the frame's colour profile.
TDecoded Decode(const TWICFormat& format, formats::ByteView file, UINT page = 0) {
  // WIC may decode the whole frame as soon as it is given the file (Wine's
  // does), before it tells the frame's size, and some of its decoders fail
  // badly on a broken structure: both are settled from the bytes first,
  // where we have a reader for them.
  if (format.check) {
    const TFrameCheck claimed = format.check(file);
    if (!claimed.sound) throw ui::EInvalidGraphic(format.invalidText);
    if (!FrameFits(claimed.width, claimed.height)) throw ui::EOutOfMemory(ui::msg::OutOfMemory);
  }
  IWICImagingFactory* factory = WICRuntime::Get().Factory();
  if (!factory || file.size > std::numeric_limits<DWORD>::max()) throw ui::EInvalidGraphic(format.invalidText);

  ui::UniqueCom<IWICStream> stream;
  Check(factory->CreateStream(stream.Put()), format);
  // WIC only reads the bytes; they outlive every interface below.
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(file.data), static_cast<DWORD>(file.size)), format);
  ui::UniqueCom<IWICBitmapDecoder> decoder = NewDecoder(factory, format);
  Check(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand), format);
  ui::UniqueCom<IWICBitmapFrameDecode> frame;
  UINT pages = 0;
  if (FAILED(decoder->GetFrameCount(&pages)) || pages == 0) pages = 1;
  Check(decoder->GetFrame(page, frame.Put()), format);
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), format);
  if (width == 0 || height == 0) throw ui::EInvalidGraphic(format.invalidText);
  if (!FrameFits(width, height)) throw ui::EOutOfMemory(ui::msg::OutOfMemory);
  WICPixelFormatGUID source{};
  Check(frame->GetPixelFormat(&source), format);

  auto bitmap = std::make_unique<TJPEGBitmap>();
  bitmap->Create(static_cast<int>(width), static_cast<int>(height), 32, {});
  // Ink is turned into light here, as for a CMYK JPEG: converters differ
  // (Wine's truncates, and has no CMYK source with alpha or of 16 bits),
  // and the same inks should look the same in either kind.
  std::optional<formats::CmykLayout> cmyk = CmykLayoutOf(source);
  // 16-bit samples of a big-endian TIFF that the decoder hands over in the
  // file's order are put in WIC's here.
  const bool sixteen = (cmyk && cmyk->bytesPerSample == 2) || SixteenBitPixelBits(source) != 0;
  const bool fileOrder = sixteen && format.kind == &TWICImage::TIFFClass && formats::ReadTiff(file).bigEndian &&
                         TiffKeepsBigEndian16(factory);
  ui::UniqueCom<IWICBitmap> swapped;
  if (cmyk) {
    cmyk->bigEndian = fileOrder;
    Check(ConvertedCmyk(frame.Get(), *cmyk, *bitmap), format);
  } else if (fileOrder) {
    Check(SwappedSamples(factory, frame.Get(), width, height, source, SixteenBitPixelBits(source), swapped), format);
    Check(ConvertedByWIC(factory, swapped.Get(), *bitmap), format);
  } else {
    Check(ConvertedByWIC(factory, frame.Get(), *bitmap), format);
  }
  bitmap->SetRowsReady(bitmap->Height());
  std::vector<std::uint8_t> profile = FrameProfile(factory, frame.Get());
  if (profile.empty() && format.profile) profile = format.profile(file);
  return {std::move(bitmap), !OpaqueFormat(source), pages, std::move(profile),
          GreyFormat(source) ? formats::ColourLayout::GreyBgra32 : formats::ColourLayout::Bgra32};
}

// The decoded pixels converted by the transform; the decoded ones
// themselves without one.
std::shared_ptr<const TJPEGBitmap> ConvertColours(const std::shared_ptr<const TJPEGBitmap>& decoded,
                                                  const formats::ColourTransform* transform) {
  if (!transform) return decoded;
  const formats::ColourTransform& colour = *transform;
  auto converted = std::make_unique<TJPEGBitmap>();
  converted->Create(decoded->Width(), decoded->Height(), 32, {});
  colour.Convert(decoded->Row(0), decoded->Stride(), converted->Row(0), converted->Stride(),
                            static_cast<std::uint32_t>(decoded->Width()), static_cast<std::uint32_t>(decoded->Height()));
  converted->SetRowsReady(decoded->RowsReady());
  return converted;
}

bool AnyTransparent(const TJPEGBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 4)
      if (p[3] != 255) return true;
  }
  return false;
}

// Each pixel over the colour by its alpha, rounded; the result is opaque.
std::unique_ptr<TJPEGBitmap> ComposeOver(const TJPEGBitmap& decoded, COLORREF background) {
  auto composed = std::make_unique<TJPEGBitmap>();
  composed->Create(decoded.Width(), decoded.Height(), 32, {});
  const unsigned under[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
  for (int y = 0; y < decoded.Height(); ++y) {
    const std::uint8_t* from = decoded.Row(y);
    std::uint8_t* to = composed->Row(y);
    for (int x = 0; x < decoded.Width(); ++x, from += 4, to += 4) {
      const unsigned a = from[3];
      for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>((from[c] * a + under[c] * (255 - a) + 127) / 255);
      to[3] = 255;
    }
  }
  composed->SetRowsReady(decoded.RowsReady());
  return composed;
}

template <const TWICFormat& (*Format)()>
std::unique_ptr<TGraphic> Create() {
  return std::make_unique<TWICImage>(Format());
}

}  // namespace

const TGraphicClass TWICImage::Class{L"TWICImage", &TGraphic::Class, nullptr};
const TGraphicClass TWICImage::PNGClass{L"TPNGImage", &TWICImage::Class, &Create<PNGFormat>};
const TGraphicClass TWICImage::GIFClass{L"TGIFImage", &TWICImage::Class, &Create<GIFFormat>};
const TGraphicClass TWICImage::TIFFClass{L"TTIFFImage", &TWICImage::Class, &Create<TIFFFormat>};

TWICImage::TWICImage(const TWICFormat& format) : format_(&format) {}

const TGraphicClass& TWICImage::GraphicClass() const { return *format_->kind; }

int TWICImage::Width() const {
  if (!decoded_) return 0;
  return formats::SwapsAxes(ShownOrientation()) ? decoded_->Height() : decoded_->Width();
}

int TWICImage::Height() const {
  if (!decoded_) return 0;
  return formats::SwapsAxes(ShownOrientation()) ? decoded_->Width() : decoded_->Height();
}

// What a GIF of several frames keeps: its bytes and its decoder, which
// reads them in place, the frames as our reader found them, and the
// logical screen they are composed on (BGRA, transparent where no frame
// has drawn), with the copy a frame to be restored to "previous" needs.
struct TWICImage::TAnimation {
  std::shared_ptr<ui::TMemoryStream> file;
  ui::UniqueCom<IWICStream> stream;
  ui::UniqueCom<IWICBitmapDecoder> decoder;
  std::vector<formats::GifFrame> frames;
  int width = 0, height = 0;
  std::vector<std::uint8_t> canvas, previous;
  int current = -1;
  bool stopped = false;
  unsigned plays = 1;   // 0: for ever
  unsigned played = 0;  // rounds ended by a step from the last frame to the first
  bool Finished() const {
    return plays != 0 && played + 1 >= plays && current + 1 == static_cast<int>(frames.size());
  }
};

namespace {

// One frame's own rectangle as BGRA rows, by WIC's converter.
bool FramePixels(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, int index, UINT& width, UINT& height,
                 std::vector<std::uint8_t>& pixels) {
  ui::UniqueCom<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(static_cast<UINT>(index), frame.Put())) || FAILED(frame->GetSize(&width, &height)) ||
      !FrameFits(width, height))
    return false;
  ui::UniqueCom<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.Put())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return false;
  pixels.resize(std::size_t{width} * height * 4);
  return SUCCEEDED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()));
}

}  // namespace

bool TWICImage::LoadAnimation(std::shared_ptr<ui::TMemoryStream> data) {
  const formats::ByteView file{data->Memory(), data->Size()};
  formats::GifFrames found = formats::ReadGifFrames(file);
  if (found.frames.size() < 2) return false;
  auto a = std::make_shared<TAnimation>();
  a->width = found.screenWidth;
  a->height = found.screenHeight;
  if (a->width == 0 || a->height == 0) {
    // No screen given: the frames' extent is.
    for (const formats::GifFrame& f : found.frames) {
      a->width = std::max(a->width, f.left + f.width);
      a->height = std::max(a->height, f.top + f.height);
    }
  }
  if (!FrameFits(static_cast<std::uint64_t>(a->width), static_cast<std::uint64_t>(a->height)))
    throw ui::EOutOfMemory(ui::msg::OutOfMemory);
  IWICImagingFactory* factory = WICRuntime::Get().Factory();
  if (!factory || file.size > std::numeric_limits<DWORD>::max()) throw ui::EInvalidGraphic(format_->invalidText);
  Check(factory->CreateStream(a->stream.Put()), *format_);
  // The bytes stay with the animation, as long as the decoder reads them.
  Check(a->stream->InitializeFromMemory(const_cast<BYTE*>(file.data), static_cast<DWORD>(file.size)), *format_);
  a->decoder = NewDecoder(factory, *format_);
  Check(a->decoder->Initialize(a->stream.Get(), WICDecodeMetadataCacheOnDemand), *format_);
  UINT count = 0;
  Check(a->decoder->GetFrameCount(&count), *format_);
  if (count < found.frames.size()) found.frames.resize(count);
  if (found.frames.size() < 2) return false;
  a->frames = std::move(found.frames);
  a->plays = found.plays;
  a->file = std::move(data);
  a->canvas.assign(std::size_t{4} * static_cast<unsigned>(a->width) * static_cast<unsigned>(a->height), 0);
  animation_ = std::move(a);
  if (!ComposeNext()) throw ui::EInvalidGraphic(format_->invalidText);
  return true;
}

// Puts away what the frame on show leaves as its disposal says, draws the
// next frame over the rest, and shows the result.
bool TWICImage::ComposeNext() {
  TAnimation& a = *animation_;
  const int next = a.current + 1 == static_cast<int>(a.frames.size()) ? 0 : a.current + 1;
  const std::size_t rowBytes = std::size_t{4} * static_cast<unsigned>(a.width);
  auto clip = [&](const formats::GifFrame& f, int& right, int& bottom) {
    right = std::min<int>(a.width, f.left + f.width);
    bottom = std::min<int>(a.height, f.top + f.height);
  };
  const bool roundOver = next == 0 && a.current + 1 == static_cast<int>(a.frames.size());
  if (next == 0) {
    // Each round starts from an empty screen, as browsers play a loop.
    std::fill(a.canvas.begin(), a.canvas.end(), std::uint8_t{0});
  } else {
    const formats::GifFrame& shown = a.frames[static_cast<std::size_t>(a.current)];
    if (shown.disposal == formats::GifDisposal::Background) {
      int right, bottom;
      clip(shown, right, bottom);
      for (int y = shown.top; y < bottom; ++y)
        if (shown.left < right)
          std::fill_n(a.canvas.begin() + static_cast<std::ptrdiff_t>(static_cast<unsigned>(y) * rowBytes + 4u * shown.left),
                      4 * (right - shown.left), std::uint8_t{0});
    } else if (shown.disposal == formats::GifDisposal::Previous && !a.previous.empty()) {
      a.canvas = a.previous;
    }
  }
  const formats::GifFrame& f = a.frames[static_cast<std::size_t>(next)];
  if (f.disposal == formats::GifDisposal::Previous) a.previous = a.canvas;
  UINT width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  if (!FramePixels(WICRuntime::Get().Factory(), a.decoder.Get(), next, width, height, pixels)) return false;
  const int right = std::min<int>(a.width, f.left + static_cast<int>(width));
  const int bottom = std::min<int>(a.height, f.top + static_cast<int>(height));
  for (int y = f.top; y < bottom; ++y) {
    const std::uint8_t* from = pixels.data() + std::size_t{width} * 4u * static_cast<unsigned>(y - f.top);
    std::uint8_t* to = a.canvas.data() + static_cast<unsigned>(y) * rowBytes + 4u * f.left;
    for (int x = f.left; x < right; ++x, from += 4, to += 4)
      if (from[3] != 0) std::copy(from, from + 4, to);
  }
  auto shown = std::make_unique<TJPEGBitmap>();
  shown->Create(a.width, a.height, 32, {});
  for (int y = 0; y < a.height; ++y)
    std::copy_n(a.canvas.data() + static_cast<unsigned>(y) * rowBytes, rowBytes, shown->Row(y));
  shown->SetRowsReady(a.height);
  alpha_ = AnyTransparent(*shown);
  decoded_ = std::move(shown);
  shown_.reset();
  a.current = next;
  if (roundOver) ++a.played;
  return true;
}

unsigned TWICImage::FrameDelayMs() const {
  // The last round over, the last frame stays.
  if (!animation_ || animation_->stopped || animation_->Finished()) return 0;
  return animation_->frames[static_cast<std::size_t>(animation_->current)].delayMs;
}

void TWICImage::NextFrame() {
  if (!animation_ || animation_->stopped) return;
  // A frame WIC cannot give ends the animation on the frame before it.
  if (!ComposeNext()) {
    animation_->stopped = true;
    return;
  }
  Changed();
}

int TWICImage::FrameIndex() const { return animation_ ? animation_->current : 0; }

void TWICImage::LoadFromStream(ui::TStream& stream) {
  auto data = std::make_shared<ui::TMemoryStream>();
  data->LoadFromStream(stream);
  animation_.reset();
  profile_.clear();
  layout_ = formats::ColourLayout::Bgra32;
  exif_ = {};
  if (format_->kind == &GIFClass && format_->check(formats::ByteView{data->Memory(), data->Size()}).sound &&
      LoadAnimation(data))
    return;
  const formats::ByteView file{data->Memory(), data->Size()};
  TDecoded decoded = Decode(*format_, file);
  alpha_ = decoded.mayHaveAlpha && AnyTransparent(*decoded.bitmap);
  decoded_ = std::move(decoded.bitmap);
  profile_ = std::move(decoded.profile);
  layout_ = decoded.layout;
  exif_ = format_->exif(file);
  orientation_ = format_->orientation(file, 0);
  shown_.reset();
  // The other pages of a TIFF are decoded when asked for, from the bytes kept.
  page_ = 0;
  pageCount_ = format_->kind == &TIFFClass ? static_cast<int>(decoded.pages) : 1;
  pagesFile_ = pageCount_ > 1 ? std::move(data) : nullptr;
}

int TWICImage::PageCount() const {
  return animation_ ? static_cast<int>(animation_->frames.size()) : pageCount_;
}

int TWICImage::PageIndex() const { return animation_ ? animation_->current : page_; }

void TWICImage::ShowPage(int page) {
  if (page < 0 || page >= PageCount() || page == PageIndex()) return;
  if (animation_) {
    // Composed again from the first frame: a frame depends on those before it.
    TAnimation& a = *animation_;
    a.current = -1;
    a.previous.clear();
    while (a.current != page)
      if (!ComposeNext()) throw ui::EInvalidGraphic(format_->invalidText);
    Changed();
    return;
  }
  const formats::ByteView file{pagesFile_->Memory(), pagesFile_->Size()};
  TDecoded decoded = Decode(*format_, file, static_cast<UINT>(page));
  alpha_ = decoded.mayHaveAlpha && AnyTransparent(*decoded.bitmap);
  decoded_ = std::move(decoded.bitmap);
  profile_ = std::move(decoded.profile);
  layout_ = decoded.layout;
  orientation_ = format_->orientation(file, static_cast<std::uint64_t>(page));
  shown_.reset();
  page_ = page;
  Changed();
}

void TWICImage::SetAutoOrient(bool value) {
  if (value == autoOrient_) return;
  autoOrient_ = value;
  if (orientation_ == formats::kAsStored) return;
  shown_.reset();
  Changed();
}

void TWICImage::TurnChanged(formats::Orientation) {
  shown_.reset();
  Changed();
}

std::optional<TGraphic::BitmapOver> TWICImage::AsBitmapOver(COLORREF background) {
  std::shared_ptr<const TJPEGBitmap> shown = ShownBitmap(background);
  HBITMAP handle = shown ? shown->Handle() : nullptr;
  return BitmapOver{handle, std::move(shown), false};
}

std::shared_ptr<const TJPEGBitmap> TWICImage::ShownBitmap(COLORREF background) {
  if (!decoded_) return nullptr;
  const formats::Orientation as = ShownOrientation();
  if (shown_ && shownAs_ == as && (!alpha_ || shownOver_ == background) && shownColour_ == ColourTarget())
    return shown_;
  const TColourChoice colour = ColourTransformFor({profile_.data(), profile_.size()}, layout_);
  shownColour_ = colour.target;
  shown_ = Prepared(colour.transform.get(), background);
  shownAs_ = as;
  shownOver_ = background;
  return shown_;
}

std::shared_ptr<const TJPEGBitmap> TWICImage::Prepared(const formats::ColourTransform* colour,
                                                       COLORREF background) const {
  const std::shared_ptr<const TJPEGBitmap> coloured = ConvertColours(decoded_, colour);
  std::shared_ptr<const TJPEGBitmap> composed = alpha_ ? ComposeOver(*coloured, background) : coloured;
  std::shared_ptr<const TJPEGBitmap> turned = OrientBitmap(*composed, ShownOrientation());
  return turned ? turned : composed;
}

std::optional<TGraphic::BitmapOver> TWICImage::AsBitmapFor(COLORREF background,
                                                           const std::vector<std::uint8_t>& device) {
  if (!decoded_ || DisplayServes({device.data(), device.size()})) return AsBitmapOver(background);
  const auto colour = ColourTransformInto({profile_.data(), profile_.size()}, layout_, {device.data(), device.size()});
  std::shared_ptr<const TJPEGBitmap> printed = Prepared(colour.get(), background);
  HBITMAP handle = printed->Handle();
  return BitmapOver{handle, std::move(printed), false};
}

void TWICImage::ColourChanged() {
  if (!shown_ || shownColour_ == ColourTarget()) return;
  shown_.reset();
  Changed();
}

void TWICImage::Draw(HDC dc, const RECT& r) {
  if (const std::shared_ptr<const TJPEGBitmap> shown = ShownBitmap(background_)) shown->Draw(dc, r);
}

bool WICAvailable() { return WICRuntime::Get().Factory() != nullptr; }

namespace {

// Whether the system has WIC's factory, from its registration alone: COM
// and the factory itself wait for the first picture that needs them,
// instead of holding up the program's start.
bool WICRegistered() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{CACAF262-9370-4615-A13B-9F5539DA4C0A}\\InprocServer32", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// The system's decoders, each extension a kind of its own so that its
// messages name it; kept as long as the program runs.
struct TSystemKind {
  std::wstring name;
  TGraphicClass kind;
  TWICFormat format;
};

std::deque<TSystemKind>& SystemKinds() {
  static std::deque<TSystemKind> kinds;
  return kinds;
}

std::unique_ptr<TGraphic> CreateSystemKind(const TGraphicClass& kind) {
  for (const TSystemKind& k : SystemKinds())
    if (&k.kind == &kind) return std::make_unique<TWICImage>(k.format);
  return nullptr;
}

class RegKey {
 public:
  RegKey(HKEY parent, const std::wstring& path) {
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  explicit operator bool() const { return key_ != nullptr; }
  HKEY Get() const { return key_; }
  // A string value, or empty.
  std::wstring String(const wchar_t* name) const {
    wchar_t text[512];
    DWORD type = 0, bytes = sizeof(text) - sizeof(wchar_t);
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return {};
    text[bytes / sizeof(wchar_t)] = L'\0';
    return text;
  }

 private:
  HKEY key_ = nullptr;
};

// An extension the file list's mask and the Open dialog's filter can
// carry as it is: letters and digits only.
bool PlainExtension(const std::wstring& ext) {
  if (ext.empty() || ext.size() > 16) return false;
  for (wchar_t c : ext)
    if (!((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'))) return false;
  return true;
}

std::wstring UpperCase(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return text;
}

void RegisterSystemKind(const CLSID& decoder, const std::wstring& ext) {
  const std::wstring upper = UpperCase(ext);
  TSystemKind& k = SystemKinds().emplace_back();
  k.name = L"T" + upper + L"Image";
  k.kind = TGraphicClass{k.name.c_str(), &TWICImage::Class, nullptr, &CreateSystemKind};
  k.format = TWICFormat{&k.kind, nullptr, decoder, ui::Format(msg::InvalidSystemKind, {upper}), nullptr,
                        &NoOrientation, &NoExif, nullptr};
  RegisterFormat(ext, ui::Format(msg::SystemKindImages, {upper}), &k.kind);
}

// A decoder as the registry lists it: its class and its extensions.
struct TFoundDecoder {
  CLSID clsid;
  std::vector<std::wstring> extensions;
};

// One decoder's extensions (".jpg;.jpeg", ".bmp,.dib"), plain and lower case.
std::vector<std::wstring> ExtensionsOf(const std::wstring& list) {
  std::vector<std::wstring> found;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find_first_of(L",;", at);
    if (end == std::wstring::npos) end = list.size();
    std::wstring ext = list.substr(at, end - at);
    at = end + 1;
    ext.erase(0, ext.find_first_not_of(L" ."));
    ext.erase(ext.find_last_not_of(L' ') + 1);
    ext = ui::LowerCase(ext);
    if (PlainExtension(ext)) found.push_back(std::move(ext));
  }
  return found;
}

// The system's WIC decoders from their category in the registry, read
// without COM; the registry alone, so any thread may read it.
std::vector<TFoundDecoder> FindSystemDecoders() {
  std::vector<TFoundDecoder> found;
  const RegKey classes(HKEY_CLASSES_ROOT, L"CLSID");
  if (!classes) return found;
  const RegKey category(classes.Get(), L"{7ED96837-96F0-4812-B211-F13C24117ED3}\\Instance");
  if (!category) return found;
  for (DWORD i = 0;; ++i) {
    wchar_t name[64];
    DWORD length = static_cast<DWORD>(std::size(name));
    const LONG r = RegEnumKeyExW(category.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) continue;
    // The instance names its decoder; its key's name is the same by custom.
    const RegKey instance(category.Get(), name);
    std::wstring clsidText = instance ? instance.String(L"CLSID") : std::wstring();
    if (clsidText.empty()) clsidText = name;
    TFoundDecoder decoder{};
    if (FAILED(CLSIDFromString(clsidText.c_str(), &decoder.clsid))) continue;
    const RegKey info(classes.Get(), clsidText);
    if (!info) continue;
    decoder.extensions = ExtensionsOf(info.String(L"FileExtensions"));
    if (!decoder.extensions.empty()) found.push_back(std::move(decoder));
  }
  return found;
}

}  // namespace

void RegisterWICFormats() {
  if (!WICRegistered()) return;
  RegisterFormat(L"png", msg::PNGImages, &TWICImage::PNGClass);
  RegisterFormat(L"gif", msg::GIFImages, &TWICImage::GIFClass);
  RegisterFormat(L"tif", msg::TIFFImages, &TWICImage::TIFFClass);
  RegisterFormat(L"tiff", msg::TIFFImages, &TWICImage::TIFFClass);
  // Some tens of registry calls, slow under Wine: read beside the making of
  // the windows, and joined when the table is next used.
  auto found = std::make_shared<std::future<std::vector<TFoundDecoder>>>(
      std::async(std::launch::async, &FindSystemDecoders));
  RegisterLateFormats([found] {
    for (const TFoundDecoder& decoder : found->get())
      for (const std::wstring& ext : decoder.extensions)
        if (!FindClassByExtension(ext)) RegisterSystemKind(decoder.clsid, ext);
  });
}

}  // namespace view
