/*
 * Holds one graphic and passes its progress and change reports on as the picture's own. The two
 * LoadByExtension forms differ only in the loading step they hand to Load, which fills a new
 * graphic aside before swapping it in. An exception before the swap leaves the old graphic in
 * place.
 */
#include "view/picture.h"

#include <utility>

#include "ui/exceptions.h"
#include "ui/paths.h"
#include "ui/streams.h"
#include "view/format_table.h"
#include "view/view_messages.h"

namespace view {

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  if (graphic) {
    ForwardProgress(*graphic);
    WatchChanges(*graphic);
  }
  // Destroys the graphic held before, so pointers got earlier from Graphic() are invalid once
  // OnChange runs.
  graphic_ = std::move(graphic);
  Changed();
}

std::unique_ptr<TGraphic> TPicture::LoadByExtension(const std::wstring& path,
                                                    const std::function<void(TGraphic&)>& prepare) {
  return Load(path, [&](TGraphic& graphic) { graphic.LoadFromFile(path); }, prepare);
}

std::unique_ptr<TGraphic> TPicture::LoadByExtension(const std::wstring& path, ui::TMemoryStream&& contents,
                                                    const std::function<void(TGraphic&)>& prepare) {
  // Runs only after the extension is accepted, so an unknown one leaves contents untouched.
  return Load(path, [&](TGraphic& graphic) { graphic.LoadFromMemory(std::move(contents)); }, prepare);
}

std::unique_ptr<TGraphic> TPicture::Load(const std::wstring& path, const std::function<void(TGraphic&)>& load,
                                         const std::function<void(TGraphic&)>& prepare) {
  const std::wstring ext = ui::PathExtension(path);
  const TGraphicClass* kind = FindClassByExtension(ext);
  if (!kind || !kind->CanCreate()) throw ui::EInvalidGraphic(msg::UnknownExtension, {ext});
  std::unique_ptr<TGraphic> graphic = kind->Create();
  // Hooked up before loading, or the load's own progress would go unheard.
  ForwardProgress(*graphic);
  load(*graphic);
  if (prepare) prepare(*graphic);
  std::unique_ptr<TGraphic> previous = std::move(graphic_);
  graphic_ = std::move(graphic);
  if (previous) {
    // Both callbacks capture this picture by pointer, and the returned graphic may outlive it.
    previous->OnChange = nullptr;
    previous->OnProgress = nullptr;
  }
  // Change reports of the new graphic count only once it is installed.
  WatchChanges(*graphic_);
  Changed();
  return previous;
}

void TPicture::ForwardProgress(TGraphic& graphic) {
  graphic.OnProgress = [this](ui::TObject* sender, TProgressStage stage, std::uint8_t percent, bool redrawNow,
                              const RECT& r, const std::wstring& text) {
    // Tested at each report, so a handler set later still takes effect.
    if (OnProgress) OnProgress(sender, stage, percent, redrawNow, r, text);
  };
}

void TPicture::WatchChanges(TGraphic& graphic) {
  graphic.OnChange = [this](TGraphic*) { Changed(); };
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace view
