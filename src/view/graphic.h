// A loaded picture of one registered format, and the kinds of graphics.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/exif_reader.h"
#include "formats/orientation.h"
#include "ui/component.h"

namespace ui {
class TStream;
class TMemoryStream;
}

namespace view {

class TGraphic;

// A graphic kind: a class derived from TGraphic, with its factory. Kinds
// form a tree so that a request for one kind matches every kind below it.
struct TGraphicClass {
  const wchar_t* name;
  const TGraphicClass* base;                 // nullptr only for TGraphic itself
  std::unique_ptr<TGraphic> (*create)();     // nullptr for TGraphic itself
  // Kinds made while the program runs share one factory that is told
  // which kind to make; used where create is nullptr.
  std::unique_ptr<TGraphic> (*createKind)(const TGraphicClass& kind) = nullptr;
  bool CanCreate() const { return create || createKind; }
  std::unique_ptr<TGraphic> Create() const { return create ? create() : createKind(*this); }
  bool InheritsFrom(const TGraphicClass* kind) const {
    for (const TGraphicClass* k = this; k; k = k->base)
      if (k == kind) return true;
    return false;
  }
};

enum class TProgressStage { psStarting, psRunning, psEnding };

// Sender, Stage, PercentDone, RedrawNow, R, Msg.
using TProgressEvent = std::function<void(ui::TObject* sender, TProgressStage stage, std::uint8_t percentDone,
                                          bool redrawNow, const RECT& r, const std::wstring& msg)>;

class TGraphic : public ui::TObject {
 public:
  static const TGraphicClass Class;
  virtual const TGraphicClass& GraphicClass() const = 0;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool on) { transparent_ = on; }

  // Reads the whole file (opened for reading, writers denied) and closes it.
  void LoadFromFile(const std::wstring& path);
  virtual void LoadFromStream(ui::TStream& stream) = 0;
  // Loads the whole of bytes, a file's contents already in memory; a kind
  // that keeps its file may take the block itself.
  virtual void LoadFromMemory(ui::TMemoryStream&& bytes);

  // Draws into r of dc: bitmaps and JPEG pictures stretched over r,
  // metafiles played into r less its right and bottom pixel, icons at
  // their own size at r's top-left corner.
  virtual void Draw(HDC dc, const RECT& r) = 0;

  // What a kind does beyond drawing itself, so that showing and printing
  // need not know the kinds. The defaults suit a picture that is whole once
  // loaded, opaque, and never turned.

  // The size at full scale as shown, whichever reduced scale is decoded.
  virtual SIZE FullSize() const { return {Width(), Height()}; }
  // Decodes now what would otherwise be decoded when first drawn.
  virtual void DecodeNow() {}
  // Whether the kind draws transparent areas of its own (icons,
  // metafiles); the others are drawn opaque.
  virtual bool KeepsTransparency() const { return false; }
  // The colour transparent pixels show, for kinds that compose them.
  virtual void SetBackground(COLORREF) {}
  // Whether the orientation tag is followed, for kinds that read one.
  virtual void SetAutoOrient(bool) {}
  // What the camera recorded, read with the orientation at load, for
  // kinds that carry it; nullptr for the others.
  virtual const formats::ExifFacts* Exif() const { return nullptr; }
  // A turn or mirror by hand, on top of whatever the orientation tag did:
  // every kind shows it, its sizes those of the picture turned.
  formats::Orientation Turn() const { return turn_; }
  void SetTurn(formats::Orientation turn);
  // The colour switch or the display's profile changed: kinds that convert
  // their colours drop what they converted and notify a change.
  virtual void ColourChanged() {}
  // Shown at `shown` pixels, a kind may decode at a reduced scale that
  // still covers them; true when that changed its scale.
  virtual bool ChooseScaleFor(SIZE) { return false; }

  // The picture as one bitmap over the colour, for devices that take
  // bitmaps only; the holder keeps the handle valid. Empty for kinds that
  // only draw themselves; a null handle when there is nothing to show.
  struct BitmapOver {
    HBITMAP handle = nullptr;
    std::shared_ptr<const void> holder;
    bool atOwnSize = false;  // put at the top-left, not stretched
  };
  virtual std::optional<BitmapOver> AsBitmapOver(COLORREF) { return std::nullopt; }
  // The same for another device than the display (a printer) whose colour
  // profile is device (empty: sRGB): kinds that convert their colours
  // convert them for it.
  virtual std::optional<BitmapOver> AsBitmapFor(COLORREF background, const std::vector<std::uint8_t>& /*device*/) {
    return AsBitmapOver(background);
  }

  // An animation: how long the frame on show stays (0 for a still picture,
  // or one that stopped), and the next frame put on show, composed over
  // what the frames before it left, with a change reported.
  virtual unsigned FrameDelayMs() const { return 0; }
  virtual void NextFrame() {}
  // Pages (a TIFF's; an animation's frames): how many, which one is on
  // show (from 0), and another put on show, with a change reported.
  virtual int PageCount() const { return 1; }
  virtual int PageIndex() const { return 0; }
  virtual void ShowPage(int) {}

  // Set by the picture that holds the graphic.
  std::function<void(TGraphic*)> OnChange;
  TProgressEvent OnProgress;

 protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  void Progress(TProgressStage stage, std::uint8_t percent, bool redrawNow, const RECT& r, const std::wstring& msg) {
    if (OnProgress) OnProgress(this, stage, percent, redrawNow, r, msg);
  }
  // Kinds that turn their own pixels redo them; the others only report.
  virtual void TurnChanged(formats::Orientation) { Changed(); }
  // For kinds that do not turn their own pixels: draws through drawStored,
  // which draws the picture as stored into a rectangle, the part of r the
  // DC shows, turned; pixels left transparent show over the colour.
  using StoredDraw = std::function<void(HDC dc, const RECT& r)>;
  void DrawTurned(HDC dc, const RECT& r, COLORREF over, const StoredDraw& drawStored) const;
  // The picture's own size, swapped by the turn.
  int TurnedWidth(int width, int height) const { return formats::SwapsAxes(turn_) ? height : width; }
  int TurnedHeight(int width, int height) const { return formats::SwapsAxes(turn_) ? width : height; }

 private:
  bool transparent_ = false;
  formats::Orientation turn_ = formats::kAsStored;
};

}  // namespace view
