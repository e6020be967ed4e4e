// The system's Print and Printer setup dialogs as components of a form.
#pragma once

#include "component.h"

namespace ui {

class TPrintDialog : public TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TPrintDialog"; }
};

class TPrinterSetupDialog : public TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TPrinterSetupDialog"; }
};

}  // namespace ui
