#include "view/graphic.h"

#include "ui/streams.h"

namespace view {

const TGraphicClass TGraphic::Class{L"TGraphic", nullptr, nullptr};

void TGraphic::LoadFromFile(const std::wstring& path) {
  ui::TFileStream stream(path);
  LoadFromStream(stream);
}

void TGraphic::LoadFromMemory(ui::TMemoryStream&& bytes) {
  bytes.SetPosition(0);
  LoadFromStream(bytes);
}

}  // namespace view
