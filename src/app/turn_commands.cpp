// Edit > turning and mirroring the picture shown, and saving the turn into
// a JPEG file without re-encoding it.
#include <windows.h>

#include <vector>

#include "app/app_messages.h"
#include "app/unit1.h"
#include "ui/safe_file.h"
#include "view/jpeg_image.h"
#include "view/jpeg_transform.h"

namespace {

// A JPEG picture with a turn by hand: the only kind whose turn is saved.
view::TJPEGImage* TurnedJpeg(view::TGraphic* graphic) {
  auto* jpeg = dynamic_cast<view::TJPEGImage*>(graphic);
  return jpeg && jpeg->Turn() != formats::kAsStored ? jpeg : nullptr;
}

}  // namespace

void TForm1::EnableTurnCommands() {
  view::TGraphic* graphic = Image1->Picture()->Graphic();
  const bool shown = graphic && !graphic->Empty();
  for (ui::TMenuItem* item : {RotateLeft1, RotateRight1, FlipHorizontal1, FlipVertical1}) item->SetEnabled(shown);
  SaveTurn1->SetEnabled(shown && TurnedJpeg(graphic));
}

void TForm1::TurnBy(formats::Orientation by) {
  view::TGraphic* graphic = Image1->Picture()->Graphic();
  if (!graphic || graphic->Empty()) return;
  graphic->SetTurn(formats::Compose(graphic->Turn(), by));
  EnableTurnCommands();
  // A quarter turn swaps the sides the strip names.
  InfoRefresh();
}

void TForm1::RotateLeft1Click(ui::TObject*) { TurnBy(formats::kRotated270); }

void TForm1::RotateRight1Click(ui::TObject*) { TurnBy(formats::kRotated90); }

void TForm1::FlipHorizontal1Click(ui::TObject*) { TurnBy(formats::kMirrored); }

void TForm1::FlipVertical1Click(ui::TObject*) { TurnBy(formats::kFlipped); }

void TForm1::SaveTurn1Click(ui::TObject*) {
  view::TJPEGImage* jpeg = TurnedJpeg(Image1->Picture()->Graphic());
  if (!jpeg || shownPath_.empty()) return;
  // What is saved is what shows: the tag's turn where it is followed,
  // then the user's, in the pixels, and the tag then says "as stored".
  const formats::Orientation turn = jpeg->ShownOrientation();
  const ui::TMemoryStream& file = jpeg->FileData();
  bool trim = false;
  if (!view::JpegTurnKeepsEveryBlock(file.Memory(), file.Size(), turn)) {
    if (MessageBoxW(Handle(), app::msg::TrimEdges, app::msg::Title, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    trim = true;
  }
  const std::vector<std::uint8_t> turned = view::TurnJpegLosslessly(file.Memory(), file.Size(), turn, trim);
  const std::wstring path = shownPath_;
  ui::ReplaceFileContents(path, file.Memory(), file.Size(), turned.data(), turned.size());
  // The file shown is the new one, read again; nothing read ahead or kept
  // of the old one may come back.
  readAhead_->Cancel();
  readAhead_->DropKept();
  LoadPicture(path);
}
