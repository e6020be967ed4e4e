// The picture control: shows its picture at natural size from its top-left corner.
#pragma once

#include <memory>

#include "control.h"
#include "picture.h"

namespace view {

class TImage : public ui::TControl {
 public:
  const wchar_t* ClassName() const override { return L"TImage"; }
  TImage();
  TPicture* Picture() const { return picture_.get(); }
  bool AutoSize() const { return autoSize_; }
  // Repaints without erasing first: a graphic that is not transparent
  // covers the whole control.
  bool Opaque() const { return opaque_; }
  // The graphic's progress reports, forwarded by the picture.
  TProgressEvent OnProgress;
  bool SetProperty(const std::wstring& name, const ui::DescValue& value, ui::LoadContext& ctx) override;

 protected:
  void FillCreateParams(CreateParams& p) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void PictureChanged();
  void Paint(HDC dc, const RECT& dirty);
  // The graphic's own rectangle: at the top-left corner, at its own size.
  RECT DestRect() const;

  std::unique_ptr<TPicture> picture_;
  bool opaque_ = false;
  bool painting_ = false;
  bool autoSize_ = false;
  bool stretch_ = false, proportional_ = false, center_ = false, transparent_ = false, incremental_ = false;
};

}  // namespace view
