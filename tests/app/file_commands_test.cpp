// Edit > delete and rename, in the real main window: Del and Shift+Del from
// the file list and the display area, the system's and our own questions,
// the rename dialog, the file list and the picture shown afterwards, and
// every failure leaving the file as it was, in the system's words.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "fixtures/bmp.h"
#include "fixtures/jpeg.h"
#include "harness.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/application.h"
#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/menus.h"
#include "ui/paths.h"
#include "ui/rename_dialog.h"
#include "view/image.h"
#include "view/jpeg_image.h"

namespace {

using tavik_test::App;

std::string Narrow(const std::wstring& s) {
  std::string out(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr)),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  out.pop_back();
  return out;
}

// Wine's Recycle Bin is the freedesktop.org trash under XDG_DATA_HOME: the
// file goes to Trash\files, and Trash\info\<its name there>.trashinfo says
// where it came from ("Path=" and the Unix path). The process gets a trash
// of its own, set before the shell first uses one, so that the user's
// stays out of it and runs side by side stay apart.
class PrivateTrash {
 public:
  PrivateTrash() : dir_(L"tavik-trash-" + std::to_wstring(GetCurrentProcessId())) {
    SetEnvironmentVariableW(L"XDG_DATA_HOME", Utf16(UnixPath(dir_.Path())).c_str());
  }
  // The bytes of the file trashed from the path, empty if none was.
  std::vector<std::uint8_t> Holding(const std::wstring& original) const {
    const std::string from = "Path=" + UnixPath(original) + "\n";
    const std::wstring info = dir_.Path() + L"\\Trash\\info\\";
    WIN32_FIND_DATAW fd{};
    const ui::UniqueFind find(FindFirstFileW((info + L"*.trashinfo").c_str(), &fd));
    if (!find) return {};
    do {
      const std::vector<std::uint8_t> text = tavik_test::ReadBytes(info + fd.cFileName);
      if (std::string(text.begin(), text.end()).find(from) == std::string::npos) continue;
      std::wstring name = fd.cFileName;
      name.resize(name.size() - std::wstring(L".trashinfo").size());
      return tavik_test::ReadBytes(dir_.Path() + L"\\Trash\\files\\" + name);
    } while (FindNextFileW(find.Get(), &fd));
    return {};
  }

 private:
  static std::string UnixPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    char* unix = toUnix(ui::FullPath(path).c_str());
    if (!unix) return {};
    std::string out = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
  }
  static std::wstring Utf16(const std::string& s) {
    std::wstring out(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), static_cast<int>(out.size()));
    out.pop_back();
    return out;
  }
  tavik_test::TempDir dir_;
};

const PrivateTrash& Trash() {
  static const PrivateTrash trash;
  return trash;
}

int FolderNumber() {
  static int made = 0;
  return ++made;
}

// Three pictures of their own colours, in a folder of the test's own (the
// browser lists nothing new for the folder it already shows).
class PictureFolder : public tavik_test::TempDir {
 public:
  PictureFolder()
      : TempDir(L"tavik-edit-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(FolderNumber())) {}
  ~PictureFolder() { SetCurrentDirectoryW(L"C:\\"); }
  std::wstring At(const std::wstring& name) const { return Path() + L"\\" + name; }
};

constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 160, 0), kBlue = RGB(0, 0, 200);

std::vector<std::uint8_t> Picture(COLORREF colour) { return fixtures::SolidBmp24(40, 30, colour); }

// What the system says to a code, as the error box shows it.
std::wstring SystemText(unsigned long code) { return ui::SysErrorMessage(code); }

struct Box {
  std::wstring caption, text;
  bool ours = false;  // captioned with the application's title
};

// Waits for the next box or dialog of the system kind, notes it, presses the button.
Box Answer(int button) {
  Box seen;
  HWND box = tavik_test::WaitForOwnWindow(L"#32770", nullptr, tavik_test::kHungMs);
  if (!box) return {L"<none>", L"", false};
  const tavik_test::BoxView view = tavik_test::ReadMessageBox(box);
  seen.caption = view.caption;
  seen.text = view.text;
  seen.ours = view.caption == ui::Application->Title();
  PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
  tavik_test::WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); });
  return seen;
}

struct RenameSeen {
  bool shown = false;
  std::wstring caption, text;
  DWORD selStart = 0, selEnd = 0;
  bool focused = false;
};

