#include "metafile.h"

#include "exceptions.h"
#include "formats/metafile_reader.h"
#include "messages.h"
#include "streams.h"
#include "view_messages.h"

namespace view {

namespace {

std::unique_ptr<TGraphic> CreateMetafile() { return std::make_unique<TMetafile>(); }

int ScreenPixelsPerInch() {
  ui::WindowDC screen(nullptr);
  return GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

// The placeable body as an enhanced metafile, its size given in 0.01 mm.
HENHMETAFILE FromWindowsMetafile(formats::ByteView body, const formats::MetafileInfo& info) {
  const int unitsPerInch = info.unitsPerInch ? info.unitsPerInch : 96;
  METAFILEPICT picture{};
  picture.mm = MM_ANISOTROPIC;
  picture.xExt = MulDiv(info.box.right - info.box.left, 2540, unitsPerInch);
  picture.yExt = MulDiv(info.box.bottom - info.box.top, 2540, unitsPerInch);
  return SetWinMetaFileBits(static_cast<UINT>(body.size), body.data, nullptr, &picture);
}

}  // namespace

const TGraphicClass TMetafile::Kind{L"TMetafile", &TGraphic::Kind, &CreateMetafile};

TMetafile::TMetafile() { SetTransparent(true); }

void TMetafile::LoadFromStream(ui::TStream& stream) {
  const ui::TBytes file = stream.ReadRest();
  const formats::ByteView bytes{file.data, file.size};
  const formats::MetafileInfo info = formats::ReadMetafile(bytes, ScreenPixelsPerInch());
  if (info.status == formats::Status::ReadError) throw ui::EReadError(ui::msg::StreamRead);
  if (info.status != formats::Status::Ok) throw ui::EInvalidGraphic(msg::InvalidMetafile);
  const formats::ByteView bits = bytes.Slice(info.bits);
  const bool enhanced = info.kind == formats::MetafileKind::Enhanced;
  ui::UniqueEnhMetaFile handle(enhanced ? SetEnhMetaFileBits(static_cast<UINT>(bits.size), bits.data)
                                        : FromWindowsMetafile(bits, info));
  if (!handle) throw ui::EInvalidGraphic(msg::InvalidMetafile);
  metafile_ = std::move(handle);
  width_ = info.width;
  height_ = info.height;
  enhanced_ = enhanced;
  Changed();
}

void TMetafile::Draw(HDC dc, const RECT& r) {
  if (!metafile_) return;
  const RECT inside{r.left, r.top, r.right - 1, r.bottom - 1};
  PlayEnhMetaFile(dc, metafile_.Get(), &inside);
}

}  // namespace view
