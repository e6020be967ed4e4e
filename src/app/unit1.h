// The main window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browser/directory_list_box.h"
#include "browser/drive_combo_box.h"
#include "app/info_panel.h"
#include "browser/file_list_box.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/print_dialogs.h"
#include "ui/rename_dialog.h"
#include "ui/scroll_box.h"
#include "ui/std_controls.h"
#include "view/animation.h"
#include "view/graphic.h"
#include "view/image.h"
#include "view/jpeg_image.h"
#include "view/read_ahead.h"
#include "view/zoom.h"

class TForm1 : public ui::TForm {
 public:
  const wchar_t* ClassName() const override { return L"TForm1"; }

  ui::TPanel* Panel1 = Field(L"Panel1", Panel1);
  browser::TDirectoryListBox* DirectoryListBox1 = Field(L"DirectoryListBox1", DirectoryListBox1);
  browser::TFileListBox* FileListBox1 = Field(L"FileListBox1", FileListBox1);
  ui::TPanel* Panel3 = Field(L"Panel3", Panel3);
  browser::TDriveComboBox* DriveComboBox1 = Field(L"DriveComboBox1", DriveComboBox1);
  ui::TComboBox* Scale = Field(L"Scale", Scale);
  ui::TComboBox* PixelFormat = Field(L"PixelFormat", PixelFormat);
  ui::TComboBox* ColorSpace = Field(L"ColorSpace", ColorSpace);
  ui::TComboBox* Performance = Field(L"Performance", Performance);
  ui::TMainMenu* MainMenu1 = Field(L"MainMenu1", MainMenu1);
  ui::TMenuItem* File1 = Field(L"File1", File1);
  ui::TMenuItem* Open1 = Field(L"Open1", Open1);
  ui::TMenuItem* N1 = Field(L"N1", N1);
  ui::TMenuItem* Print1 = Field(L"Print1", Print1);
  ui::TMenuItem* PrinterSetup1 = Field(L"PrinterSetup1", PrinterSetup1);
  ui::TMenuItem* N2 = Field(L"N2", N2);
  ui::TMenuItem* Exit1 = Field(L"Exit1", Exit1);
  ui::TOpenDialog* OpenDialog1 = Field(L"OpenDialog1", OpenDialog1);
  ui::TPrinterSetupDialog* PrinterSetupDialog1 = Field(L"PrinterSetupDialog1", PrinterSetupDialog1);
  ui::TPrintDialog* PrintDialog1 = Field(L"PrintDialog1", PrintDialog1);
  ui::TScrollBox* ScrollBox1 = Field(L"ScrollBox1", ScrollBox1);
  view::TImage* Image1 = Field(L"Image1", Image1);
  ui::TMenuItem* N3 = Field(L"N3", N3);
  ui::TMenuItem* N4 = Field(L"N4", N4);
  ui::TMenuItem* N5 = Field(L"N5", N5);
  ui::TMenuItem* N6 = Field(L"N6", N6);
  ui::TLabel* Label1 = Field(L"Label1", Label1);
  ui::TMenuItem* View1 = Field(L"View1", View1);
  ui::TMenuItem* FitToWindow1 = Field(L"FitToWindow1", FitToWindow1);
  ui::TMenuItem* ActualSize1 = Field(L"ActualSize1", ActualSize1);
  ui::TMenuItem* ZoomIn1 = Field(L"ZoomIn1", ZoomIn1);
  ui::TMenuItem* ZoomOut1 = Field(L"ZoomOut1", ZoomOut1);
  ui::TMenuItem* N7 = Field(L"N7", N7);
  ui::TMenuItem* FullScreen1 = Field(L"FullScreen1", FullScreen1);
  ui::TMenuItem* N8 = Field(L"N8", N8);
  ui::TMenuItem* AutoOrient1 = Field(L"AutoOrient1", AutoOrient1);
  ui::TMenuItem* ColourManagement1 = Field(L"ColourManagement1", ColourManagement1);
  ui::TMenuItem* N9 = Field(L"N9", N9);
  ui::TMenuItem* AnimationPause1 = Field(L"AnimationPause1", AnimationPause1);
  ui::TMenuItem* NextPage1 = Field(L"NextPage1", NextPage1);
  ui::TMenuItem* PrevPage1 = Field(L"PrevPage1", PrevPage1);
  ui::TMenuItem* N13 = Field(L"N13", N13);
  ui::TMenuItem* Order1 = Field(L"Order1", Order1);
  ui::TMenuItem* OrderByName1 = Field(L"OrderByName1", OrderByName1);
  ui::TMenuItem* OrderLogical1 = Field(L"OrderLogical1", OrderLogical1);
  ui::TMenuItem* OrderByDateTaken1 = Field(L"OrderByDateTaken1", OrderByDateTaken1);
  ui::TMenuItem* OrderByFileDate1 = Field(L"OrderByFileDate1", OrderByFileDate1);
  ui::TMenuItem* OrderBySize1 = Field(L"OrderBySize1", OrderBySize1);
  ui::TMenuItem* Edit1 = Field(L"Edit1", Edit1);
  ui::TMenuItem* Delete1 = Field(L"Delete1", Delete1);
  ui::TMenuItem* Rename1 = Field(L"Rename1", Rename1);
  ui::TMenuItem* N10 = Field(L"N10", N10);
  ui::TMenuItem* CopyToFolder1 = Field(L"CopyToFolder1", CopyToFolder1);
  ui::TMenuItem* MoveToFolder1 = Field(L"MoveToFolder1", MoveToFolder1);
  ui::TMenuItem* Copy1 = Field(L"Copy1", Copy1);
  ui::TFolderDialog* FolderDialog1 = Field(L"FolderDialog1", FolderDialog1);
  ui::TMenuItem* N12 = Field(L"N12", N12);
  ui::TMenuItem* Info1 = Field(L"Info1", Info1);
  ui::TMenuItem* N11 = Field(L"N11", N11);
  ui::TMenuItem* RotateLeft1 = Field(L"RotateLeft1", RotateLeft1);
  ui::TMenuItem* RotateRight1 = Field(L"RotateRight1", RotateRight1);
  ui::TMenuItem* FlipHorizontal1 = Field(L"FlipHorizontal1", FlipHorizontal1);
  ui::TMenuItem* FlipVertical1 = Field(L"FlipVertical1", FlipVertical1);
  ui::TMenuItem* SaveTurn1 = Field(L"SaveTurn1", SaveTurn1);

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
  // View > colour management: pictures converted from their colour
  // profiles to the display's, or shown as their numbers say.
  void ColourManagement1Click(ui::TObject* Sender);
  // View > pause: the animation on show stops on its frame, or goes on.
  void AnimationPause1Click(ui::TObject* Sender);
  // View > the next, previous page of a TIFF, or frame of an animation;
  // the caption says which page shows.
  void NextPage1Click(ui::TObject* Sender);
  void PrevPage1Click(ui::TObject* Sender);
  void FitToWindow1Click(ui::TObject* Sender);
  void ActualSize1Click(ui::TObject* Sender);
  void ZoomIn1Click(ui::TObject* Sender);
  void ZoomOut1Click(ui::TObject* Sender);
  void FullScreen1Click(ui::TObject* Sender);
  // View > order (list_order.cpp): the file list's order, checked in the
  // submenu, for every folder until the program ends.
  void OrderByName1Click(ui::TObject* Sender);
  void OrderLogical1Click(ui::TObject* Sender);
  void OrderByDateTaken1Click(ui::TObject* Sender);
  void OrderByFileDate1Click(ui::TObject* Sender);
  void OrderBySize1Click(ui::TObject* Sender);
  // Правка > what the picture is (info_commands.cpp): a strip under the
  // picture with the file's and the camera's facts, on or off.
  void Info1Click(ui::TObject* Sender);
  // The strip as it is painted (its window text is what screen readers
  // read); nullptr until first shown.
  const app::TInfoPanel* InfoPanel() const { return infoPanel_; }
  // Edit > turns and mirrors of the picture shown, on top of its
  // orientation tag, until another picture shows (turn_commands.cpp);
  // a JPEG's turn saved into its file without re-encoding.
  void RotateLeft1Click(ui::TObject* Sender);
  void RotateRight1Click(ui::TObject* Sender);
  void FlipHorizontal1Click(ui::TObject* Sender);
  void FlipVertical1Click(ui::TObject* Sender);
  void SaveTurn1Click(ui::TObject* Sender);
  // Edit > delete the file shown: to the Recycle Bin after the system's
  // question, or with Shift for good after ours; the next picture shows.
  void Delete1Click(ui::TObject* Sender);
  // Edit > rename the file shown, in its place in the list.
  void Rename1Click(ui::TObject* Sender);
  // Edit > copy, move the file shown to a folder picked (copy_commands.cpp);
  // copy the picture as shown and its file to the clipboard.
  void CopyToFolder1Click(ui::TObject* Sender);
  void MoveToFolder1Click(ui::TObject* Sender);
  void Copy1Click(ui::TObject* Sender);