// Waits for the rename dialog, notes how it opened, types the name and
// presses Enter (or Esc).
RenameSeen AnswerRename(const std::wstring& typed, bool confirm) {
  RenameSeen seen;
  HWND dialog = tavik_test::WaitForOwnWindow(L"TavikForm", L"Переименовать", tavik_test::kHungMs);
  if (!dialog) return seen;
  seen.shown = true;
  seen.caption = tavik_test::OwnTextOf(dialog);
  HWND edit = RenameDialog->Edit1->Handle();
  seen.focused = tavik_test::WaitForFocus(edit);
  seen.text = tavik_test::OwnTextOf(edit);
  tavik_test::EditSelection(edit, seen.selStart, seen.selEnd);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()), SMTO_ABORTIFHUNG,
                      tavik_test::kHungMs, &ignored);
  tavik_test::PostKey(edit, confirm ? VK_RETURN : VK_ESCAPE);
  tavik_test::WaitFor([dialog] { return !IsWindowVisible(dialog); });
  return seen;
}

class FileCommands : public testing::Test {
 protected:
  void SetUp() override {
    Trash();
    form_ = &App();
    list_ = form_->FileListBox1;
  }
  void TearDown() override {
    tavik_test::CloseEverything();
    tavik_test::PumpPending();
    // Out of the test's folder, so that it can go.
    form_->DirectoryListBox1->SetDirectory(tavik_test::TempFolder());
    tavik_test::PumpPending();
  }
  // a, b and c in the folder, `shown` of them shown and selected.
  void ShowIn(const PictureFolder& folder, const std::wstring& shown) {
    folder.Write(L"a.bmp", Picture(kRed));
    folder.Write(L"b.bmp", Picture(kGreen));
    folder.Write(L"c.bmp", Picture(kBlue));
    Open(folder.At(shown));
  }
  void Open(const std::wstring& path) {
    form_->OpenPath(path);
    tavik_test::PumpPending();
  }
  std::vector<std::wstring> Entries() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < list_->Count(); ++i) out.push_back(list_->Item(i));
    return out;
  }
  std::wstring Selected() const {
    const int i = list_->ItemIndex();
    return i < 0 ? L"" : list_->Item(i);
  }
  bool PictureShown() const { return form_->Image1->Picture()->Graphic() != nullptr; }
  // The colour the screen shows inside the picture, once it has painted.
  COLORREF ShownColour() const {
    tavik_test::PumpPending();
    return tavik_test::CaptureClient(form_->Image1->Handle()).At(5, 5);
  }
  // Presses, and answers on a watcher thread what the press brings up.
  // A box beyond those is closed and noted, so that a fault fails the
  // test rather than holding it up.
  void WithAnswers(const std::function<void()>& press, const std::function<void()>& answers) {
    std::atomic<bool> answered{false}, finished{false};
    std::vector<std::wstring> strays;
    tavik_test::Watcher watcher([&] {
      answers();
      answered = true;
      while (!finished) {
        for (HWND box : tavik_test::OwnWindows(L"#32770")) {
          const tavik_test::BoxView view = tavik_test::ReadMessageBox(box);
          strays.push_back(view.caption + L": " + view.text);
          PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
          tavik_test::WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); });
        }
        Sleep(10);
      }
    });
    press();
    // Asked between two messages of the loop: once the answers are in,
    // what the press began has ended.
    EXPECT_TRUE(tavik_test::WaitFor([&] { return answered.load(); }));
    finished = true;
    EXPECT_TRUE(watcher.Join());
    tavik_test::PumpPending();
    for (const std::wstring& stray : strays) ADD_FAILURE() << "a box no one asked for: " << Narrow(stray);
  }

  TForm1* form_ = nullptr;
  browser::TFileListBox* list_ = nullptr;
};

// Where a key is pressed: the file list, or the picture.
enum class Place { List, Display };

void PressDelete(TForm1& form, Place place, bool shift) {
  HWND target = place == Place::List ? form.FileListBox1->Handle() : form.Image1->Handle();
  if (!shift) {
    tavik_test::PostKey(target, VK_DELETE);
    return;
  }
  // Shift from the real keyboard, held while Del comes.
  if (place == Place::List) form.FileListBox1->SetFocus();
  else SetFocus(form.Handle());
  tavik_test::PressKeys({VK_SHIFT, VK_DELETE});
}

