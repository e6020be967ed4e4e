#include "app/unit1.h"

#include <shellapi.h>

#include "app/app_messages.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "browser/directory_list_box.h"
#include "browser/drive_combo_box.h"
#include "browser/file_list_box.h"
#include "print/print_graphic.h"
#include "ui/exceptions.h"
#include "ui/printer.h"
#include "view/format_table.h"
#include "view/image.h"
#include "view/jpeg_image.h"

TForm1* Form1 = nullptr;

std::vector<ui::HandlerBinding> TForm1::Handlers() {
  return {
      Handler(L"FileListBox1DblClick", &TForm1::FileListBox1DblClick),
      Handler(L"SetJPEGOptions", &TForm1::SetJPEGOptions),
      Handler(L"FormCreate", &TForm1::FormCreate),
      Handler(L"Open1Click", &TForm1::Open1Click),
      Handler(L"Print1Click", &TForm1::Print1Click),
      Handler(L"PrinterSetup1Click", &TForm1::PrinterSetup1Click),
      Handler(L"Exit1Click", &TForm1::Exit1Click),
      Handler(L"N5Click", &TForm1::N5Click),
      Handler(L"N4Click", &TForm1::N4Click),
      Handler(L"FitToWindow1Click", &TForm1::FitToWindow1Click),
      Handler(L"ActualSize1Click", &TForm1::ActualSize1Click),
      Handler(L"ZoomIn1Click", &TForm1::ZoomIn1Click),
      Handler(L"ZoomOut1Click", &TForm1::ZoomOut1Click),
      Handler(L"FullScreen1Click", &TForm1::FullScreen1Click),
      Handler(L"AutoOrient1Click", &TForm1::AutoOrient1Click),
      Handler(L"ColourManagement1Click", &TForm1::ColourManagement1Click),
      Handler(L"AnimationPause1Click", &TForm1::AnimationPause1Click),
      Handler(L"NextPage1Click", &TForm1::NextPage1Click),
      Handler(L"PrevPage1Click", &TForm1::PrevPage1Click),
      Handler(L"Delete1Click", &TForm1::Delete1Click),
      Handler(L"Rename1Click", &TForm1::Rename1Click),
      Handler(L"CopyToFolder1Click", &TForm1::CopyToFolder1Click),
      Handler(L"MoveToFolder1Click", &TForm1::MoveToFolder1Click),
      Handler(L"Copy1Click", &TForm1::Copy1Click),
      Handler(L"OrderByName1Click", &TForm1::OrderByName1Click),
      Handler(L"OrderLogical1Click", &TForm1::OrderLogical1Click),
      Handler(L"OrderByDateTaken1Click", &TForm1::OrderByDateTaken1Click),
      Handler(L"OrderByFileDate1Click", &TForm1::OrderByFileDate1Click),
      Handler(L"OrderBySize1Click", &TForm1::OrderBySize1Click),
      Handler(L"Info1Click", &TForm1::Info1Click),
      Handler(L"RotateLeft1Click", &TForm1::RotateLeft1Click),
      Handler(L"RotateRight1Click", &TForm1::RotateRight1Click),
      Handler(L"FlipHorizontal1Click", &TForm1::FlipHorizontal1Click),
      Handler(L"FlipVertical1Click", &TForm1::FlipVertical1Click),
      Handler(L"SaveTurn1Click", &TForm1::SaveTurn1Click),
  };
}


void TForm1::FormCreate(ui::TObject*) {
  Scale->SetItemIndex(0);
  PixelFormat->SetItemIndex(0);
  ColorSpace->SetItemIndex(0);
  Performance->SetItemIndex(0);
  OpenDialog1->Filter = view::BuildOpenFilter(view::TGraphic::Class);
  FileListBox1->SetMask(view::BuildFileMask(view::TGraphic::Class));
  Image1->OnProgress = [this](ui::TObject* sender, view::TProgressStage stage, std::uint8_t percent, bool redrawNow,
                              const RECT& r, const std::wstring& msg) {
    ProgressUpdate(sender, stage, percent, redrawNow, r, msg);
  };
  Image1->OnScaleChosen = [this](ui::TObject*) { ShowChosenScale(); };
  ScrollBox1->OnCtrlWheel = [this](int notches, POINT at) {
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
      ChangeZoom([this, notches, at] { Image1->ZoomStep(notches > 0, at); });
  };
  OnKeyPreview = [this](const MSG& m) { return KeyPreview(m); };
  animator_ = std::make_unique<view::TAnimator>(Handle(), [this] { return Image1->Picture()->Graphic(); });
  FileListBox1->OnListed = [this] {
    // Another folder, or the same listed again: what was read ahead goes,
    // and so does an entry passed over in the old list.
    ForgetPassedOver();
    readAhead_->Cancel();
    readAhead_->DropKept();
    shownIndex_ = -1;
    stepDirection_ = 1;
  };
  SetUpListOrder();
  // What DragAcceptFiles does, without loading the shell at start-up.
  SetWindowLongPtrW(Handle(), GWL_EXSTYLE, GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | WS_EX_ACCEPTFILES);
  InfoCreate();
}

