#include "image.h"

#include "handles.h"

namespace view {

TImage::TImage() : picture_(std::make_unique<TPicture>()) {}

bool TImage::SetProperty(const std::wstring& name, const ui::DescValue& value, ui::LoadContext& ctx) {
  if (name == L"AutoSize") autoSize_ = ui::DescBool(value);
  else if (name == L"Stretch") stretch_ = ui::DescBool(value);
  else if (name == L"Proportional") proportional_ = ui::DescBool(value);
  else if (name == L"Center") center_ = ui::DescBool(value);
  else if (name == L"Transparent") transparent_ = ui::DescBool(value);
  else if (name == L"IncrementalDisplay") incremental_ = ui::DescBool(value);
  else return TControl::SetProperty(name, value, ctx);
  return true;
}

void TImage::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"TavikImage";
  p.ownClass = true;
}

LRESULT TImage::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      // Without a picture the control shows its parent's background.
      ui::PaintScope paint(Handle());
      FillBackground(paint.Dc(), paint.Rect());
      return 0;
    }
    default:
      return TControl::WndProc(msg, wp, lp);
  }
}

}  // namespace view