TEST_F(FileCommands, TheEditMenuComesAfterViewAndIsGreyedWithNoPictureShown) {
  HMENU bar = GetMenu(form_->Handle());
  ASSERT_EQ(GetMenuItemCount(bar), 4);
  wchar_t text[128] = {};
  GetMenuStringW(bar, 3, text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Правка");
  HMENU edit = GetSubMenu(bar, 3);
  GetMenuStringW(edit, 0, text, 128, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"Удалить\t" + ui::ShortCutToText(VK_DELETE));
  GetMenuStringW(edit, 1, text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Переименовать\tF2");

  PictureFolder folder;
  folder.Write(L"junk.bmp", "Just text, more than 14 bytes.");
  const auto greyed = [&] {
    return std::vector<bool>{(GetMenuState(edit, 0, MF_BYPOSITION) & MF_GRAYED) != 0,
                             (GetMenuState(edit, 1, MF_BYPOSITION) & MF_GRAYED) != 0};
  };
  Open(folder.Write(L"pic.bmp", Picture(kRed)));
  EXPECT_EQ(greyed(), (std::vector<bool>{false, false})) << "a picture shown";
  Open(folder.At(L"junk.bmp"));
  ASSERT_FALSE(PictureShown());
  EXPECT_EQ(greyed(), (std::vector<bool>{true, true})) << "a file that is no picture";
  // Greyed, the keys do nothing either.
  tavik_test::BoxSentry sentry;
  tavik_test::PostKey(list_->Handle(), VK_DELETE);
  tavik_test::PostKey(list_->Handle(), VK_F2);
  tavik_test::PumpPending();
  EXPECT_TRUE(sentry.Stop().empty()) << "a dialog opened";
  EXPECT_FALSE(IsWindowVisible(RenameDialog->Handle()));
  EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"junk.bmp", L"pic.bmp"}));
}

struct DeleteCase {
  const char* name;
  const wchar_t* shown;
  Place place;
  bool shift;
  int answer;  // to the question asked first
  std::vector<std::wstring> entries;  // afterwards
  const wchar_t* nowShown;            // afterwards; null: no picture
  COLORREF colour;
  bool readOnly = false;
};

TEST_F(FileCommands, DeleteAsksThenTakesTheFileOutOfFolderAndListAndShowsTheNextPicture) {
  const std::vector<std::wstring> all{L"a.bmp", L"b.bmp", L"c.bmp"};
  const DeleteCase cases[] = {
      {"Del in the list: to the bin, the next shows", L"b.bmp", Place::List, false, IDYES,
       {L"a.bmp", L"c.bmp"}, L"c.bmp", kBlue},
      {"Del on the picture, the last: the one before shows", L"c.bmp", Place::Display, false, IDYES,
       {L"a.bmp", L"b.bmp"}, L"b.bmp", kGreen},
      {"Del on the first", L"a.bmp", Place::Display, false, IDYES, {L"b.bmp", L"c.bmp"}, L"b.bmp", kGreen},
      {"Del answered no", L"b.bmp", Place::List, false, IDNO, all, L"b.bmp", kGreen},
      {"Del on a read-only file: the bin takes it as the system does", L"b.bmp", Place::List, false, IDYES,
       {L"a.bmp", L"c.bmp"}, L"c.bmp", kBlue, true},
      {"Shift+Del in the list: for good", L"b.bmp", Place::List, true, IDYES, {L"a.bmp", L"c.bmp"}, L"c.bmp", kBlue},
      {"Shift+Del on the picture, the last", L"c.bmp", Place::Display, true, IDYES, {L"a.bmp", L"b.bmp"}, L"b.bmp",
       kGreen},
      {"Shift+Del answered no", L"a.bmp", Place::List, true, IDNO, all, L"a.bmp", kRed},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder;
    ShowIn(folder, c.shown);
    const std::wstring path = folder.At(c.shown);
    const std::vector<std::uint8_t> bytes = tavik_test::ReadBytes(path);
    if (c.readOnly) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    Box question;
    WithAnswers([&] { PressDelete(*form_, c.place, c.shift); }, [&] { question = Answer(c.answer); });
    // The system asks before the bin, we ask before deleting for good.
    EXPECT_EQ(question.ours, c.shift) << Narrow(question.caption);
    if (c.shift) {
      EXPECT_EQ(question.text, L"Удалить файл \"" + std::wstring(c.shown) + L"\" безвозвратно?");
    }
    const bool deleted = c.answer == IDYES;
    EXPECT_EQ(GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES, deleted);
    EXPECT_EQ(Trash().Holding(path), deleted && !c.shift ? bytes : std::vector<std::uint8_t>{})
        << "the bin's copy";
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(Selected(), c.nowShown);
    ASSERT_TRUE(PictureShown());
    EXPECT_EQ(ShownColour(), c.colour);
    EXPECT_TRUE(form_->Delete1->Enabled());
    // Walking goes on from there.
    tavik_test::PostKey(list_->Handle(), VK_HOME);
    tavik_test::PumpPending();
    EXPECT_EQ(Selected(), c.entries.front());
    EXPECT_EQ(ShownColour(), c.entries.front() == L"a.bmp" ? kRed : kGreen);
  }
}