  // A file is shown and selected in the browser, a folder is browsed to:
  // what Windows asks for with a path on the command line or a drop.
  void OpenPath(const std::wstring& path);
  // Opens the path once the message loop runs, after the window shows.
  void OpenAtStart(const std::wstring& path);
  // Reads ahead with this, begun on the start picture before the window was made.
  void ReadAheadAtStart(std::unique_ptr<view::TReadAhead> started);
  bool FullScreen() const { return fullScreen_.on; }
  // The next picture decoded ahead of the user and the one just left, and
  // how many such pictures were shown without a decode of their own.
  const view::TReadAhead& ReadAhead() const { return *readAhead_; }
  view::TReadAhead& ReadAhead() { return *readAhead_; }
  view::TAnimator& Animator() { return *animator_; }
  int ReadAheadHandOvers() const { return handOvers_; }
  // The JPEG settings as the four boxes show them, turned by the
  // orientation tag or not as the View menu says.
  view::TJPEGDecodeSettings JPEGBoxSettings() const;

 protected:
  std::vector<ui::HandlerBinding> Handlers() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  friend struct LoadPictureAccess;  // window tests load files directly
  void LoadPicture(const std::wstring& path);
  // An entry selected while another key waits, as when a key is held down,
  // is passed over: nothing of it is read. The entry the keys stop on is
  // loaded by the last of them, or when the queue empties (the timer's
  // message comes only then) if the keys left did not move the selection.
  static constexpr UINT_PTR kPassedOverTimer = 2;
  static bool StepWaiting();
  void PassOver();
  void LoadPassedOver();
  void ForgetPassedOver();
  bool passedOver_ = false;
  void ApplyOrientation(view::TGraphic& graphic);
  // The file list's order (list_order.cpp): the dates taken read from
  // the files, and what the window follows when the list sorts again.
  void SetUpListOrder();
  void ChooseOrder(ui::TMenuItem* item, browser::TFileOrder order);
  // The turn commands greyed without a picture, saving without a JPEG turned.
  void EnableTurnCommands();
  void TurnBy(formats::Orientation by);
  // The file commands (file_commands.cpp): greyed without a picture
  // shown; the list and the read-ahead follow the file on disk.
  void EnableFileCommands();
  bool FileCommandKey(unsigned vk, bool shift, bool ctrl);
  void DeleteShown(bool forGood);
  void FileGone(const std::wstring& path);
  void FileRenamed(const std::wstring& path, const std::wstring& newName);
  void ShowNothing();
  // Copying (copy_commands.cpp): the items greyed with no picture shown;
  // a file moved away leaves the list as a deleted one does.
  void EnableCopyCommands();
  void CopyShownTo(bool move);
  // The Edit menu and the information strip follow the picture shown.
  void EditCommandsFollowPicture();
  // Colour (colour_setting.cpp): the display's profile is read again when
  // the window reaches another monitor or the display settings change.
  void DisplayMaybeMoved(bool settingsChanged);
  void ColourTargetChanged();
  HMONITOR colourMonitor_ = nullptr;
  // Moves the browser to the file's folder and selects the file there.
  void BrowseTo(const std::wstring& file);
  // A file named by the user whose kind cannot be shown gets a box that
  // says so, where the file list's silent empty viewer would say nothing.
  void RaiseIfUnshowable(const std::wstring& path);
  void DropFiles(HDROP drop);
  void StepPage(int by);
  // Changes the zoom; the scale box follows: the user's scale at actual
  // size, the one fitting or zooming picked otherwise.
  void ChangeZoom(const std::function<void()>& change);
  void ShowChosenScale();
  bool KeyPreview(const MSG& m);
  bool FullScreenKey(unsigned vk);
  // A moving key given to the file list, wherever the focus is.
  void WalkFiles(WPARAM key);
  bool NameBeingTyped() const;
  void EnterFullScreen();
  void LeaveFullScreen();
  // The information strip (info_commands.cpp): made when first shown; told
  // of each picture shown, so the command is greyed without one and the
  // display's accessible name is the file's; painted anew when the zoom or
  // decoded size changes; set aside while full screen comes or goes, and
  // laid out again after.
  void InfoCreate();
  app::TInfoPanel& InfoStrip();
  void InfoPictureChanged();
  void InfoRefresh();
  void InfoLayOut();
  void InfoSetAside();
  std::vector<app::TInfoLine> InfoLines() const;
  app::TInfoPanel* infoPanel_ = nullptr;
  std::wstring accessibleName_;
  // Pictures shown so far, and the one whose file size was last asked.
  unsigned infoPicture_ = 0;
  mutable unsigned infoSizeOf_ = ~0u;
  mutable unsigned long long infoFileSize_ = 0;
  bool infoWanted_ = false;
  int infoShown_ = 0;  // the strip's height while it shows, taken from the box
  // Reading ahead (reading_ahead.cpp): a step stops a read-ahead of
  // another picture and takes what was read ahead or kept of its own, the
  // picture loads from that copy where the file is surely unchanged, the
  // picture left is kept, the loaded picture takes over the decode, and
  // the next idle moment starts on the next entry of the list.
  static constexpr UINT_PTR kReadAheadTimer = 1;
  static constexpr unsigned long kReadAheadPauseMs = USER_TIMER_MINIMUM;
  void ReadAheadStep(const std::wstring& path);
  void ReadAheadLoad(const std::wstring& path, const std::function<void(view::TGraphic&)>& prepare);
  std::unique_ptr<view::TGraphic> ReadAheadLoadStamped(const std::wstring& path,
                                                       const std::function<void(view::TGraphic&)>& prepare);
  void ReadAheadKeep(std::unique_ptr<view::TGraphic> left, const view::TReadAheadRule& rule);
  void ReadAheadHandOver(const std::wstring& path);
  void ReadAheadArm();
  void ReadAheadIdle();
  void ReadAheadSettingsChanged();
  void NoteListStep();
  view::TReadAheadRule ReadAheadRuleNow() const;

