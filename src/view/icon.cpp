/*
 * Loads an icon file, checks only its header at once, and makes the system icon when Handle is
 * first called. Until then the file's bytes stay in data_, from which Handle picks the image that
 * suits the system's icon size and the screen's colour depth. Drawing and the bitmap form both go
 * through Handle, so they share the cached icon and its failure state.
 */
#include "view/icon.h"

#include "formats/ico_reader.h"
#include "ui/exceptions.h"
#include "ui/graphics.h"
#include "ui/messages.h"
#include "ui/system_facts.h"
#include "view/view_messages.h"

namespace view {

namespace {

std::unique_ptr<TGraphic> CreateIcon() { return std::make_unique<TIcon>(); }

// The version of the resource format CreateIconFromResourceEx is told.
constexpr DWORD kIconFormatVersion = 0x00030000;

}  // namespace

const TGraphicClass TIcon::Class{L"TIcon", &TGraphic::Class, &CreateIcon};

TIcon::TIcon() { SetTransparent(true); }

int TIcon::Width() const { return GetSystemMetrics(SM_CXICON); }
int TIcon::Height() const { return GetSystemMetrics(SM_CYICON); }

void TIcon::LoadFromStream(ui::TStream& stream) {
  // The cached icon and the failure mark belong to the previous bytes; left in place, they would
  // keep Handle from reading the new ones.
  icon_.Reset();
  failed_ = false;
  data_.LoadFromStream(stream);
  const formats::IconHeader header =
      formats::ReadIconHeader({data_.Memory(), data_.Size()});
  if (header.status == formats::Status::ReadError) throw ui::EReadError(ui::msg::StreamRead);
  if (header.status != formats::Status::Ok) throw ui::EInvalidGraphic(msg::InvalidIcon);
  Changed();
}

// Returns the cached icon, or null once an attempt has failed. With a damaged image the first Draw
// throws, and later ones draw nothing until another load clears failed_.
HICON TIcon::Handle() {
  if (icon_ || failed_) return icon_.Get();
  // A failure is reported once; repainting must not raise it again and again.
  failed_ = true;
  const formats::IconDirectory directory =
      formats::ReadIconDirectory({data_.Memory(), data_.Size()});
  if (directory.status == formats::Status::ReadError) throw ui::EReadError(ui::msg::StreamRead);
  if (directory.status != formats::Status::Ok) throw ui::EInvalidGraphic(msg::InvalidIcon);
  const int w = Width(), h = Height();
  const int index = formats::ChooseIconEntry(directory, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                             static_cast<std::uint32_t>(ui::ScreenColorDepth()));
  if (index < 0) throw ui::EInvalidGraphic(msg::InvalidIcon);
  const formats::IconEntry entry = formats::ReadIconEntry(directory, static_cast<std::size_t>(index));
  // The system reads the image in place; it takes a mutable pointer but does not write.
  auto* image = const_cast<BYTE*>(data_.Memory() + entry.image.offset);
  // The icon is made at w by h, whatever size the chosen image has. LR_SHARED is not asked for, so
  // the handle is ours to destroy and icon_ keeps it.
  icon_.Reset(CreateIconFromResourceEx(image, static_cast<DWORD>(entry.image.size), TRUE, kIconFormatVersion, w, h,
                                       LR_DEFAULTCOLOR));
  if (!icon_) throw ui::EInvalidGraphic(msg::InvalidIcon);
  failed_ = false;
  return icon_.Get();
}

void TIcon::Draw(HDC dc, const RECT& r) { DrawOver(dc, r, background_); }

void TIcon::DrawOver(HDC dc, const RECT& r, COLORREF background) {
  HICON icon = Handle();
  if (!icon) return;
  if (Turn() == formats::kAsStored) {
    // Zero sizes without DI_DEFAULTSIZE draw the icon at its actual size, so only the top-left
    // corner of r matters.
    DrawIconEx(dc, r.left, r.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  const RECT own{r.left, r.top, r.left + Width(), r.top + Height()};
  // The rectangle passed in may start at negative coordinates when only part of the icon shows, so
  // the icon is placed by its corner.
  DrawTurned(dc, own, background, [icon](HDC to, const RECT& at) {
    DrawIconEx(to, at.left, at.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
  });
}

std::optional<TGraphic::BitmapOver> TIcon::AsBitmapOver(COLORREF background) {
  HICON handle = Handle();
  if (!handle) return BitmapOver{};
  const int w = Width(), h = Height();
  void* bits = nullptr;
  auto canvas = std::make_shared<ui::UniqueBitmap>(ui::CreateTopDownDib(nullptr, w, h, 24, &bits));
  ui::UniqueDC memory(CreateCompatibleDC(nullptr));
  ui::UniqueBrush fill(CreateSolidBrush(background));
  if (!*canvas || !memory || !fill) ui::RaiseLastOSError();
  {
    // The scope ends before the bitmap is handed out, because a bitmap can be selected into only
    // one device context at a time.
    ui::SelectObjectScope select(memory.Get(), canvas->Get());
    const RECT all{0, 0, w, h};
    FillRect(memory.Get(), &all, fill.Get());
    DrawOver(memory.Get(), all, background);
  }
  GdiFlush();
  // The handle is read before canvas is moved into the holder, which then keeps the bitmap alive
  // for as long as the caller holds the result.
  HBITMAP result = canvas->Get();
  return BitmapOver{result, std::move(canvas), true};
}

}  // namespace view