TEST_F(FileCommands, DeletingTheOnlyPictureEmptiesTheViewerAndGreysTheCommands) {
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift+Del" : "Del");
    PictureFolder folder;
    const std::wstring path = folder.Write(L"only.bmp", Picture(kRed));
    Open(path);
    WithAnswers([&] { PressDelete(*form_, Place::List, shift); }, [] { Answer(IDYES); });
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(list_->Count(), 0);
    EXPECT_FALSE(PictureShown());
    EXPECT_FALSE(form_->Delete1->Enabled());
    EXPECT_FALSE(form_->Rename1->Enabled());
    EXPECT_FALSE(form_->Scale->Enabled());
  }
}

// A file that cannot go: held open by a program that shares nothing,
// read-only where only the bin would take it, or gone behind our back.
enum class Fault { HeldOpen, ReadOnly, Gone };

struct FaultCase {
  const char* name;
  Fault fault;
  bool shift;
  unsigned long code;  // the system's error
};

TEST_F(FileCommands, AFileThatCannotBeDeletedStaysAsItWasAndTheErrorBoxGivesTheSystemsWords) {
  const FaultCase cases[] = {
      {"held open, Del", Fault::HeldOpen, false, ERROR_SHARING_VIOLATION},
      {"held open, Shift+Del", Fault::HeldOpen, true, ERROR_SHARING_VIOLATION},
      {"read-only, Shift+Del", Fault::ReadOnly, true, ERROR_ACCESS_DENIED},
      {"gone, Del", Fault::Gone, false, ERROR_FILE_NOT_FOUND},
      {"gone, Shift+Del", Fault::Gone, true, ERROR_FILE_NOT_FOUND},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder;
    ShowIn(folder, L"b.bmp");
    const std::wstring path = folder.At(L"b.bmp");
    const std::vector<std::uint8_t> bytes = tavik_test::ReadBytes(path);
    ui::UniqueFile held;
    if (c.fault == Fault::HeldOpen)
      held.Reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (c.fault == Fault::ReadOnly) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    if (c.fault == Fault::Gone) DeleteFileW(path.c_str());
    std::vector<Box> boxes;
    WithAnswers([&] { PressDelete(*form_, Place::List, c.shift); },
                [&] {
                  // Our question comes only for a file that can go.
                  if (c.shift && c.fault == Fault::ReadOnly) boxes.push_back(Answer(IDYES));
                  boxes.push_back(Answer(IDOK));
                });
    held.Reset();
    ASSERT_FALSE(boxes.empty());
    const Box& error = boxes.back();
    EXPECT_TRUE(error.ours) << Narrow(error.caption);
    EXPECT_NE(error.text.find(SystemText(c.code)), std::wstring::npos) << Narrow(error.text);
    if (c.fault != Fault::Gone) {
      EXPECT_EQ(tavik_test::ReadBytes(path), bytes);
      EXPECT_EQ(Trash().Holding(path), std::vector<std::uint8_t>{});
    }
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"a.bmp", L"b.bmp", L"c.bmp"}));
    EXPECT_EQ(Selected(), L"b.bmp");
    ASSERT_TRUE(PictureShown());
    EXPECT_EQ(ShownColour(), kGreen);
  }
}