view::TJPEGDecodeSettings TForm1::JPEGBoxSettings() const {
  // Each box lists its setting's values in the order of their enumeration
  // (TForm1.tvd), so an item index is the value it stands for.
  view::TJPEGDecodeSettings s;
  s.scale = static_cast<view::TJPEGScale>(Scale->ItemIndex());
  s.pixelFormat = static_cast<view::TJPEGPixelFormat>(PixelFormat->ItemIndex());
  s.grayscale = ColorSpace->ItemIndex() != 0;
  s.performance = static_cast<view::TJPEGPerformance>(Performance->ItemIndex());
  s.autoOrient = AutoOrient1->Checked();
  return s;
}

namespace {

// The boxes' settings given to a new JPEG graphic before it is shown, so
// that the display takes its size once, not the full size first. When that
// size cannot be worked out, the graphic keeps its own settings and
// SetJPEGOptions meets the failure, as it would for a change of setting.
void PrepareJPEG(view::TGraphic& graphic, const view::TJPEGDecodeSettings& settings) {
  auto* jpeg = dynamic_cast<view::TJPEGImage*>(&graphic);
  if (!jpeg) return;
  const view::TJPEGDecodeSettings old = jpeg->DecodeSettings();
  jpeg->SetDecodeSettings(settings);
  try {
    jpeg->Width();
  } catch (const ui::Exception&) {
    jpeg->SetDecodeSettings(old);
  }
}

}  // namespace

void TForm1::LoadPicture(const std::wstring& path) {
  // Whatever is loaded now is what the user asked for last.
  ForgetPassedOver();
  view::TJPEGDecodeSettings settings = JPEGBoxSettings();
  // Fitted or zoomed, the picture control picks the scale from the full size.
  if (Image1->ZoomMode() != view::TZoomMode::ActualSize) settings.scale = view::jsFullSize;
  ReadAheadStep(path);
  try {
    ReadAheadLoad(path, [this, settings](view::TGraphic& graphic) {
      // Turned (or not) before it shows, so the display takes its size once.
      ApplyOrientation(graphic);
      PrepareJPEG(graphic, settings);
    });
  } catch (const ui::EInvalidGraphic&) {
    // Not a picture we can read: an empty viewer, without a word.
    Image1->Picture()->SetGraphic(nullptr);
  }
  SetJPEGOptions(this);
  ReadAheadHandOver(path);
  animator_->Restart();
  // The page number was the last picture's.
  if (pageCaption_) SetCaption(captionBeforePages_);
  pageCaption_ = false;
  EditCommandsFollowPicture();
}

void TForm1::EditCommandsFollowPicture() {
  InfoPictureChanged();
  EnableTurnCommands();
  EnableFileCommands();
  EnableCopyCommands();
}

void TForm1::ApplyOrientation(view::TGraphic& graphic) {
  graphic.SetAutoOrient(AutoOrient1->Checked());
}

void TForm1::AutoOrient1Click(ui::TObject*) {
  AutoOrient1->SetChecked(!AutoOrient1->Checked());
  if (view::TGraphic* graphic = Image1->Picture()->Graphic()) ApplyOrientation(*graphic);
  ReadAheadSettingsChanged();
  InfoRefresh();
}

void TForm1::AnimationPause1Click(ui::TObject*) {
  AnimationPause1->SetChecked(!AnimationPause1->Checked());
  animator_->SetPaused(AnimationPause1->Checked());
}

void TForm1::NextPage1Click(ui::TObject*) { StepPage(1); }

