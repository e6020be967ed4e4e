#include "picture.h"

namespace view {

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::LoadByExtension(const std::wstring& path) { (void)path; }

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace view
