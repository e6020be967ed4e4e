// A program whose only window has no description: start-up must fail
// with the "Application Error" box and exit code 1.
#include <windows.h>

#include "ui/application.h"

namespace {
class TMissingForm : public ui::TForm {
 public:
  const wchar_t* ClassName() const override { return L"TMissingForm"; }
};
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  return ui::RunApplication(
      [](ui::TApplication& app) {
        app.SetTitle(L"Tavik");
        TMissingForm* form = nullptr;
        app.CreateForm(form);
      },
      showCommand);
}
