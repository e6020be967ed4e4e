// The JPEG graphic: keeps the file in memory, reads its header at load and
// decodes it with libjpeg only when it is drawn, at four settings.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/jpeg_decoder.h"
#include "ui/exceptions.h"
#include "ui/streams.h"
#include "view/graphic.h"
#include "view/jpeg_bitmap.h"

namespace view {

// A libjpeg error: an invalid picture, for whoever handles those.
class EJPEG : public ui::EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
  const wchar_t* ClassName() const override { return L"EJPEG"; }
};


// A scale stands for libjpeg's reduction of both sides by 1, 2, 4 or 8,
// its value for the power of two; the functions below convert.
enum TJPEGScale : std::uint8_t { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum TJPEGPixelFormat : std::uint8_t { jf24Bit, jf8Bit };
enum TJPEGPerformance : std::uint8_t { jpBestQuality, jpBestSpeed };

// The power of two the scale reduces by, 0 to 3.
constexpr unsigned ReductionShiftOf(TJPEGScale s) { return s; }
// libjpeg's reduction at the scale: 1, 2, 4 or 8.
constexpr int ReductionOf(TJPEGScale s) { return 1 << ReductionShiftOf(s); }
// The scale of libjpeg's reduction 1, 2, 4 or 8.
constexpr TJPEGScale ScaleOfReduction(int d) {
  return d >= 8 ? jsEighth : d >= 4 ? jsQuarter : d >= 2 ? jsHalf : jsFullSize;
}

// What a decode depends on besides the file's bytes.
struct TJPEGDecodeSettings {
  TJPEGScale scale = jsFullSize;
  TJPEGPixelFormat pixelFormat = jf24Bit;
  bool grayscale = false;
  TJPEGPerformance performance = jpBestQuality;
  bool autoOrient = true;
};
bool operator==(const TJPEGDecodeSettings& a, const TJPEGDecodeSettings& b);
inline bool operator!=(const TJPEGDecodeSettings& a, const TJPEGDecodeSettings& b) { return !(a == b); }

struct TJPEGDecoded {
  std::unique_ptr<TJPEGBitmap> bitmap;
  bool palette = false;  // the bitmap has a colour table
  unsigned colourTarget = 0;  // the colours were converted for this ColourTarget()
};

// The decode a TJPEGImage makes, away from any graphic and safe on a thread
// of its own: rows, colours and turn alike. libjpeg's errors leave through
// raise; the progress receiver may throw to stop it.
// Its colours are converted for the display, or for device's profile
// (a printer's) when there is one.
TJPEGDecoded DecodeJPEG(const std::uint8_t* data, std::size_t size, const TJPEGDecodeSettings& settings,
                        formats::JpegRaiser raise, const formats::JpegProgress& progress = {},
                        const std::vector<std::uint8_t>* device = nullptr);

class TJPEGImage : public TGraphic {
 public:
  static const TGraphicClass Class;
  // 8-bit when the screen has 8 bits per pixel or fewer, else 24-bit.
  TJPEGImage();
  const wchar_t* ClassName() const override { return L"TJPEGImage"; }
  const TGraphicClass& GraphicClass() const override { return Class; }

  // The decoded bitmap's size; without one, the size at the current scale
  // (a reduced scale reads the header again, never decodes), as shown:
  // turned a quarter when the orientation says so.
  int Width() const override;
  int Height() const override;
  void LoadFromStream(ui::TStream& stream) override;
  // Keeps the block itself: no copy of the file.
  void LoadFromMemory(ui::TMemoryStream&& bytes) override;
  // Decodes first when there is no decoded bitmap.
  void Draw(HDC dc, const RECT& r) override;

  TJPEGScale Scale() const { return scale_; }
  TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
  bool Grayscale() const { return grayscale_; }
  TJPEGPerformance Performance() const { return performance_; }
  // A changed value discards the decoded bitmap and notifies a change;
  // the value in force costs nothing.
  void SetScale(TJPEGScale value);
  void SetPixelFormat(TJPEGPixelFormat value);
  void SetGrayscale(bool value);
  void SetPerformance(TJPEGPerformance value);

  bool PaletteModified() const { return paletteModified_; }
  void SetPaletteModified(bool on) { paletteModified_ = on; }

