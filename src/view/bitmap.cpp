/*
 * Turns a bitmap file in memory into a DIB section and paints it, stretched or turned where asked.
 * Both loaders end in LoadFromBytes, which builds the new section in locals and moves it into the
 * members at the end, so a load that throws leaves the old picture whole. The section owns the
 * pixels that bits_ points to, and info_ describes their layout, so bitmap_, info_ and bits_ must
 * change together. DrawStored paints the pixels as stored, and Draw and AsBitmapOver add the turn.
 */
#include "view/bitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/bmp_reader.h"
#include "ui/exceptions.h"
#include "ui/graphics.h"
#include "ui/messages.h"
#include "ui/streams.h"
#include "view/view_messages.h"

namespace view {

namespace {

std::unique_ptr<TGraphic> CreateBitmap() { return std::make_unique<TBitmap>(); }

// The section's BITMAPINFO: the header as GDI wants it, the bit-field
// masks, then the colour table widened to RGBQUADs.
std::vector<std::uint8_t> SectionInfo(const formats::BmpInfo& info, formats::ByteView file) {
  const bool bitFields = info.compression == formats::kBmpBitFields;
  // The vector starts zeroed, which leaves the unset header fields and each RGBQUAD's reserved
  // byte 0. 256 colours without masks take 40 + 1024 = 1064 bytes.
  std::vector<std::uint8_t> bytes(sizeof(BITMAPINFOHEADER) + (bitFields ? 12 : 0) +
                                  std::size_t{info.paletteCount} * sizeof(RGBQUAD));
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = info.width;
  h->biHeight = info.height;
  h->biPlanes = 1;
  h->biBitCount = info.bitCount;
  h->biCompression = bitFields ? BI_BITFIELDS : BI_RGB;
  h->biClrUsed = info.paletteCount;
  std::uint8_t* next = bytes.data() + sizeof(BITMAPINFOHEADER);
  if (bitFields) {
    const std::uint32_t masks[3] = {info.redMask, info.greenMask, info.blueMask};
    std::memcpy(next, masks, sizeof(masks));
    next += sizeof(masks);
  }
  const formats::ByteView table = file.Slice(info.colourTable);
  for (std::uint32_t i = 0; i < info.paletteCount; ++i, next += sizeof(RGBQUAD)) {
    // File entries may be narrower than an RGBQUAD: with 3-byte entries, entry 2 is read at byte 6
    // and written at byte 8.
    const std::size_t at = std::size_t{i} * info.colourEntrySize;
    next[0] = table.U8(at);
    next[1] = table.U8(at + 1);
    next[2] = table.U8(at + 2);
  }
  return bytes;
}

// Must come straight after the failed call, before anything else can change the last error. Code 0
// means the system gave no reason, and the picture is then reported as invalid.
[[noreturn]] void RaiseCannotCreate() {
  const DWORD code = GetLastError();
  if (code != 0) ui::RaiseOSError(code);
  throw ui::EInvalidGraphic(msg::InvalidBitmap);
}

}  // namespace

const TGraphicClass TBitmap::Class{L"TBitmap", &TGraphic::Class, &CreateBitmap};

void TBitmap::LoadFromStream(ui::TStream& stream) {
  const ui::TBytes file = stream.ReadRest();
  LoadFromBytes(file.data, file.size);
}

void TBitmap::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  const formats::ByteView file{data, size};
  const formats::BmpInfo info = formats::ReadBmp(file);
  if (info.status == formats::Status::ReadError) throw ui::EReadError(ui::msg::StreamRead);
  if (info.status != formats::Status::Ok) throw ui::EInvalidGraphic(msg::InvalidBitmap);
  if (info.empty) {
    bitmap_.Reset();
    info_.clear();
    bits_ = nullptr;
    width_ = height_ = 0;
    Changed();
    return;
  }

  std::vector<std::uint8_t> sectionInfo = SectionInfo(info, file);
  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(sectionInfo.data());
  void* bits = nullptr;
  // A failing CreateDIBSection need not set an error, and a stale code would otherwise be reported
  // as its own.
  SetLastError(0);
  ui::UniqueBitmap section(CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!section || !bits) RaiseCannotCreate();

