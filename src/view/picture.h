// The picture container of the display: one graphic or none.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/graphic.h"

namespace view {

class TPicture : public ui::TObject {
 public:
  TGraphic* Graphic() const { return graphic_.get(); }
  // Takes the graphic (or none) and sends one change notification.
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // Loads the file into a new graphic of the kind its extension names;
  // on failure the picture is unchanged and the failure passes on. prepare,
  // when given, sees the loaded graphic before it is installed, while its
  // changes are not yet reported. Returns the graphic it replaced, no
  // longer reporting to the picture, for the caller to keep or let go.
  std::unique_ptr<TGraphic> LoadByExtension(const std::wstring& path,
                                            const std::function<void(TGraphic&)>& prepare = {});
  // The same with the file's contents already read: the file is not read.
  std::unique_ptr<TGraphic> LoadByExtension(const std::wstring& path, ui::TMemoryStream&& contents,
                                            const std::function<void(TGraphic&)>& prepare = {});

  std::function<void(TPicture*)> OnChange;
  TProgressEvent OnProgress;

 private:
  std::unique_ptr<TGraphic> Load(const std::wstring& path, const std::function<void(TGraphic&)>& load,
                                 const std::function<void(TGraphic&)>& prepare);
  void Changed();
  void ForwardProgress(TGraphic& graphic);
  void WatchChanges(TGraphic& graphic);
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace view
