// Pictures the system's imaging component (WIC) decodes: PNG, GIF, TIFF
// (its first page, and the others when asked for) and the kinds of the
// system's other decoders. The file is decoded at load into a 32-bit DIB
// kept as long as the graphic; it is shown opaque, its transparent pixels
// composed over a background colour, and turned the way the orientation
// tag of the page on show says. A GIF of several frames keeps its file
// and its decoder, and composes each next frame when asked, on the
// logical screen of the file, for as many rounds as its loop count says.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/colour_profile.h"
#include "formats/exif_reader.h"
#include "view/graphic.h"
#include "view/jpeg_bitmap.h"

namespace view {

struct TWICFormat;

class TWICImage : public TGraphic {
 public:
  // The common base of the kinds below; no extension names it.
  static const TGraphicClass Class;
  static const TGraphicClass PNGClass, GIFClass, TIFFClass;

  explicit TWICImage(const TWICFormat& format);
  const wchar_t* ClassName() const override { return L"TWICImage"; }
  const TGraphicClass& GraphicClass() const override;

  // The size as shown: the stored one, turned a quarter where the
  // orientation says so; 0 by 0 before a load.
  int Width() const override;
  int Height() const override;
  // Decodes the whole file. EInvalidGraphic "... image is not valid" when
  // its structure is broken or WIC cannot decode it; EOutOfMemory when
  // memory runs out, or at once, before WIC sees the file, when its first
  // frame has more pixels than any picture may (as a bitmap or a JPEG).
  void LoadFromStream(ui::TStream& stream) override;
  // The picture as shown over Background(), stretched over r.
  void Draw(HDC dc, const RECT& r) override;

  // What transparent pixels are composed over on screen; white at first.
  COLORREF Background() const { return background_; }
  void SetBackground(COLORREF colour) override { background_ = colour; }

  // Whether the orientation tag is followed (on by default); a change
  // that alters the picture notifies a change.
  void SetAutoOrient(bool value) override;
  formats::Orientation FileOrientation() const { return orientation_; }
  const formats::ExifFacts* Exif() const override { return &exif_; }

  // Whether any decoded pixel is less than opaque.
  bool HasAlpha() const { return alpha_; }
  // The decoded pixels as stored: 32-bit BGRA, alpha not premultiplied.
  const TJPEGBitmap* DecodedBitmap() const { return decoded_.get(); }
  // The picture as shown over the colour, opaque; made when first asked
  // for and kept while the colour and the orientation stay. The caller
  // may hold it while the graphic makes another.
  std::shared_ptr<const TJPEGBitmap> ShownBitmap(COLORREF background);
  std::optional<BitmapOver> AsBitmapOver(COLORREF background) override;
  std::optional<BitmapOver> AsBitmapFor(COLORREF background, const std::vector<std::uint8_t>& device) override;
  // The shown bitmap is converted from the file's colour profile (WIC's
  // colour context, else our own reading of the file) to the display's.
  void ColourChanged() override;
  const std::vector<std::uint8_t>& ColourProfile() const { return profile_; }

  unsigned FrameDelayMs() const override;
  void NextFrame() override;
  // The frame on show, 0 for a still picture.
  int FrameIndex() const;
  int PageCount() const override;
  int PageIndex() const override;
  void ShowPage(int page) override;

 private:
  struct TAnimation;
  bool LoadAnimation(std::shared_ptr<ui::TMemoryStream> data);
  bool ComposeNext();
  formats::Orientation ShownOrientation() const {
    return formats::Compose(autoOrient_ ? orientation_ : formats::kAsStored, Turn());
  }
  // The shown bitmap is made again, turned as it now shows.
  void TurnChanged(formats::Orientation) override;
  // The decoded pixels through the transform (none: as they are), over
  // the colour and turned as shown.
  std::shared_ptr<const TJPEGBitmap> Prepared(const formats::ColourTransform* colour, COLORREF background) const;

  const TWICFormat* format_;
  std::shared_ptr<TAnimation> animation_;
  std::shared_ptr<ui::TMemoryStream> pagesFile_;
  int pageCount_ = 1, page_ = 0;
  std::shared_ptr<const TJPEGBitmap> decoded_;
  std::vector<std::uint8_t> profile_;
  formats::ColourLayout layout_ = formats::ColourLayout::Bgra32;
  bool alpha_ = false;
  formats::Orientation orientation_ = formats::kAsStored;
  formats::ExifFacts exif_;
  bool autoOrient_ = true;
  COLORREF background_ = RGB(255, 255, 255);

  std::shared_ptr<const TJPEGBitmap> shown_;
  COLORREF shownOver_ = 0;
  formats::Orientation shownAs_ = formats::kAsStored;
  unsigned shownColour_ = 0;
};

// Whether WIC could be started here (made on first use, on the GUI thread,
// which it initialises for COM once, until the program ends).
bool WICAvailable();

// Adds "png", "gif", "tif" and "tiff" to the format table, in that order,
// when WIC is available.
void RegisterWICFormats();

}  // namespace view
