#include "view/wic_image.h"

// The GUIDs of wincodec.h are defined here, once for the program.
#include <initguid.h>
#include <wincodec.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "formats/colour_chunks.h"
#include "formats/dib_geometry.h"
#include "formats/gif_reader.h"
#include "formats/orientation.h"
#include "formats/png_reader.h"
#include "formats/tiff_reader.h"
#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/messages.h"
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
  const GUID* container;
  const wchar_t* invalidText;
  TFrameCheck (*check)(formats::ByteView file);
  formats::Orientation (*orientation)(formats::ByteView file) noexcept;
  // The file's colours where WIC gives no profile for them; nullptr: none.
  std::vector<std::uint8_t> (*profile)(formats::ByteView file);
};

namespace {

formats::Orientation NoOrientation(formats::ByteView) noexcept { return formats::kAsStored; }

// PNG's sRGB chunk, or its gAMA and cHRM, as a profile.
std::vector<std::uint8_t> PngProfile(formats::ByteView file) {
  const formats::PngColour colour = formats::ReadPngColour(file);
  if (colour.srgb || colour.hasIccp || !colour.hasGamma) return {};
  return formats::ProfileFromChromaticities(colour.hasChromaticities ? colour.chromaticities
                                                                     : formats::kSrgbChromaticities,
                                            colour.gamma);
}

const TWICFormat& PNGFormat() {
  static const TWICFormat format{&TWICImage::PNGClass, &GUID_ContainerFormatPng, msg::InvalidPNG, &CheckPNG,
                                 &formats::PngOrientation, &PngProfile};
  return format;
}
const TWICFormat& GIFFormat() {
  // GIF has no orientation tag.
  static const TWICFormat format{&TWICImage::GIFClass, &GUID_ContainerFormatGif, msg::InvalidGIF, &CheckGIF,
                                 &NoOrientation, nullptr};
  return format;
}
const TWICFormat& TIFFFormat() {
  // The file is itself the TIFF structure; its first directory is the first page's.
  static const TWICFormat format{&TWICImage::TIFFClass, &GUID_ContainerFormatTiff, msg::InvalidTIFF, &CheckTIFF,
                                 &formats::TiffOrientation, &formats::TiffIccProfile};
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

// The first frame of the file as 32-bit BGRA rows in a new DIB, and the
// frame's colour profile.
std::unique_ptr<TJPEGBitmap> Decode(const TWICFormat& format, formats::ByteView file,
                                    std::vector<std::uint8_t>& profile) {
  // WIC may decode the whole frame as soon as it is given the file (Wine's
  // does), before it tells the frame's size, and some of its decoders fail
  // badly on a broken structure: both are settled from the bytes first.
  const TFrameCheck claimed = format.check(file);
  if (!claimed.sound) throw ui::EInvalidGraphic(format.invalidText);
  if (!FrameFits(claimed.width, claimed.height)) throw ui::EOutOfMemory(ui::msg::OutOfMemory);
  IWICImagingFactory* factory = WICRuntime::Get().Factory();
  if (!factory || file.size > std::numeric_limits<DWORD>::max()) throw ui::EInvalidGraphic(format.invalidText);

  ui::UniqueCom<IWICStream> stream;
  Check(factory->CreateStream(stream.Put()), format);
  // WIC only reads the bytes; they outlive every interface below.
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(file.data), static_cast<DWORD>(file.size)), format);
  ui::UniqueCom<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoder(*format.container, nullptr, decoder.Put()), format);
  Check(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand), format);
  ui::UniqueCom<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.Put()), format);
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), format);
  if (width == 0 || height == 0) throw ui::EInvalidGraphic(format.invalidText);
  if (!FrameFits(width, height)) throw ui::EOutOfMemory(ui::msg::OutOfMemory);

  ui::UniqueCom<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(converter.Put()), format);
  Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom),
        format);
  auto bitmap = std::make_unique<TJPEGBitmap>();
  bitmap->Create(static_cast<int>(width), static_cast<int>(height), 32, {});
  const std::uint64_t bytes = std::uint64_t{bitmap->Stride()} * height;
  Check(converter->CopyPixels(nullptr, static_cast<UINT>(bitmap->Stride()), static_cast<UINT>(bytes),
                              bitmap->Row(0)),
        format);
  bitmap->SetRowsReady(bitmap->Height());
  profile = FrameProfile(factory, frame.Get());
  if (profile.empty() && format.profile) profile = format.profile(file);
  return bitmap;
}

// The decoded pixels converted from the picture's profile to the
// display's; the decoded ones themselves when nothing changes.
std::shared_ptr<const TJPEGBitmap> ConvertColours(const std::shared_ptr<const TJPEGBitmap>& decoded,
                                                  const std::vector<std::uint8_t>& profile, unsigned& target) {
  const TColourChoice colour = ColourTransformFor({profile.data(), profile.size()}, formats::ColourLayout::Bgra32);
  target = colour.target;
  if (!colour.transform) return decoded;
  auto converted = std::make_unique<TJPEGBitmap>();
  converted->Create(decoded->Width(), decoded->Height(), 32, {});
  colour.transform->Convert(decoded->Row(0), decoded->Stride(), converted->Row(0), converted->Stride(),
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

void TWICImage::LoadFromStream(ui::TStream& stream) {
  ui::TMemoryStream data;
  data.LoadFromStream(stream);
  const formats::ByteView file{data.Memory(), data.Size()};
  std::vector<std::uint8_t> profile;
  std::shared_ptr<const TJPEGBitmap> decoded = Decode(*format_, file, profile);
  alpha_ = AnyTransparent(*decoded);
  decoded_ = std::move(decoded);
  profile_ = std::move(profile);
  orientation_ = format_->orientation(file);
  shown_.reset();
}

void TWICImage::SetAutoOrient(bool value) {
  if (value == autoOrient_) return;
  autoOrient_ = value;
  if (orientation_ == formats::kAsStored) return;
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
  const std::shared_ptr<const TJPEGBitmap> coloured = ConvertColours(decoded_, profile_, shownColour_);
  std::shared_ptr<const TJPEGBitmap> composed = alpha_ ? ComposeOver(*coloured, background) : coloured;
  std::shared_ptr<const TJPEGBitmap> turned = OrientBitmap(*composed, as);
  shown_ = turned ? turned : composed;
  shownAs_ = as;
  shownOver_ = background;
  return shown_;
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

}  // namespace

void RegisterWICFormats() {
  if (!WICRegistered()) return;
  RegisterFormat(L"png", msg::PNGImages, &TWICImage::PNGClass);
  RegisterFormat(L"gif", msg::GIFImages, &TWICImage::GIFClass);
  RegisterFormat(L"tif", msg::TIFFImages, &TWICImage::TIFFClass);
  RegisterFormat(L"tiff", msg::TIFFImages, &TWICImage::TIFFClass);
}

}  // namespace view