  // Whether the picture is shown the way its EXIF orientation says (on
  // by default). A change matters only to a file that is not as stored:
  // then it discards the decoded bitmap and notifies a change.
  void SetAutoOrient(bool value) override;
  formats::Orientation FileOrientation() const { return orientation_; }
  const formats::ExifFacts* Exif() const override { return &exif_; }
  // The tag's orientation where it is followed, then the turn by hand.
  formats::Orientation ShownOrientation() const {
    return formats::Compose(autoOrient_ ? orientation_ : formats::kAsStored, Turn());
  }
  // The file's bytes as loaded.
  const ui::TMemoryStream& FileData() const { return data_; }

  // Header facts of the loaded file.
  bool GrayscaleFile() const { return grayscaleFile_; }
  bool ProgressiveFile() const { return multiScan_; }
  // Decodes now if there is no decoded bitmap, or its colours were
  // converted for another display or switch setting.
  void DIBNeeded();
  void ColourChanged() override;
  void DecodeNow() override { DIBNeeded(); }
  // The bitmap decoded at the current settings, the one on screen.
  std::optional<BitmapOver> AsBitmapOver(COLORREF) override;
  // The bitmap on screen where the display's colours serve the device;
  // else decoded again at the same settings for the device's.
  std::optional<BitmapOver> AsBitmapFor(COLORREF background, const std::vector<std::uint8_t>& device) override;
  // The largest reduction that still covers what is shown.
  bool ChooseScaleFor(SIZE shown) override;
  // The result of the last decode, or nullptr before the next draw.
  const TJPEGBitmap* DecodedBitmap() const { return bitmap_.get(); }
  // The picture's size at full scale as it is shown (turned by its tag
  // when that is on), whatever the scale chosen; from the header alone.
  int FullWidth() const;
  int FullHeight() const;
  SIZE FullSize() const override { return {FullWidth(), FullHeight()}; }

  // The settings the next decode would use.
  TJPEGDecodeSettings DecodeSettings() const;
  // All of them in one call. Each goes through its own setter, so every
  // changed value is reported as a change of its own, in the order pixel
  // format, scale, grey, performance, orientation. TScaleToo::No leaves
  // the scale as it is: fitted or zoomed, the display picks it.
  enum class TScaleToo : std::uint8_t { Yes, No };
  void SetDecodeSettings(const TJPEGDecodeSettings& settings, TScaleToo scale = TScaleToo::Yes);
  // Whether the loaded file is exactly these bytes.
  bool HoldsData(const std::uint8_t* data, std::size_t size) const;
  // Takes a bitmap that DecodeJPEG made from these bytes at DecodeSettings(),
  // as if it had been decoded now, with the notifications of a decode too
  // short to report progress. Ignored when a decoded bitmap is there, or
  // when its colours were converted for another target than today's.
  void AdoptDecoded(TJPEGDecoded decoded);
  // Gives up the file's bytes and the bitmap of a decode that ran to its
  // end at DecodeSettings(), for the picture to be shown again without a
  // read or a decode; false, leaving everything, when there is no such
  // bitmap. The graphic is then fit only to be released.
  bool ReleaseDecoded(ui::TMemoryStream& bytes, TJPEGDecoded& decoded);

 private:
  // Reads the header of the file now in data_, forgetting the last one.
  void Loaded();
  void SettingChanged(bool touchesPalette);
  void Decode();
  // A decoded bitmap is turned on from how it shows; without one the next
  // draw decodes.
  void TurnChanged(formats::Orientation old) override;
  formats::JpegParameters Parameters() const;
  void UpdateScaledSize() const;
  // The size as decoded, before any turn.
  int StoredWidth() const;
  int StoredHeight() const;
  static void ReportRunning(void* self, std::uint8_t percent, bool redrawNow, const formats::JpegRect& r);


  ui::TMemoryStream data_;
  int imageWidth_ = 0, imageHeight_ = 0;
  bool grayscaleFile_ = false;
  bool multiScan_ = false;
  std::unique_ptr<TJPEGBitmap> bitmap_;
  bool decodedWhole_ = false;  // the bitmap's decode ran to its end
  unsigned colourTarget_ = 0;

  TJPEGScale scale_ = jsFullSize;
  TJPEGPixelFormat pixelFormat_ = jf24Bit;
  bool grayscale_ = false;
  TJPEGPerformance performance_ = jpBestQuality;
  bool paletteModified_ = false;
  formats::Orientation orientation_ = formats::kAsStored;
  formats::ExifFacts exif_;
  bool autoOrient_ = true;

  mutable bool scaledSizeValid_ = false;
  mutable int scaledWidth_ = 0, scaledHeight_ = 0;
};

// Adds "jpeg" and "jpg" to the format table, in that order.
void RegisterJPEGFormats();

}  // namespace view
