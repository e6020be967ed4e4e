#include "graphic.h"

#include "streams.h"

namespace view {

const TGraphicClass TGraphic::Kind{L"TGraphic", nullptr, nullptr};

void TGraphic::LoadFromFile(const std::wstring& path) {
  ui::TFileStream stream(path);
  LoadFromStream(stream);
}

}  // namespace view