struct RenameCase {
  const char* name;
  const wchar_t* typed;
  bool confirm;
  unsigned long code;          // the system's error, 0 for none
  const wchar_t* nowNamed;     // on disk and in the list afterwards
  bool held;                   // open elsewhere, sharing nothing
};

TEST_F(FileCommands, RenameOffersTheNameWithoutItsExtensionAndRenamesInPlaceOrSaysWhyNot) {
  const RenameCase cases[] = {
      {"a new name", L"new name.bmp", true, 0, L"new name.bmp", false},
      {"another extension", L"b.dib", true, 0, L"b.dib", false},
      {"only the letter case", L"B.BMP", true, 0, L"B.BMP", false},
      {"cancelled", L"other.bmp", false, 0, L"b.bmp", false},
      {"unchanged", L"b.bmp", true, 0, L"b.bmp", false},
      {"the name of another file", L"c.bmp", true, ERROR_ALREADY_EXISTS, L"b.bmp", false},
      {"another file's name in other letters", L"C.BMP", true, ERROR_ALREADY_EXISTS, L"b.bmp", false},
      {"a character no name may have", L"b<1>.bmp", true, ERROR_INVALID_NAME, L"b.bmp", false},
      {"a stream's colon", L"b:1.bmp", true, ERROR_INVALID_NAME, L"b.bmp", false},
      {"a folder in it", L"..\\b.bmp", true, ERROR_INVALID_NAME, L"b.bmp", false},
      {"a device's name", L"NUL.bmp", true, ERROR_INVALID_NAME, L"b.bmp", false},
      {"nothing", L"", true, ERROR_INVALID_NAME, L"b.bmp", false},
      {"refused: held open", L"held.bmp", true, ERROR_SHARING_VIOLATION, L"b.bmp", true},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFolder folder;
    ShowIn(folder, L"b.bmp");
    const std::wstring path = folder.At(L"b.bmp");
    const std::vector<std::uint8_t> bytes = tavik_test::ReadBytes(path), others = tavik_test::ReadBytes(folder.At(L"c.bmp"));
    ui::UniqueFile held;
    if (c.held) held.Reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    RenameSeen dialog;
    std::vector<Box> boxes;
    WithAnswers([&] { tavik_test::PostKey(list_->Handle(), VK_F2); },
                [&] {
                  dialog = AnswerRename(c.typed, c.confirm);
                  if (c.code) boxes.push_back(Answer(IDOK));
                });
    held.Reset();
    ASSERT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.caption, L"Переименовать");
    EXPECT_TRUE(dialog.focused);
    EXPECT_EQ(dialog.text, L"b.bmp");
    EXPECT_EQ(dialog.selStart, 0u);
    EXPECT_EQ(dialog.selEnd, 1u) << "the name without its extension";
    if (c.code) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(boxes[0].ours) << Narrow(boxes[0].caption);
      EXPECT_NE(boxes[0].text.find(SystemText(c.code)), std::wstring::npos) << Narrow(boxes[0].text);
    }
    // On disk: the file under its name now, as it was, and nothing else changed.
    const std::wstring now = folder.At(c.nowNamed);
    WIN32_FIND_DATAW found{};
    const ui::UniqueFind find(FindFirstFileW(now.c_str(), &found));
    ASSERT_TRUE(static_cast<bool>(find));
    EXPECT_STREQ(found.cFileName, c.nowNamed);
    EXPECT_EQ(tavik_test::ReadBytes(now), bytes);
    EXPECT_EQ(tavik_test::ReadBytes(folder.At(L"c.bmp")), others);
    if (!ui::SamePath(now, path)) {
      EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW fd{};
    const ui::UniqueFind all(FindFirstFileW((folder.Path() + L"\\*").c_str(), &fd));
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(fd.cFileName);
    } while (FindNextFileW(all.Get(), &fd));
    EXPECT_EQ(files.size(), 3u) << "a file left behind or lost";
    // The list keeps its order, the renamed file in its place, selected and shown.
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"a.bmp", c.nowNamed, L"c.bmp"}));
    EXPECT_EQ(Selected(), c.nowNamed);
    EXPECT_TRUE(ui::SamePath(list_->SelectedFilePath(), now));
    ASSERT_TRUE(PictureShown());
    EXPECT_EQ(ShownColour(), kGreen);
  }
}

