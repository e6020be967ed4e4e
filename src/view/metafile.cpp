#include "view/metafile.h"

#include <cstdint>
#include <vector>

#include "formats/metafile_reader.h"
#include "ui/exceptions.h"
#include "ui/messages.h"
#include "ui/streams.h"
#include "view/view_messages.h"

namespace view {

namespace {

std::unique_ptr<TGraphic> CreateMetafile() { return std::make_unique<TMetafile>(); }

int ScreenPixelsPerInch() {
  ui::WindowDC screen(nullptr);
  return GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

// The placeable body recorded into an enhanced metafile: its box as the
// window, shown over the box's size in 0.01 mm on the screen. Done here
// rather than by SetWinMetaFileBits, which under Wine keeps a metafile handle
// for every body that carries an enhanced metafile of its own. The player
// gets an object table big enough for every object the body creates, as one
// too small never frees the objects that do not fit.
ui::UniqueEnhMetaFile FromWindowsMetafile(formats::ByteView body, const formats::MetafileInfo& info) {
  std::vector<std::uint8_t> widened;
  if (info.objectSlots != body.U16(10)) {
    widened.assign(body.data, body.data + body.size);
    widened[10] = static_cast<std::uint8_t>(info.objectSlots);
    widened[11] = static_cast<std::uint8_t>(info.objectSlots >> 8);
    body = {widened.data(), widened.size()};
  }
  const ui::UniqueMetaFile windows(SetMetaFileBitsEx(static_cast<UINT>(body.size), body.data));
  if (!windows) return {};

  ui::WindowDC screen(nullptr);
  const int boxWidth = info.box.right - info.box.left;
  const int boxHeight = info.box.bottom - info.box.top;
  const RECT frame{0, 0, MulDiv(boxWidth, 2540, info.unitsPerInch), MulDiv(boxHeight, 2540, info.unitsPerInch)};
  const bool sized = frame.right > 0 && frame.bottom > 0;
  ui::UniqueEnhMetaFileDc recorder(CreateEnhMetaFileW(screen.Get(), nullptr, sized ? &frame : nullptr, nullptr));
  if (!recorder) return {};
  const HDC dc = recorder.Get();
  if (sized) {
    const HDC reference = screen.Get();
    const int pixelsX = MulDiv(frame.right, GetDeviceCaps(reference, HORZRES), GetDeviceCaps(reference, HORZSIZE) * 100);
    const int pixelsY = MulDiv(frame.bottom, GetDeviceCaps(reference, VERTRES), GetDeviceCaps(reference, VERTSIZE) * 100);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, info.box.left, info.box.top, nullptr);
    SetWindowExtEx(dc, boxWidth, boxHeight, nullptr);
    SetViewportExtEx(dc, pixelsX, pixelsY, nullptr);
  }
  // As in the system's conversion, whatever plays is kept.
  PlayMetaFile(dc, windows.Get());
  return ui::UniqueEnhMetaFile(CloseEnhMetaFile(recorder.Release()));
}

}  // namespace

const TGraphicClass TMetafile::Class{L"TMetafile", &TGraphic::Class, &CreateMetafile};

TMetafile::TMetafile() { SetTransparent(true); }

void TMetafile::LoadFromStream(ui::TStream& stream) {
  const ui::TBytes file = stream.ReadRest();
  const formats::ByteView bytes{file.data, file.size};
  const formats::MetafileInfo info = formats::ReadMetafile(bytes, ScreenPixelsPerInch());
  if (info.status == formats::Status::ReadError) throw ui::EReadError(ui::msg::StreamRead);
  if (info.status != formats::Status::Ok) throw ui::EInvalidGraphic(msg::InvalidMetafile);
  const formats::ByteView bits = bytes.Slice(info.bits);
  const bool enhanced = info.kind == formats::MetafileKind::Enhanced;
  ui::UniqueEnhMetaFile handle = enhanced ? ui::UniqueEnhMetaFile(SetEnhMetaFileBits(static_cast<UINT>(bits.size), bits.data))
                                           : FromWindowsMetafile(bits, info);
  if (!handle) throw ui::EInvalidGraphic(msg::InvalidMetafile);
  metafile_ = std::move(handle);
  width_ = info.width;
  height_ = info.height;
  enhanced_ = enhanced;
  Changed();
}

void TMetafile::Draw(HDC dc, const RECT& r) {
  if (!metafile_) return;
  const auto play = [this](HDC to, const RECT& at) {
    const RECT inside{at.left, at.top, at.right - 1, at.bottom - 1};
    PlayEnhMetaFile(to, metafile_.Get(), &inside);
  };
  if (Turn() == formats::kAsStored) play(dc, r);
  else DrawTurned(dc, r, background_, play);
}

}  // namespace view
