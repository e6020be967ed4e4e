#include "jpeg_image.h"

#include <algorithm>
#include <vector>

#include "file_formats.h"
#include "formats/orientation.h"
#include "jpeg_glue.h"
#include "seams.h"

namespace view {

const TGraphicClass TJPEGImage::Kind{L"TJPEGImage", &TGraphic::Kind,
                                     []() -> std::unique_ptr<TGraphic> { return std::make_unique<TJPEGImage>(); }};

void RegisterJPEGFormats() {
  RegisterFormat(L"jpeg", JPEGDescription, &TJPEGImage::Kind);
  RegisterFormat(L"jpg", JPEGDescription, &TJPEGImage::Kind);
}

namespace {

constexpr int PaletteColours = 236;

struct Parameters {
  TJPEGScale scale;
  TJPEGPixelFormat pixelFormat;
  bool grayscale;
  TJPEGPerformance performance;
  bool smoothing;
};

// After jpeg_read_header: the settings as libjpeg's parameters. 24-bit
// colour comes out as BGR, the byte order of a DIB row. Four-component
// files are left to come out as CMYK, which we turn into RGB ourselves.
void SetParameters(j_decompress_ptr c, const Parameters& p) {
  c->scale_num = 1;
  c->scale_denom = 1u << p.scale;
  c->do_block_smoothing = p.smoothing ? TRUE : FALSE;
  if (p.grayscale) c->out_color_space = JCS_GRAYSCALE;
  const bool cmyk = c->out_color_space == JCS_CMYK;
  if (!cmyk && (p.pixelFormat == jf8Bit || c->out_color_space == JCS_GRAYSCALE)) {
    c->quantize_colors = TRUE;
    c->desired_number_of_colors = PaletteColours;
  }
  if (p.performance == jpBestQuality) {
    c->dct_method = JDCT_FLOAT;
    c->dither_mode = JDITHER_FS;
    c->two_pass_quantize = TRUE;
  } else {
    c->dct_method = JDCT_IFAST;
    c->dither_mode = JDITHER_ORDERED;
    c->two_pass_quantize = FALSE;
  }
  if (!c->quantize_colors && c->out_color_space == JCS_RGB) c->out_color_space = JCS_EXT_BGR;
}

[[noreturn]] void RaiseJPEGError(int code) { throw EJPEG(ui::Format(JPEGErrorText, {code})); }

std::vector<RGBQUAD> ColourMapPalette(j_decompress_ptr c) {
  std::vector<RGBQUAD> palette(static_cast<std::size_t>(c->actual_number_of_colors));
  const bool grey = c->out_color_components == 1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const BYTE red = c->colormap[0][i];
    palette[i] = grey ? RGBQUAD{red, red, red, 0} : RGBQUAD{c->colormap[2][i], c->colormap[1][i], red, 0};
  }
  return palette;
}

// Rows straight from libjpeg into the DIB, as many per call as it gives.
void ReadRowsInto(jpeg::Decompressor& d, const TJPEGBitmap& bitmap) {
  j_decompress_ptr c = d.Info();
  std::vector<JSAMPROW> rows(c->output_height);
  for (JDIMENSION y = 0; y < c->output_height; ++y) rows[y] = bitmap.Row(static_cast<int>(y));
  while (c->output_scanline < c->output_height)
    d.ReadScanlines(&rows[c->output_scanline], c->output_height - c->output_scanline);
}

// Ink to light. Files with an Adobe marker store their inks inverted,
// as Adobe's programs write them.
void CmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int i = 0; i < 3; ++i) {
      const unsigned ink = inverted ? cmyk[i] : 255u - cmyk[i];
      bgr[2 - i] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
  }
}

// Four-component rows pass through a small band buffer on their way to
// the 24-bit DIB, which has room for three samples a pixel only.
void ReadCmykRowsInto(jpeg::Decompressor& d, const TJPEGBitmap& bitmap) {
  j_decompress_ptr c = d.Info();
  const JDIMENSION band = std::max(1, c->rec_outbuf_height);
  std::vector<JSAMPLE> buffer(static_cast<std::size_t>(c->output_width) * 4 * band);
  std::vector<JSAMPROW> rows(band);
  for (JDIMENSION i = 0; i < band; ++i) rows[i] = &buffer[static_cast<std::size_t>(c->output_width) * 4 * i];
  const bool inverted = c->saw_Adobe_marker != FALSE;
  while (c->output_scanline < c->output_height) {
    const JDIMENSION first = c->output_scanline;
    const unsigned got = d.ReadScanlines(rows.data(), band);
    for (unsigned i = 0; i < got; ++i)
      CmykToBgr(rows[i], bitmap.Row(static_cast<int>(first + i)), c->output_width, inverted);
  }
}