  std::wstring startPath_;
  std::unique_ptr<view::TAnimator> animator_;
  // Whether the caption shows a page number, and what it showed before.
  bool pageCaption_ = false;
  std::wstring captionBeforePages_;
  std::unique_ptr<view::TReadAhead> readAhead_ = std::make_unique<view::TReadAhead>();
  // What was read ahead of the picture being loaded; whether it is passed
  // over for a key press waiting; whether it loaded from the copy.
  std::unique_ptr<view::TReadAheadResult> ahead_;
  bool passingOver_ = false;
  bool loadedAhead_ = false;
  std::wstring shownPath_;
  // The graphic loaded for shownPath_ and the facts of the file it came
  // from; those of the picture being loaded.
  const view::TGraphic* shownGraphic_ = nullptr;
  view::TFileStamp shownStamp_, loadedStamp_;
  int shownIndex_ = -1;
  int stepDirection_ = 1;
  int handOvers_ = 0;
  // The first quiet tick since the timer was set, and when it came.
  bool quietSeen_ = false;
  unsigned long quietSince_ = 0;
  int userScale_ = 0;
  // What full screen changed, to be put back as it was.
  struct {
    bool on = false;
    WINDOWPLACEMENT placement{};
    LONG style = 0, boxExStyle = 0;
    RECT boxBounds{};
    ui::TColor boxColor = 0, imageColor = 0;
    view::TZoomMode mode = view::TZoomMode::ActualSize;
    view::TZoomFactor factor;
    HWND focus = nullptr;
  } fullScreen_;
};

extern TForm1* Form1;
// Asks for the new name of the file shown.
extern ui::TRenameDialog* RenameDialog;
