// The main window.
#pragma once

#include <string>

#include "dialogs.h"
#include "form.h"
#include "graphic.h"
#include "menus.h"
#include "print_dialogs.h"
#include "scroll_box.h"
#include "std_controls.h"

namespace view {
class TImage;
class TDriveComboBox;
class TDirectoryListBox;
class TFileListBox;
}  // namespace view

class TForm1 : public ui::TForm {
 public:
  const wchar_t* ClassName() const override { return L"TForm1"; }

  ui::TPanel* Panel1 = nullptr;
  view::TDirectoryListBox* DirectoryListBox1 = nullptr;
  view::TFileListBox* FileListBox1 = nullptr;
  ui::TPanel* Panel3 = nullptr;
  view::TDriveComboBox* DriveComboBox1 = nullptr;
  ui::TComboBox* Scale = nullptr;
  ui::TComboBox* PixelFormat = nullptr;
  ui::TComboBox* ColorSpace = nullptr;
  ui::TComboBox* Performance = nullptr;
  ui::TMainMenu* MainMenu1 = nullptr;
  ui::TMenuItem* File1 = nullptr;
  ui::TMenuItem* Open1 = nullptr;
  ui::TMenuItem* N1 = nullptr;
  ui::TMenuItem* Print1 = nullptr;
  ui::TMenuItem* PrinterSetup1 = nullptr;
  ui::TMenuItem* N2 = nullptr;
  ui::TMenuItem* Exit1 = nullptr;
  ui::TOpenDialog* OpenDialog1 = nullptr;
  ui::TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
  ui::TPrintDialog* PrintDialog1 = nullptr;
  ui::TScrollBox* ScrollBox1 = nullptr;
  view::TImage* Image1 = nullptr;
  ui::TMenuItem* N3 = nullptr;
  ui::TMenuItem* N4 = nullptr;
  ui::TMenuItem* N5 = nullptr;
  ui::TMenuItem* N6 = nullptr;
  ui::TLabel* Label1 = nullptr;
  ui::TMenuItem* View1 = nullptr;
  ui::TMenuItem* AutoOrient1 = nullptr;

  void FileListBox1DblClick(ui::TObject* Sender);
  void SetJPEGOptions(ui::TObject* Sender);
  void FormCreate(ui::TObject* Sender);
  // Image1's progress handler: the caption tells how far decoding has got.
  void ProgressUpdate(ui::TObject* Sender, view::TProgressStage Stage, std::uint8_t PercentDone, bool RedrawNow,
                      const RECT& R, const std::wstring& Msg);
  void Open1Click(ui::TObject* Sender);
  void Print1Click(ui::TObject* Sender);
  void PrinterSetup1Click(ui::TObject* Sender);
  void Exit1Click(ui::TObject* Sender);
  void N5Click(ui::TObject* Sender);
  void N4Click(ui::TObject* Sender);
  // View > turn by the orientation tag: on or off, for this picture and the next.
  void AutoOrient1Click(ui::TObject* Sender);

 protected:
  std::vector<ui::HandlerBinding> Handlers() override;
  std::vector<ui::FieldBinding> Fields() override;

 private:
  friend struct LoadPictureAccess;  // window tests load files directly
  void LoadPicture(const std::wstring& path);
  void ApplyOrientation();
};

extern TForm1* Form1;