  const formats::ByteView pixels = file.Slice(info.pixels);
  const bool rle = info.compression == formats::kBmpRle8 || info.compression == formats::kBmpRle4;
  if (rle) {
    // GDI expands the runs into the section; runs that stop early leave black.
    std::memset(bits, 0, static_cast<std::size_t>(info.imageBytes));
    // A section cannot be made in a run-length format, so it is plain BI_RGB, and this copy of the
    // header describes the compressed source instead.
    std::vector<std::uint8_t> rleInfo = sectionInfo;
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(rleInfo.data());
    h->biCompression = info.compression;
    h->biSizeImage = static_cast<DWORD>(pixels.size);
    ui::WindowDC screen(nullptr);
    if (pixels.size != 0)
      SetDIBits(screen.Get(), section.Get(), 0, static_cast<UINT>(info.height), pixels.data,
                reinterpret_cast<const BITMAPINFO*>(rleInfo.data()), DIB_RGB_COLORS);
  } else {
    // A file cut short inside its rows keeps what it has; the rest is black.
    const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(pixels.size, info.imageBytes));
    // With 1000 bytes of rows expected and 640 present, 640 are copied and the last 360 cleared.
    if (have) std::memcpy(bits, pixels.data, have);
    std::memset(static_cast<std::uint8_t*>(bits) + have, 0, static_cast<std::size_t>(info.imageBytes) - have);
  }

  bitmap_ = std::move(section);
  info_ = std::move(sectionInfo);
  bits_ = bits;
  width_ = info.width;
  // A negative height means the rows run from the top down. info_ keeps the sign for GDI, while
  // height_ is the plain size.
  height_ = info.height < 0 ? -info.height : info.height;
  Changed();
}

void TBitmap::Draw(HDC dc, const RECT& r) {
  if (!bitmap_) return;
  if (Turn() == formats::kAsStored) DrawStored(dc, r);
  else DrawTurned(dc, r, 0, [this](HDC to, const RECT& at) { DrawStored(to, at); });
}

std::optional<TGraphic::BitmapOver> TBitmap::AsBitmapOver(COLORREF) {
  // The section stays owned by this bitmap, so no owner goes with the handle, which is null for an
  // empty bitmap.
  if (Turn() == formats::kAsStored || !bitmap_) return BitmapOver{Handle(), nullptr, false};
  const int w = Width(), h = Height();
  void* bits = nullptr;
  auto turned = std::make_shared<ui::UniqueBitmap>(ui::CreateTopDownDib(nullptr, w, h, 32, &bits));
  ui::UniqueDC memory(CreateCompatibleDC(nullptr));
  if (!*turned || !memory) ui::RaiseLastOSError();
  {
    // The scope ends before the handle is given out, because a bitmap can be selected into just
    // one DC at a time.
    ui::SelectObjectScope select(memory.Get(), turned->Get());
    Draw(memory.Get(), RECT{0, 0, w, h});
  }
  // GDI may still hold drawing back in its batch, and the section's memory is complete only after
  // this.
  GdiFlush();
  // Read before the move below empties the pointer.
  HBITMAP handle = turned->Get();
  return BitmapOver{handle, std::move(turned), false};
}

void TBitmap::DrawStored(HDC dc, const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w == width_ && h == height_) {
    RECT clip;
    // Without a clip box the whole rectangle is copied.
    if (GetClipBox(dc, &clip) == ERROR) clip = r;
    RECT part;
    if (!IntersectRect(&part, &clip, &r)) return;
    ui::UniqueDC memory(CreateCompatibleDC(dc));
    if (!memory) ui::RaiseLastOSError();
    ui::SelectObjectScope select(memory.Get(), bitmap_.Get());
    // The source starts as far in as the visible part does: r at x 10 and a clip from x 50 copy
    // from column 40.
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, memory.Get(), part.left - r.left,
           part.top - r.top, SRCCOPY);
    return;
  }
  // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining their bits,
  // which would spoil colours. The caller's mode is put back after.
  const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, r.left, r.top, w, h, 0, 0, width_, height_, bits_, reinterpret_cast<const BITMAPINFO*>(info_.data()),
                DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, oldMode);
}

}  // namespace view
