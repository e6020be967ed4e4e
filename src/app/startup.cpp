#include "app/startup.h"

#include <windows.h>

#include "app/app_messages.h"
#include "app/unit1.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "browser/kinds.h"
#include "ui/paths.h"
#include "view/format_table.h"
#include "view/jpeg_image.h"
#include "view/kinds.h"
#include "view/wic_image.h"

namespace {

void RegisterKinds() {
  view::RegisterViewKinds();
  browser::RegisterBrowserKinds();
  view::RegisterJPEGFormats();
}

void CreateForms(ui::TApplication& app) {
  view::RegisterWICFormats();
  app.SetTitle(app::msg::Title);
  app.CreateForm(Form1);
  app.CreateForm(Form2);
  app.CreateForm(Form3);
  app.CreateForm(RenameDialog);
}

}  // namespace

void CreateTavikForms(ui::TApplication& app) {
  RegisterKinds();
  CreateForms(app);
}

std::unique_ptr<view::TReadAhead> ReadStartPicture(const std::wstring& path) {
  // The path the window will open: made absolute from the same current
  // folder. A device is never opened, not even by the thread.
  if (path.empty() || ui::NamesADevice(path)) return nullptr;
  const std::wstring full = ui::FullPath(path);
  if (ui::NamesADevice(full) || view::FindClassByExtension(ui::PathExtension(full)) != &view::TJPEGImage::Class)
    return nullptr;
  try {
    auto ahead = std::make_unique<view::TReadAhead>();
    // The boxes and the View menu as the window starts with them.
    ahead->Start(full, view::TReadAheadRule{});
    return ahead;
  } catch (const std::exception&) {
    // No thread to be had: the window decodes it, as any picture.
    return nullptr;
  }
}

int RunTavik(int showCommand, const std::wstring& startPath) {
  return ui::RunApplication(
      [&startPath](ui::TApplication& app) {
        RegisterKinds();
        std::unique_ptr<view::TReadAhead> ahead = ReadStartPicture(startPath);
        CreateForms(app);
        if (startPath.empty()) return;
        Form1->ReadAheadAtStart(std::move(ahead));
        Form1->OpenAtStart(startPath);
      },
      showCommand);
}
