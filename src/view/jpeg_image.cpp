#include "view/jpeg_image.h"

#include <cstring>
#include <utility>
#include <vector>

#include "formats/dib_geometry.h"
#include "formats/jpeg_error_codes.h"
#include "formats/orientation.h"
#include "ui/messages.h"
#include "ui/system_facts.h"
#include "view/colour.h"
#include "view/colour_strips.h"
#include "view/format_table.h"
#include "view/view_messages.h"
#include "view/zoom.h"

namespace view {

const TGraphicClass TJPEGImage::Class{L"TJPEGImage", &TGraphic::Class,
                                     []() -> std::unique_ptr<TGraphic> { return std::make_unique<TJPEGImage>(); }};

void RegisterJPEGFormats() {
  RegisterFormat(L"jpeg", msg::JPEGDescription, &TJPEGImage::Class);
  RegisterFormat(L"jpg", msg::JPEGDescription, &TJPEGImage::Class);
}

namespace {

// The one place where libjpeg's message code becomes the graphic's error,
// shown by its 6b number whichever interface the library was built with.
[[noreturn]] void RaiseJPEGError(int code) {
  throw EJPEG(ui::Format(msg::JPEGErrorText, {formats::SixBErrorNumber(code)}));
}

// What one decode may take: a DIB of at most the pixels any picture may
// have, and 1 GiB for libjpeg's whole-image buffers.
constexpr formats::JpegLimits Limits{formats::kMaxDibPixels, std::uint64_t{1} << 30};

formats::JpegDecoder Reader(const ui::TMemoryStream& data, const formats::JpegProgress& progress = {}) {
  return formats::JpegDecoder(data.Memory(), data.Size(), &RaiseJPEGError, Limits,
                              progress);
}

std::vector<RGBQUAD> DibColours(const std::vector<formats::JpegColour>& palette) {
  std::vector<RGBQUAD> colours;
  colours.reserve(palette.size());
  for (const formats::JpegColour& c : palette) colours.push_back(RGBQUAD{c.blue, c.green, c.red, 0});
  return colours;
}

// A fixed palette for four-component files at 8 bits: the 6 x 6 x 6
// colour cube and 20 greys between its steps, 236 colours.
std::vector<RGBQUAD> CubePalette() {
  std::vector<RGBQUAD> palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
  for (int i = 1; palette.size() < formats::kJpegPaletteColours; ++i)
    if (i % 4 != 0) palette.push_back(RGBQUAD{BYTE(i * 51 / 16), BYTE(i * 51 / 16), BYTE(i * 51 / 16), 0});
  return palette;
}

// GDI maps each colour to the nearest entry of the target's colour table.
void MapColours(const TJPEGBitmap& from, const TJPEGBitmap& to) {
  ui::UniqueDC source(CreateCompatibleDC(nullptr)), target(CreateCompatibleDC(nullptr));
  ui::SelectObjectScope selectSource(source.Get(), from.Handle());
  ui::SelectObjectScope selectTarget(target.Get(), to.Handle());
  BitBlt(target.Get(), 0, 0, to.Width(), to.Height(), source.Get(), 0, 0, SRCCOPY);
  GdiFlush();
}

// The decoder's rows land in the bitmap; however the reading ends, the
// bitmap knows how many of them are there to show. With a transform, the
// rows are converted strip by strip beside the decode.
void ReadRowsInto(formats::JpegDecoder& d, TJPEGBitmap& bitmap, const formats::ColourTransform* colour = nullptr) {
  struct Noted {
    formats::JpegRows rows;
    TJPEGBitmap& bitmap;
    ~Noted() { bitmap.SetRowsReady(static_cast<int>(rows.rowsDone)); }
  } into{{bitmap.Row(0), bitmap.Stride(), 0}, bitmap};
  if (!colour) {
    d.ReadRows(into.rows);
    return;
  }
  GdiFlush();
  TColourStrips strips(*colour, bitmap.Row(0), bitmap.Stride(), static_cast<std::uint32_t>(bitmap.Width()));
  into.rows.rowsReady = [](void* receiver, std::uint32_t done) {
    static_cast<TColourStrips*>(receiver)->RowsReady(done);
  };
  into.rows.receiver = &strips;
  d.ReadRows(into.rows);
  strips.Finish(into.rows.rowsDone);
}

// The colour table's entries through the transform, as the pixels that
// use them would be.
void ConvertColourTable(TJPEGBitmap& bitmap, const formats::ColourTransform& t) {
  std::vector<RGBQUAD> colours = bitmap.Colours();
  const bool grey = t.Input() == formats::ColourLayout::Grey8;
  std::vector<std::uint8_t> in, out(colours.size() * 3);
  for (const RGBQUAD& c : colours) {
    if (grey) {
      in.push_back(c.rgbRed);
    } else {
      in.insert(in.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
    }
  }
  t.Convert(in.data(), in.size(), out.data(), out.size(), static_cast<std::uint32_t>(colours.size()), 1);
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = RGBQUAD{out[i * 3], out[i * 3 + 1], out[i * 3 + 2], 0};
  bitmap.SetColours(colours);
}

// The transform from the file's embedded profile (none: sRGB) to the
// display's, or to device's profile when there is one, for the output the plan gives. Inks go through it as they
// are decoded; light is converted once it is all there.
TColourChoice ColourFor(formats::JpegDecoder& d, const formats::JpegPlan& plan, int components,
                        const std::vector<std::uint8_t>* device) {
  const std::vector<std::uint8_t> profile = d.IccProfile();
  const formats::ByteView source{profile.data(), profile.size()};
  const auto choose = [device](formats::ByteView from, formats::ColourLayout in) {
    if (!device) return ColourTransformFor(from, in);
    return TColourChoice{ColourTransformInto(from, in, {device->data(), device->size()}), ColourTarget()};
  };
  switch (plan.output) {
    case formats::JpegOutput::CmykBgr24:
    case formats::JpegOutput::CmykGrey8: {
      TColourChoice inks = choose(
          source, d.InvertedInks() ? formats::ColourLayout::InvertedCmyk32 : formats::ColourLayout::Cmyk32);
      d.SetInkTransform(std::exchange(inks.transform, nullptr));
      return inks;
    }
    case formats::JpegOutput::Indexed8:
      // A palette of greys from a grey file stands for the file's greys.
      return choose(source, components == 1 ? formats::ColourLayout::Grey8 : formats::ColourLayout::Bgr24);
    case formats::JpegOutput::Bgr24: return choose(source, formats::ColourLayout::Bgr24);
    case formats::JpegOutput::Unsupported: break;
  }
  return {nullptr, ColourTarget()};
}

struct TPixelsRead {
  bool palette = false;  // the bitmap got a colour table
  unsigned colourTarget = 0;
};

// Steps 6 to 8 of a decode, the colours converted for the display.
TPixelsRead ReadPixels(formats::JpegDecoder& d, const formats::JpegPlan& plan, TJPEGPixelFormat pixelFormat,
                       int components, TJPEGBitmap& bitmap, const std::vector<std::uint8_t>* device = nullptr) {
  const TColourChoice colour = ColourFor(d, plan, components, device);
  d.Start();
  const int width = static_cast<int>(plan.width), height = static_cast<int>(plan.height);
  bool palette = false;
  if (plan.bitCount == 8) {
    bitmap.Create(width, height, 8, DibColours(d.Palette()));
    palette = true;
    ReadRowsInto(d, bitmap);
    if (colour.transform) ConvertColourTable(bitmap, *colour.transform);
  } else if (plan.output == formats::JpegOutput::CmykBgr24 && pixelFormat == jf8Bit) {
    // libjpeg quantises only what it outputs, which would be the inks.
    TJPEGBitmap full;
    full.Create(width, height, 24, {});
    ReadRowsInto(d, full);
    bitmap.Create(width, height, 8, CubePalette());
    MapColours(full, bitmap);
    bitmap.SetRowsReady(height);
    palette = true;
  } else {
    bitmap.Create(width, height, 24, {});
    ReadRowsInto(d, bitmap, plan.output == formats::JpegOutput::Bgr24 ? colour.transform.get() : nullptr);
  }
  d.Finish();
  return {palette, colour.target};
}

}  // namespace

namespace {

formats::JpegParameters ParametersOf(const TJPEGDecodeSettings& s) {
  return {ReductionShiftOf(s.scale), s.pixelFormat == jf8Bit, s.grayscale, s.performance == jpBestSpeed};
}

}  // namespace

bool operator==(const TJPEGDecodeSettings& a, const TJPEGDecodeSettings& b) {
  return a.scale == b.scale && a.pixelFormat == b.pixelFormat && a.grayscale == b.grayscale &&
         a.performance == b.performance && a.autoOrient == b.autoOrient;
}

TJPEGDecoded DecodeJPEG(const std::uint8_t* data, std::size_t size, const TJPEGDecodeSettings& settings,
                        formats::JpegRaiser raise, const formats::JpegProgress& progress,
                        const std::vector<std::uint8_t>* device) {
  formats::JpegDecoder d(data, size, raise, Limits, progress);
  const formats::JpegHeader header = d.ReadHeader();
  const formats::JpegPlan plan = d.Prepare(ParametersOf(settings));
  if (!plan.fits) throw ui::EOutOfMemory(ui::msg::OutOfMemory);
  TJPEGDecoded out;
  out.bitmap = std::make_unique<TJPEGBitmap>();
  const TPixelsRead read = ReadPixels(d, plan, settings.pixelFormat, header.components, *out.bitmap, device);
  out.palette = read.palette;
  out.colourTarget = read.colourTarget;
  const formats::Orientation shown =
      settings.autoOrient ? formats::JpegOrientation({data, size}) : formats::kAsStored;
  if (auto turned = OrientBitmap(*out.bitmap, shown)) out.bitmap = std::move(turned);
  return out;
}

TJPEGImage::TJPEGImage() : pixelFormat_(ui::ScreenColorDepth() <= 8 ? jf8Bit : jf24Bit) {}

void TJPEGImage::LoadFromStream(ui::TStream& stream) {
  data_.LoadFromStream(stream);
  Loaded();
}

void TJPEGImage::LoadFromMemory(ui::TMemoryStream&& bytes) {
  data_ = std::move(bytes);
  data_.SetPosition(0);
  Loaded();
}

void TJPEGImage::Loaded() {
  bitmap_.reset();
  scaledSizeValid_ = false;
  paletteModified_ = true;
  imageWidth_ = imageHeight_ = 0;
  grayscaleFile_ = multiScan_ = false;
  orientation_ = formats::kAsStored;
  exif_ = {};
  if (data_.Size() == 0) return;  // an empty file fails when first decoded

  formats::JpegDecoder d = Reader(data_);
  const formats::JpegHeader header = d.ReadHeader();
  imageWidth_ = static_cast<int>(header.width);
  imageHeight_ = static_cast<int>(header.height);
  grayscaleFile_ = header.greyFile;
  multiScan_ = header.multiScan;
  exif_ = formats::JpegExif({data_.Memory(), data_.Size()});
  orientation_ = exif_.orientation;
}

int TJPEGImage::Width() const {
  if (bitmap_) return bitmap_->Width();
  return formats::SwapsAxes(ShownOrientation()) ? StoredHeight() : StoredWidth();
}

int TJPEGImage::Height() const {
  if (bitmap_) return bitmap_->Height();
  return formats::SwapsAxes(ShownOrientation()) ? StoredWidth() : StoredHeight();
}

int TJPEGImage::FullWidth() const { return formats::SwapsAxes(ShownOrientation()) ? imageHeight_ : imageWidth_; }

int TJPEGImage::FullHeight() const { return formats::SwapsAxes(ShownOrientation()) ? imageWidth_ : imageHeight_; }

int TJPEGImage::StoredWidth() const {
  if (scale_ == jsFullSize) return imageWidth_;
  UpdateScaledSize();
  return scaledWidth_;
}

int TJPEGImage::StoredHeight() const {
  if (scale_ == jsFullSize) return imageHeight_;
  UpdateScaledSize();
  return scaledHeight_;
}

void TJPEGImage::SetAutoOrient(bool value) {
  if (value == autoOrient_) return;
  autoOrient_ = value;
  if (orientation_ != formats::kAsStored) SettingChanged(false);
}

void TJPEGImage::TurnChanged(formats::Orientation old) {
  if (!bitmap_ || !decodedWhole_) {
    SettingChanged(false);
    return;
  }
  const formats::Orientation was =
      formats::Compose(autoOrient_ ? orientation_ : formats::kAsStored, old);
  if (auto turned = OrientBitmap(*bitmap_, formats::Compose(formats::InverseOf(was), ShownOrientation())))
    bitmap_ = std::move(turned);
  Changed();
}

void TJPEGImage::UpdateScaledSize() const {
  if (scaledSizeValid_) return;
  // A header that cannot be read is reported once; the size then stays 0.
  scaledSizeValid_ = true;
  scaledWidth_ = scaledHeight_ = 0;
  formats::JpegDecoder d = Reader(data_);
  d.ReadHeader();
  const formats::JpegPlan plan = d.Prepare(Parameters());
  scaledWidth_ = static_cast<int>(plan.width);
  scaledHeight_ = static_cast<int>(plan.height);
}

formats::JpegParameters TJPEGImage::Parameters() const { return ParametersOf(DecodeSettings()); }

void TJPEGImage::SetScale(TJPEGScale value) {
  if (value == scale_) return;
  scale_ = value;
  scaledSizeValid_ = false;
  SettingChanged(false);
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat value) {
  if (value == pixelFormat_) return;
  pixelFormat_ = value;
  SettingChanged(true);
}

void TJPEGImage::SetGrayscale(bool value) {
  if (value == grayscale_) return;
  grayscale_ = value;
  SettingChanged(true);
}

void TJPEGImage::SetPerformance(TJPEGPerformance value) {
  if (value == performance_) return;
  performance_ = value;
  SettingChanged(true);
}

void TJPEGImage::SettingChanged(bool touchesPalette) {
  bitmap_.reset();
  if (touchesPalette) paletteModified_ = true;
  Changed();
}

void TJPEGImage::Draw(HDC dc, const RECT& r) {
  DIBNeeded();
  bitmap_->Draw(dc, r);
}

void TJPEGImage::DIBNeeded() {
  if (!bitmap_ || colourTarget_ != ColourTarget()) Decode();
}

void TJPEGImage::ColourChanged() {
  if (bitmap_ && colourTarget_ != ColourTarget()) SettingChanged(true);
}

std::optional<TGraphic::BitmapOver> TJPEGImage::AsBitmapOver(COLORREF) {
  DIBNeeded();
  return BitmapOver{bitmap_ ? bitmap_->Handle() : nullptr, nullptr, false};
}

std::optional<TGraphic::BitmapOver> TJPEGImage::AsBitmapFor(COLORREF background,
                                                            const std::vector<std::uint8_t>& device) {
  DIBNeeded();
  if (!bitmap_ || !decodedWhole_ || DisplayServes({device.data(), device.size()})) return AsBitmapOver(background);
  try {
    auto decoded = std::make_shared<TJPEGDecoded>(
        DecodeJPEG(data_.Memory(), data_.Size(), DecodeSettings(), &RaiseJPEGError, {}, &device));
    HBITMAP handle = decoded->bitmap->Handle();
    return BitmapOver{handle, std::move(decoded), false};
  } catch (...) {
    // The decode on screen went through: the page gets that rather than nothing.
    return AsBitmapOver(background);
  }
}

bool TJPEGImage::ChooseScaleFor(SIZE shown) {
  const TJPEGScale scale = ScaleOfReduction(JpegReduction(FullSize(), shown));
  if (scale == scale_) return false;
  SetScale(scale);
  return true;
}

void TJPEGImage::ReportRunning(void* self, std::uint8_t percent, bool redrawNow, const formats::JpegRect& r) {
  const RECT rect{r.left, r.top, r.right, r.bottom};
  static_cast<TJPEGImage*>(self)->Progress(TProgressStage::psRunning, percent, redrawNow, rect, std::wstring());
}

TJPEGDecodeSettings TJPEGImage::DecodeSettings() const {
  return {scale_, pixelFormat_, grayscale_, performance_, autoOrient_};
}

void TJPEGImage::SetDecodeSettings(const TJPEGDecodeSettings& settings, TScaleToo scale) {
  SetPixelFormat(settings.pixelFormat);
  if (scale == TScaleToo::Yes) SetScale(settings.scale);
  SetGrayscale(settings.grayscale);
  SetPerformance(settings.performance);
  SetAutoOrient(settings.autoOrient);
}

bool TJPEGImage::HoldsData(const std::uint8_t* data, std::size_t size) const {
  return data_.Size() == size && (size == 0 || std::memcmp(data_.Memory(), data, size) == 0);
}

void TJPEGImage::AdoptDecoded(TJPEGDecoded decoded) {
  // Converted for a display or a switch that has changed since: decoded anew when drawn.
  if (bitmap_ || !decoded.bitmap || decoded.colourTarget != ColourTarget()) return;
  const RECT none{0, 0, 0, 0};
  Progress(TProgressStage::psStarting, 0, false, none, std::wstring());
  bitmap_ = std::move(decoded.bitmap);
  decodedWhole_ = true;
  colourTarget_ = decoded.colourTarget;
  if (decoded.palette) paletteModified_ = true;
  Progress(TProgressStage::psEnding, 100, paletteModified_, none, std::wstring());
  if (paletteModified_) Changed();
}

bool TJPEGImage::ReleaseDecoded(ui::TMemoryStream& bytes, TJPEGDecoded& decoded) {
  if (!bitmap_ || !decodedWhole_) return false;
  // What is kept is the picture as a new graphic shows it: without the turn by hand.
  if (Turn() != formats::kAsStored) {
    const formats::Orientation tagOnly = autoOrient_ ? orientation_ : formats::kAsStored;
    if (auto upright = OrientBitmap(*bitmap_, formats::Compose(formats::InverseOf(ShownOrientation()), tagOnly)))
      bitmap_ = std::move(upright);
  }
  decoded.palette = !bitmap_->Colours().empty();
  decoded.colourTarget = colourTarget_;
  decoded.bitmap = std::move(bitmap_);
  bytes = std::move(data_);
  return true;
}

void TJPEGImage::Decode() {
  // The bitmap stays even when the decode fails, so that the next paint
  // shows what there is instead of failing again.
  bitmap_ = std::make_unique<TJPEGBitmap>();
  decodedWhole_ = false;
  colourTarget_ = ColourTarget();
  formats::JpegDecoder d = Reader(data_, {&TJPEGImage::ReportRunning, this, &ui::TickCount});
  const formats::JpegHeader header = d.ReadHeader();
  const formats::JpegPlan plan = d.Prepare(Parameters());
  // Decided from the header, before libjpeg allocates anything large.
  if (!plan.fits) throw ui::EOutOfMemory(ui::msg::OutOfMemory);

  const RECT none{0, 0, 0, 0};
  std::exception_ptr failure;
  try {
    Progress(TProgressStage::psStarting, 0, false, none, std::wstring());
    const TPixelsRead read = ReadPixels(d, plan, pixelFormat_, header.components, *bitmap_);
    if (read.palette) paletteModified_ = true;
    colourTarget_ = read.colourTarget;
    // The turn is a step of its own, on the finished rows.
    if (auto turned = OrientBitmap(*bitmap_, ShownOrientation())) bitmap_ = std::move(turned);
    decodedWhole_ = true;
  } catch (...) {
    failure = std::current_exception();
  }
  Progress(TProgressStage::psEnding, failure ? 0 : 100, paletteModified_, none, std::wstring());
  if (paletteModified_) Changed();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace view
