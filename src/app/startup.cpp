#include "app/startup.h"

#include "app/app_messages.h"
#include "app/unit1.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "browser/kinds.h"
#include "view/jpeg_image.h"
#include "view/kinds.h"
#include "view/wic_image.h"

void CreateTavikForms(ui::TApplication& app) {
  view::RegisterViewKinds();
  browser::RegisterBrowserKinds();
  view::RegisterJPEGFormats();
  view::RegisterWICFormats();
  app.SetTitle(app::msg::Title);
  app.CreateForm(Form1);
  app.CreateForm(Form2);
  app.CreateForm(Form3);
}

int RunTavik(int showCommand, const std::wstring& startPath) {
  return ui::RunApplication(
      [&startPath](ui::TApplication& app) {
        CreateTavikForms(app);
        if (!startPath.empty()) Form1->OpenAtStart(startPath);
      },
      showCommand);
}