void TForm1::PrevPage1Click(ui::TObject*) { StepPage(-1); }

void TForm1::StepPage(int by) {
  view::TGraphic* graphic = Image1->Picture()->Graphic();
  if (!graphic || graphic->PageCount() < 2) return;
  const int page = graphic->PageIndex() + by;
  if (page < 0 || page >= graphic->PageCount()) return;
  graphic->ShowPage(page);
  if (!pageCaption_) captionBeforePages_ = Caption();
  pageCaption_ = true;
  SetCaption(ui::Format(app::msg::PageOf, {page + 1, graphic->PageCount()}));
  animator_->Restart();
  InfoRefresh();
}

void TForm1::FileListBox1DblClick(ui::TObject*) {
  NoteListStep();
  if (StepWaiting()) {
    PassOver();
    return;
  }
  LoadPicture(FileListBox1->SelectedFilePath());
  // Painted, and so decoded, before the next key is handled: a paint
  // waits for an empty queue, which keys coming faster than pictures never
  // leave, and each of them would load a picture only to drop it unseen.
  if (Image1->HandleAllocated()) UpdateWindow(Image1->Handle());
}

bool TForm1::StepWaiting() {
  MSG m;
  return PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD) != FALSE;
}

void TForm1::PassOver() {
  if (passedOver_) return;  // the timer is set already
  passedOver_ = true;
  SetTimer(Handle(), kPassedOverTimer, USER_TIMER_MINIMUM, nullptr);
}

void TForm1::ForgetPassedOver() {
  if (!passedOver_) return;
  passedOver_ = false;
  KillTimer(Handle(), kPassedOverTimer);
}

void TForm1::LoadPassedOver() {
  // Keys still waiting may move on yet; the timer comes again after them.
  if (!passedOver_ || StepWaiting()) return;
  LoadPicture(FileListBox1->SelectedFilePath());
}

void TForm1::SetJPEGOptions(ui::TObject*) {
  auto* jpeg = dynamic_cast<view::TJPEGImage*>(Image1->Picture()->Graphic());
  if (jpeg) {
    // Fitted or zoomed, the picture control picks the scale.
    using ScaleToo = view::TJPEGImage::TScaleToo;
    const bool actualSize = Image1->ZoomMode() == view::TZoomMode::ActualSize;
    jpeg->SetDecodeSettings(JPEGBoxSettings(), actualSize ? ScaleToo::Yes : ScaleToo::No);
  }
  const bool enabled = jpeg != nullptr;
  Scale->SetEnabled(enabled && Image1->ZoomMode() == view::TZoomMode::ActualSize);
  ShowChosenScale();
  PixelFormat->SetEnabled(enabled);
  ColorSpace->SetEnabled(enabled);
  Performance->SetEnabled(enabled);
  ReadAheadSettingsChanged();
  InfoRefresh();
}

void TForm1::ProgressUpdate(ui::TObject*, view::TProgressStage Stage, std::uint8_t PercentDone, bool,
                            const RECT&, const std::wstring&) {
  const std::wstring text = Stage == view::TProgressStage::psRunning
                                ? ui::Format(app::msg::Loading, {static_cast<int>(PercentDone)})
                                : std::wstring(app::msg::Loaded);
  if (text == Caption()) return;
  // Setting the text repaints the title bar at once, within the call, so
  // the percentages show while the decode holds up the message loop.
  SetCaption(text);
}

void TForm1::Open1Click(ui::TObject*) {
  if (!OpenDialog1->Execute()) return;
  RaiseIfUnshowable(OpenDialog1->FileName);
  LoadPicture(OpenDialog1->FileName);
  BrowseTo(OpenDialog1->FileName);
}

void TForm1::Print1Click(ui::TObject*) {
  // Nothing to print is said before the dialog: no choice is asked for in vain.
  print::PrintableGraphic(*Image1->Picture());
  if (!PrintDialog1->Execute()) return;
  print::PrintPicture(ui::Printer(), *Image1->Picture());
}

void TForm1::PrinterSetup1Click(ui::TObject*) { PrinterSetupDialog1->Execute(); }

void TForm1::Exit1Click(ui::TObject*) { Close(); }

void TForm1::N5Click(ui::TObject*) { Form2->ShowModal(); }

void TForm1::N4Click(ui::TObject*) { Form3->ShowModal(); }
