// The Edit menu's copying: the file shown copied or moved to a folder the
// user picks, and the picture as shown with its file put on the clipboard.
#include <windows.h>

#include "app/app_messages.h"
#include "app/unit1.h"
#include "browser/file_list_box.h"
#include "ui/application.h"
#include "ui/clipboard.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/graphics.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "view/picture.h"

namespace {

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool AskReplace(HWND owner, const std::wstring& target) {
  const std::wstring text = ui::Format(app::msg::ReplaceFile, {ui::NamePart(target), ui::FolderPart(target)});
  return MessageBoxW(owner, text.c_str(), ui::Application->Title().c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The file replaced stays whole until the copy is: the copy is made
// beside it under a name of its own and only then put in its place.
void CopyReplacing(const std::wstring& source, const std::wstring& target) {
  const std::wstring folder = ui::FolderPart(target);
  wchar_t temp[MAX_PATH + 1] = {};
  if (!GetTempFileNameW(folder.c_str(), L"tvk", 0, temp)) {
    const DWORD error = GetLastError();
    // Of a folder that is gone the system says its name is invalid: it is not there.
    ui::RaiseOSError(error == ERROR_DIRECTORY && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES
                         ? ERROR_PATH_NOT_FOUND
                         : error);
  }
  if (CopyFileW(source.c_str(), temp, FALSE) &&
      MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return;
  const DWORD error = GetLastError();
  // A read-only source gives the copy its attribute, which a delete refuses.
  SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(temp);
  ui::RaiseOSError(error);
}

void CopyTo(const std::wstring& source, const std::wstring& target, bool replace) {
  if (replace) {
    CopyReplacing(source, target);
    return;
  }
  // A file of that name made meanwhile is not overwritten unasked.
  if (!CopyFileW(source.c_str(), target.c_str(), TRUE)) ui::RaiseLastOSError();
}

void MoveTo(const std::wstring& source, const std::wstring& target, bool replace) {
  const DWORD flags = (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(source.c_str(), target.c_str(), flags)) return;
  const DWORD error = GetLastError();
  if (error != ERROR_NOT_SAME_DEVICE) ui::RaiseOSError(error);
  // To another volume: copied whole first; the source goes only then.
  CopyTo(source, target, replace);
  if (!DeleteFileW(source.c_str())) ui::RaiseLastOSError();
}

// The picture as the display shows it at actual size: turned, at the
// scale decoded, a metafile played and an icon drawn over the display's
// colour.
ui::TClipboardPixels PixelsAsShown(view::TGraphic& graphic, COLORREF background) {
  ui::TClipboardPixels pixels;
  pixels.width = graphic.Width();
  pixels.height = graphic.Height();
  ui::WindowDC screen(nullptr);
  void* bits = nullptr;
  ui::UniqueBitmap dib = ui::CreateTopDownDib(screen.Get(), pixels.width, pixels.height, 32, &bits);
  ui::UniqueDC dc(CreateCompatibleDC(screen.Get()));
  if (!dib || !dc) ui::RaiseLastOSError();
  {
    ui::SelectObjectScope select(dc.Get(), dib.Get());
    const RECT r{0, 0, pixels.width, pixels.height};
    ui::UniqueBrush brush(CreateSolidBrush(background));
    FillRect(dc.Get(), &r, brush.Get());
    graphic.Draw(dc.Get(), r);
    GdiFlush();
  }
  const auto* from = static_cast<const std::uint32_t*>(bits);
  pixels.rgb.assign(from, from + static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
  for (auto& p : pixels.rgb) p &= 0x00FFFFFFu;
  return pixels;
}

}  // namespace

void TForm1::EnableCopyCommands() {
  const bool shown = Image1->Picture()->Graphic() != nullptr;
  CopyToFolder1->SetEnabled(shown && !shownPath_.empty());
  MoveToFolder1->SetEnabled(shown && !shownPath_.empty());
  Copy1->SetEnabled(shown);
}

void TForm1::CopyToFolder1Click(ui::TObject*) { CopyShownTo(false); }

void TForm1::MoveToFolder1Click(ui::TObject*) { CopyShownTo(true); }

void TForm1::CopyShownTo(bool move) {
  if (!Image1->Picture()->Graphic() || shownPath_.empty()) return;
  const std::wstring source = ui::FullPath(shownPath_);
  FolderDialog1->Title = move ? app::msg::MoveToFolderTitle : app::msg::CopyToFolderTitle;
  if (!FolderDialog1->Execute()) return;
  const std::wstring target = ui::JoinPath(FolderDialog1->Folder, ui::NamePart(source));
  // Its own folder: the file is there already.
  if (ui::SamePath(ui::FullPath(target), source)) return;
  // A folder of that name is not replaced: the system's refusal says so.
  const DWORD there = GetFileAttributesW(target.c_str());
  const bool replace = there != INVALID_FILE_ATTRIBUTES && !IsFolder(there);
  // A read-only file is not replaced, as the system refuses to delete it;
  // not every file system refuses a replacing move.
  if (replace && (there & FILE_ATTRIBUTE_READONLY)) ui::RaiseOSError(ERROR_ACCESS_DENIED);
  if (replace && !AskReplace(Handle(), target)) return;
  if (!move) {
    CopyTo(source, target, replace);
    return;
  }
  MoveTo(source, target, replace);
  FileGone(source);
}

void TForm1::Copy1Click(ui::TObject*) {
  view::TGraphic* graphic = Image1->Picture()->Graphic();
  if (!graphic) return;
  const std::wstring file = shownPath_.empty() ? std::wstring() : ui::FullPath(shownPath_);
  ui::PutPictureAndFile(Handle(), PixelsAsShown(*graphic, ui::ColorToRGB(Image1->Color())), file);
}