TEST_F(FileCommands, RenameSelectsTheWholeNameWhenThereIsNoExtension) {
  const struct {
    const wchar_t* name;
    DWORD end;
  } cases[] = {{L"photo.2024.bmp", 10}, {L".bmp", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(ui::NameEnd(c.name), static_cast<int>(c.end));
  }
  PictureFolder folder;
  Open(folder.Write(L".bmp", Picture(kRed)));
  RenameSeen dialog;
  WithAnswers([&] { tavik_test::PostKey(form_->Image1->Handle(), VK_F2); },
              [&] { dialog = AnswerRename(L"", false); });
  ASSERT_TRUE(dialog.shown);
  EXPECT_EQ(dialog.selStart, 0u);
  EXPECT_EQ(dialog.selEnd, 4u);
}

// JPEG pictures are kept when left, for a step back: never one of a file
// deleted, and one renamed under its new name.
class FileCommandsReadAhead : public FileCommands {
 protected:
  std::vector<std::uint8_t> Photo(int quality) {
    fixtures::JpegShape shape;
    shape.width = 320;
    shape.height = 240;
    shape.quality = quality;
    return fixtures::MakeJpeg(shape);
  }
  void Walk(const PictureFolder& folder) {
    for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg"}) folder.Write(name, Photo(70 + 10 * (name[0] - L'a')));
    Open(folder.At(L"a.jpg"));
    Step(VK_DOWN, 1);
    ASSERT_TRUE(ui::SamePath(form_->ReadAhead().KeptPath(), folder.At(L"a.jpg")));
  }
  view::TJPEGImage* Jpeg() const { return dynamic_cast<view::TJPEGImage*>(form_->Image1->Picture()->Graphic()); }
  void Step(UINT vk, int index) {
    tavik_test::PostKey(list_->Handle(), vk);
    ASSERT_TRUE(tavik_test::WaitFor(
        [&] { return list_->ItemIndex() == index && Jpeg() && Jpeg()->DecodedBitmap(); }));
    tavik_test::PumpPending();
  }
};

TEST_F(FileCommandsReadAhead, APictureDeletedIsNotKeptForAStepBack) {
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift+Del" : "Del");
    PictureFolder folder;
    Walk(folder);
    WithAnswers([&] { PressDelete(*form_, Place::List, shift); }, [] { Answer(IDYES); });
    ASSERT_EQ(Entries(), (std::vector<std::wstring>{L"a.jpg", L"c.jpg"}));
    EXPECT_EQ(Selected(), L"c.jpg");
    const view::TReadAhead& ahead = form_->ReadAhead();
    EXPECT_FALSE(ui::SamePath(ahead.KeptPath(), folder.At(L"b.jpg"))) << "the file deleted is kept";
    EXPECT_FALSE(ui::SamePath(ahead.Path(), folder.At(L"b.jpg")));
    Step(VK_UP, 0);
    EXPECT_TRUE(Jpeg()->HoldsData(tavik_test::ReadBytes(folder.At(L"a.jpg")).data(),
                                  tavik_test::ReadBytes(folder.At(L"a.jpg")).size()));
  }
}

TEST_F(FileCommandsReadAhead, APictureRenamedIsKeptUnderItsNewNameAndShownFromThereOnAStepBack) {
  PictureFolder folder;
  Walk(folder);
  WithAnswers([&] { tavik_test::PostKey(list_->Handle(), VK_F2); }, [] { AnswerRename(L"x.jpg", true); });
  ASSERT_EQ(Entries(), (std::vector<std::wstring>{L"a.jpg", L"x.jpg", L"c.jpg"}));
  Step(VK_DOWN, 2);
  EXPECT_TRUE(ui::SamePath(form_->ReadAhead().KeptPath(), folder.At(L"x.jpg")));
  const int handOvers = form_->ReadAheadHandOvers();
  Step(VK_UP, 1);
  EXPECT_EQ(form_->ReadAheadHandOvers(), handOvers + 1) << "decoded again instead of shown from what was kept";
  const std::vector<std::uint8_t> renamed = tavik_test::ReadBytes(folder.At(L"x.jpg"));
  EXPECT_TRUE(Jpeg()->HoldsData(renamed.data(), renamed.size()));
}

}  // namespace
