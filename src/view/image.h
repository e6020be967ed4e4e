// The picture control: shows its picture at natural size from its top-left corner.
#pragma once

#include "control.h"

namespace view {

class TImage : public ui::TControl {
 public:
  const wchar_t* ClassName() const override { return L"TImage"; }
  bool AutoSize() const { return autoSize_; }
  bool SetProperty(const std::wstring& name, const ui::DescValue& value, ui::LoadContext& ctx) override;

 protected:
  void FillCreateParams(CreateParams& p) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool autoSize_ = false;
  bool stretch_ = false, proportional_ = false, center_ = false, transparent_ = false, incremental_ = false;
};

}  // namespace view