// A fixed palette for four-component files at 8 bits: the 6 x 6 x 6
// colour cube and 20 greys between its steps, 236 colours.
std::vector<RGBQUAD> CubePalette() {
  std::vector<RGBQUAD> palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
  for (int i = 1; palette.size() < PaletteColours; ++i)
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

// Steps 6 to 8 of a decode; true when the bitmap got a palette.
bool ReadPixels(jpeg::Decompressor& d, TJPEGBitmap& bitmap, TJPEGPixelFormat pixelFormat) {
  j_decompress_ptr c = d.Info();
  d.StartDecompress();
  const int width = static_cast<int>(c->output_width), height = static_cast<int>(c->output_height);
  bool palette = false;
  if (c->quantize_colors) {
    bitmap.Create(width, height, 8, ColourMapPalette(c));
    palette = true;
    ReadRowsInto(d, bitmap);
  } else if (c->out_color_space == JCS_EXT_BGR) {
    bitmap.Create(width, height, 24, {});
    ReadRowsInto(d, bitmap);
  } else if (c->out_color_space == JCS_CMYK && pixelFormat == jf24Bit) {
    bitmap.Create(width, height, 24, {});
    ReadCmykRowsInto(d, bitmap);
  } else if (c->out_color_space == JCS_CMYK) {
    // libjpeg quantises only what it outputs, which would be the inks.
    TJPEGBitmap full;
    full.Create(width, height, 24, {});
    ReadCmykRowsInto(d, full);
    bitmap.Create(width, height, 8, CubePalette());
    MapColours(full, bitmap);
    palette = true;
  } else {
    // Two components, or more than four: no bitmap holds them.
    RaiseJPEGError(JERR_CONVERSION_NOTIMPL);
  }
  d.FinishDecompress();
  return palette;
}

}  // namespace

TJPEGImage::TJPEGImage() : pixelFormat_(ui::ScreenColorDepth() <= 8 ? jf8Bit : jf24Bit) {}

void TJPEGImage::LoadFromStream(ui::TStream& stream) {
  data_.LoadFromStream(stream);
  bitmap_.reset();
  scaledSizeValid_ = false;
  paletteModified_ = true;
  imageWidth_ = imageHeight_ = 0;
  grayscaleFile_ = multiScan_ = false;
  orientation_ = formats::kAsStored;
  if (data_.Size() == 0) return;  // an empty file fails when first decoded

  jpeg::Decompressor d(data_.Memory(), static_cast<std::size_t>(data_.Size()), nullptr);
  d.ReadHeader();
  j_decompress_ptr c = d.Info();
  imageWidth_ = static_cast<int>(c->image_width);
  imageHeight_ = static_cast<int>(c->image_height);
  grayscaleFile_ = c->jpeg_color_space == JCS_GRAYSCALE;
  boolean multiple = FALSE;
  d.Run([](j_decompress_ptr cinfo, void* out) { *static_cast<boolean*>(out) = jpeg_has_multiple_scans(cinfo); },
        &multiple);
  multiScan_ = multiple != FALSE;
  orientation_ = formats::JpegOrientation({data_.Memory(), static_cast<std::size_t>(data_.Size())});
}

int TJPEGImage::Width() const {
  if (bitmap_) return bitmap_->Width();
  return formats::SwapsAxes(ShownOrientation()) ? StoredHeight() : StoredWidth();
}

int TJPEGImage::Height() const {
  if (bitmap_) return bitmap_->Height();
  return formats::SwapsAxes(ShownOrientation()) ? StoredWidth() : StoredHeight();
}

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

void TJPEGImage::UpdateScaledSize() const {
  if (scaledSizeValid_) return;
  // A header that cannot be read is reported once; the size then stays 0.
  scaledSizeValid_ = true;
  scaledWidth_ = scaledHeight_ = 0;
  jpeg::Decompressor d(data_.Memory(), static_cast<std::size_t>(data_.Size()), nullptr);
  d.ReadHeader();
  SetParameters(d.Info(), {scale_, pixelFormat_, grayscale_, performance_, smoothing_});
  d.CalcOutputDimensions();
  scaledWidth_ = static_cast<int>(d.Info()->output_width);
  scaledHeight_ = static_cast<int>(d.Info()->output_height);
}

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
  if (!bitmap_) Decode();
}

void TJPEGImage::ReportRunning(void* self, std::uint8_t percent, bool redrawNow, const RECT& r) {
  static_cast<TJPEGImage*>(self)->Progress(TProgressStage::psRunning, percent, redrawNow, r, std::wstring());
}

void TJPEGImage::Decode() {
  // The bitmap stays even when the decode fails, so that the next paint
  // shows what there is instead of failing again.
  bitmap_ = std::make_unique<TJPEGBitmap>();
  jpeg::ProgressMonitor monitor{};
  monitor.report = &TJPEGImage::ReportRunning;
  monitor.graphic = this;
  jpeg::Decompressor d(data_.Memory(), static_cast<std::size_t>(data_.Size()), &monitor);
  d.ReadHeader();
  SetParameters(d.Info(), {scale_, pixelFormat_, grayscale_, performance_, smoothing_});

  const RECT none{0, 0, 0, 0};
  std::exception_ptr failure;
  try {
    Progress(TProgressStage::psStarting, 0, false, none, std::wstring());
    if (ReadPixels(d, *bitmap_, pixelFormat_)) paletteModified_ = true;
    // The turn is a step of its own, on the finished rows.
    if (auto turned = OrientBitmap(*bitmap_, ShownOrientation())) bitmap_ = std::move(turned);
  } catch (...) {
    failure = std::current_exception();
  }
  Progress(TProgressStage::psEnding, failure ? 0 : 100, paletteModified_, none, std::wstring());
  if (paletteModified_) Changed();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace view
