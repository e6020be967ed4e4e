// The folder browser in the real main window: the drive box, the folder
// list and the file list over a folder tree the test makes, driven with
// real messages. Only the drives and the file system's failures are faked.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwctype>
#include <iterator>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "app/unit1.h"
#include "browser/directory_list_box.h"
#include "browser/drive_combo_box.h"
#include "browser/file_list_box.h"
#include "browser/file_system.h"
#include "fixtures/bmp.h"
#include "fixtures/bytes.h"
#include "harness.h"
#include "test_files.h"
#include "ui/application.h"
#include "ui/exceptions.h"
#include "ui/system_facts.h"
#include "view/image.h"

namespace {

const std::wstring kPictureMask = L"*.tiff;*.tif;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";

using tavik_test::App;
using tavik_test::WaitFor;
using tavik_test::RemoveTree;

// ---- the fixture tree, made by the test

std::wstring TempRoot() { return tavik_test::TempPath() + L"tavik-browser-" + std::to_wstring(GetCurrentProcessId()); }

void MakeDir(const std::wstring& path, DWORD attributes = 0) {
  CreateDirectoryW(path.c_str(), nullptr);
  if (attributes) SetFileAttributesW(path.c_str(), attributes);
}

void WriteFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(tavik_test::WriteBytes(path, bytes)) << "cannot write a fixture file";
}
void WriteFile(const std::wstring& path, const std::string& text) {
  WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A 24-bit bitmap file of the size, filled with one colour.
fixtures::Bytes Bmp(int w, int h, COLORREF colour = RGB(128, 128, 128)) {
  return fixtures::SolidBmp24(w, h, colour, {false, true});
}

// root/   pictures of every kind, a text file, hidden, system and read-only pictures
//   Zeta/ alpha/ Beta/ pics/ many/   listed; .secret/ (hidden) and sysdir/ (system) not
//   alpha/ holds no pictures; pics/ four bitmaps of different sizes; many/ 150 bitmaps
struct Fixture {
  std::wstring root = TempRoot();
  std::wstring Path(const std::wstring& rel) const { return root + L"\\" + rel; }
  Fixture() {
    RemoveTree(root);
    MakeDir(root);
    for (const wchar_t* name : {L"b.bmp", L"C.JPG", L"d.Jpeg", L"e.ico", L"f.emf", L"g.WMF", L"a.bmp"})
      WriteFile(Path(name), Bmp(2, 2));
    WriteFile(Path(L"notes.txt"), "text");
    WriteFile(Path(L"picture.bmp.txt"), "text");
    WriteFile(Path(L"hidden.bmp"), Bmp(2, 2));
    SetFileAttributesW(Path(L"hidden.bmp").c_str(), FILE_ATTRIBUTE_HIDDEN);
    WriteFile(Path(L"system.jpg"), Bmp(2, 2));
    SetFileAttributesW(Path(L"system.jpg").c_str(), FILE_ATTRIBUTE_SYSTEM);
    WriteFile(Path(L"readonly.bmp"), Bmp(2, 2));
    SetFileAttributesW(Path(L"readonly.bmp").c_str(), FILE_ATTRIBUTE_READONLY);
    for (const wchar_t* name : {L"Zeta", L"alpha", L"Beta", L"pics", L"many"}) MakeDir(Path(name));
    MakeDir(Path(L"folder.bmp"));
    MakeDir(Path(L".secret"), FILE_ATTRIBUTE_HIDDEN);
    MakeDir(Path(L"sysdir"), FILE_ATTRIBUTE_SYSTEM);
    WriteFile(Path(L"alpha\\readme.txt"), "text");
    const int sizes[] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) WriteFile(Path(L"pics\\p" + std::to_wstring(i) + L".bmp"), Bmp(sizes[i], sizes[i] + 1));
    for (int i = 0; i < 150; ++i) {
      wchar_t name[32];
      swprintf(name, 32, L"many\\m%03d.bmp", 149 - i);
      WriteFile(Path(name), Bmp(1, 1));
    }
  }
  ~Fixture() {
    SetCurrentDirectoryW(L"C:\\");
    RemoveTree(root);
  }
};

const Fixture& Tree() {
  static Fixture fixture;
  return fixture;
}

// The text a list control itself holds for entry i, as a screen reader asks it.
std::wstring ControlText(HWND wnd, UINT lenMsg, UINT textMsg, int i) {
  const LRESULT length = SendMessageW(wnd, lenMsg, static_cast<WPARAM>(i), 0);
  if (length < 0) return L"<none>";
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(wnd, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

// The entries as the list draws them; the control must hold the same names.
std::vector<std::wstring> Items(const browser::TBrowserListBox& list) {
  std::vector<std::wstring> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Item(i));
  std::vector<std::wstring> held;
  if (list.HandleAllocated()) {
    const int count = static_cast<int>(SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) held.push_back(ControlText(list.Handle(), LB_GETTEXTLEN, LB_GETTEXT, i));
    EXPECT_EQ(held, out) << "the list control does not hold the names it shows";
  }
  return out;
}

std::wstring CurrentDir() { return browser::Fs().CurrentDir(); }

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

std::wstring Lower(std::wstring s) {
  CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// Counts the runs of FileListBox1DblClick and what SelectedFilePath gave
// each, around the window's own handler.
class LoadSpy {
 public:
  LoadSpy() : list_(*Form1->FileListBox1), saved_(list_.OnClick) {
    list_.OnClick = [this](ui::TObject* sender) {
      paths.push_back(list_.SelectedFilePath());
      saved_(sender);
    };
  }
  LoadSpy(const LoadSpy&) = delete;
  LoadSpy& operator=(const LoadSpy&) = delete;
  ~LoadSpy() { list_.OnClick = saved_; }
  std::vector<std::wstring> paths;

 private:
  browser::TFileListBox& list_;
  ui::TNotifyEvent saved_;
};

// Tests that move the process's current folder behind the browser's back
// put it back, so the next test finds it where the browser left it.
class CwdRestore {
 public:
  CwdRestore() : saved_(browser::Fs().CurrentDir()) {}
  CwdRestore(const CwdRestore&) = delete;
  CwdRestore& operator=(const CwdRestore&) = delete;
  ~CwdRestore() { SetCurrentDirectoryW(saved_.c_str()); }

 private:
  std::wstring saved_;
};

class FsSwap {
 public:
  explicit FsSwap(browser::FileSystem* fs) { browser::SetFileSystem(fs); }
  FsSwap(const FsSwap&) = delete;
  FsSwap& operator=(const FsSwap&) = delete;
  ~FsSwap() { browser::SetFileSystem(nullptr); }
};

// Opens a folder as the user would: highlight its entry, press Enter.
void OpenByEnter(browser::TDirectoryListBox& dirs, const std::wstring& name) {
  int index = -1;
  for (int i = 0; i < dirs.Count(); ++i)
    if (_wcsicmp(dirs.Item(i).c_str(), name.c_str()) == 0) index = i;
  ASSERT_GE(index, 0) << "no entry " << std::string(name.begin(), name.end());
  dirs.SetItemIndex(index);
  PostMessageW(dirs.Handle(), WM_KEYDOWN, VK_RETURN, 1);
  tavik_test::PumpPending();
}

browser::TFileListBox& ShowFolder(const std::wstring& dir, const std::wstring& mask = kPictureMask) {
  TForm1& form = App();
  form.FileListBox1->SetMask(mask);
  form.DirectoryListBox1->SetDirectory(dir);
  return *form.FileListBox1;
}

// ---- the lists of the main window

TEST(BrowserWiring, TheDescriptionLinksDriveBoxFolderListAndFileListWithTheirLooks) {
  TForm1& form = App();
  EXPECT_EQ(form.DriveComboBox1->DirList(), form.DirectoryListBox1);
  EXPECT_EQ(form.DirectoryListBox1->FileList(), form.FileListBox1);
  EXPECT_EQ(form.DirectoryListBox1->Font().Name, L"MS Sans Serif");
  EXPECT_EQ(form.FileListBox1->Font().Color, ui::clGray);
  EXPECT_EQ(form.FileListBox1->Color(), ui::clWhite);
  EXPECT_EQ(form.DriveComboBox1->Font().Name, L"Verdana");
  // Entry heights: 13 as described, at least 16 with folder glyphs, at least 11 with drive glyphs.
  EXPECT_EQ(SendMessageW(form.FileListBox1->Handle(), LB_GETITEMHEIGHT, 0, 0), 13);
  EXPECT_GE(SendMessageW(form.DirectoryListBox1->Handle(), LB_GETITEMHEIGHT, 0, 0), 16);
  EXPECT_GE(SendMessageW(form.DriveComboBox1->Handle(), CB_GETITEMHEIGHT, 0, 0), 11);
  // The browser opened where the process was started.
  EXPECT_EQ(form.DirectoryListBox1->Directory(), form.FileListBox1->Directory());
}

TEST(FolderList, ShowsAncestorsCurrentAndVisibleSubfoldersSortedWithTheirPaths) {
  const Fixture& tree = Tree();
  TForm1& form = App();
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  dirs.SetDirectory(tree.root);
  const std::wstring p = dirs.Directory();
  EXPECT_EQ(_wcsicmp(p.c_str(), tree.root.c_str()), 0);
  EXPECT_EQ(CurrentDir(), p);
  EXPECT_EQ(form.FileListBox1->Directory(), p);

  // C:\, each folder on the way, the current one, then the subfolders.
  std::vector<std::wstring> pieces;
  for (size_t start = 0, end; start <= p.size(); start = end + 1) {
    end = p.find(L'\\', start);
    if (end == std::wstring::npos) end = p.size();
    pieces.push_back(p.substr(start, end - start));
  }
  pieces[0] += L"\\";
  const std::vector<std::wstring> subfolders = {L"alpha", L"Beta", L"folder.bmp", L"many", L"pics", L"Zeta"};
  ASSERT_EQ(dirs.Entries().size(), pieces.size() + subfolders.size());
  std::wstring expectedPath = p.substr(0, 2);
  for (size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    const browser::TDirEntry& e = dirs.Entries()[i];
    EXPECT_EQ(e.name, pieces[i]);
    EXPECT_EQ(e.kind, i + 1 < pieces.size() ? browser::TDirEntryKind::Ancestor : browser::TDirEntryKind::Current);
    expectedPath = i == 0 ? pieces[0] : (i == 1 ? expectedPath : expectedPath + L"\\") + pieces[i];
    EXPECT_EQ(dirs.EntryPath(static_cast<int>(i)), expectedPath);
    EXPECT_EQ(dirs.Item(static_cast<int>(i)), dirs.KeepsCase() ? pieces[i] : Lower(pieces[i]));
  }
  for (size_t j = 0; j < subfolders.size(); ++j) {
    const int i = static_cast<int>(pieces.size() + j);
    SCOPED_TRACE(i);
    EXPECT_EQ(dirs.Entries()[static_cast<size_t>(i)].name, subfolders[j]);
    EXPECT_EQ(dirs.Entries()[static_cast<size_t>(i)].kind, browser::TDirEntryKind::Subfolder);
    EXPECT_EQ(dirs.EntryPath(i), p + L"\\" + subfolders[j]);
  }
  // The current entry is the highlighted one, and opening it changes nothing.
  EXPECT_EQ(dirs.ItemIndex(), static_cast<int>(pieces.size()) - 1);
  EXPECT_EQ(dirs.EntryPath(dirs.ItemIndex()), p);
  // The control holds every name shown (Items checks), the subfolders last.
  const std::vector<std::wstring> held = Items(dirs);
  ASSERT_EQ(held.size(), pieces.size() + subfolders.size());
  EXPECT_EQ(held.back(), dirs.KeepsCase() ? L"Zeta" : L"zeta");
}

TEST(FolderList, AtADriveRootTheRootIsTheCurrentEntryAndSubfolderPathsHaveOneBackslash) {
  TForm1& form = App();
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  dirs.SetDirectory(L"C:\\");
  ASSERT_GE(dirs.Entries().size(), 2u);
  EXPECT_EQ(dirs.Directory(), L"C:\\");
  EXPECT_EQ(dirs.Entries()[0].name, L"C:\\");
  EXPECT_EQ(dirs.Entries()[0].kind, browser::TDirEntryKind::Current);
  EXPECT_EQ(dirs.EntryPath(0), L"C:\\");
  EXPECT_EQ(dirs.ItemIndex(), 0);
  EXPECT_EQ(dirs.Entries()[1].kind, browser::TDirEntryKind::Subfolder);
  EXPECT_EQ(dirs.EntryPath(1), L"C:\\" + dirs.Entries()[1].name);
}

TEST(FolderList, EnterOpensTheHighlightedFolderAndAnAncestorTakesTheListBack) {
  const Fixture& tree = Tree();
  browser::TDirectoryListBox& dirs = *App().DirectoryListBox1;
  dirs.SetDirectory(tree.root);
  const std::wstring root = dirs.Directory();
  OpenByEnter(dirs, L"pics");
  EXPECT_EQ(dirs.Directory(), root + L"\\pics");
  EXPECT_EQ(Form1->FileListBox1->Directory(), root + L"\\pics");
  EXPECT_EQ(CurrentDir(), root + L"\\pics");
  // pics is now current; the entry above it is the fixture root.
  const int current = dirs.ItemIndex();
  dirs.SetItemIndex(current - 1);
  PostMessageW(dirs.Handle(), WM_KEYDOWN, VK_RETURN, 1);
  tavik_test::PumpPending();
  EXPECT_EQ(dirs.Directory(), root);
  // A single click only moves the highlight; a double-click opens.
  RECT r{};
  const int zeta = dirs.Count() - 1;
  SendMessageW(dirs.Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(zeta), 0);
  SendMessageW(dirs.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(zeta), reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM(r.left + 30, r.top + 4);
  PostMessageW(dirs.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(dirs.Handle(), WM_LBUTTONUP, 0, at);
  tavik_test::PumpPending();
  EXPECT_EQ(dirs.ItemIndex(), zeta);
  EXPECT_EQ(dirs.Directory(), root);
  PostMessageW(dirs.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(dirs.Handle(), WM_LBUTTONUP, 0, at);
  WaitFor([&] { return dirs.Directory() != root; });
  EXPECT_EQ(dirs.Directory(), root + L"\\Zeta");
}

// A server path without a drive letter, answered by a file system that
// lets us into any folder of it and finds nothing there.
class FakeShare : public browser::FileSystem {
 public:
  DWORD SetCurrentDir(const std::wstring& path) override {
    current = path;
    return 0;
  }
  std::wstring CurrentDir() override { return current; }
  DWORD VolumeFlags(const std::wstring& root) override {
    roots.push_back(root);
    return FILE_CASE_PRESERVED_NAMES;
  }
  DWORD Find(const std::wstring&, const std::function<void(const WIN32_FIND_DATAW&)>&) override { return 0; }
  std::wstring current = L"\\\\server\\share\\Pics\\Sub";
  std::vector<std::wstring> roots;
};

TEST(FolderList, InAServerPathTheShareIsTheTopEntryAndNoDriveIsShown) {
  TForm1& form = App();
  FakeShare share;
  FsSwap swap(&share);
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  dirs.SetDirectory(share.current);
  EXPECT_EQ(share.roots.back(), L"\\\\server\\share\\");
  ASSERT_EQ(Items(dirs), (std::vector<std::wstring>{L"\\\\server\\share\\", L"Pics", L"Sub"}));
  EXPECT_EQ(dirs.Entries()[2].kind, browser::TDirEntryKind::Current);
  EXPECT_EQ(dirs.EntryPath(0), L"\\\\server\\share\\");
  EXPECT_EQ(dirs.EntryPath(1), L"\\\\server\\share\\Pics");
  EXPECT_EQ(dirs.EntryPath(2), L"\\\\server\\share\\Pics\\Sub");
  EXPECT_EQ(dirs.Drive(), 0);
  EXPECT_EQ(form.FileListBox1->Directory(), share.current);
  // The share's root itself: one entry, the current one.
  dirs.SetDirectory(L"\\\\server\\share");
  ASSERT_EQ(dirs.Count(), 1);
  EXPECT_EQ(dirs.Entries()[0].kind, browser::TDirEntryKind::Current);
  // A drive box made here has no drive to show.
  auto box = std::make_unique<browser::TDriveComboBox>();
  box->SetParent(form.Panel3);
  box->SetVisible(false);
  box->CreateHandle();
  EXPECT_EQ(box->Drive(), 0);
  EXPECT_EQ(box->ItemIndex(), -1);
}

// ---- the file list

TEST(FileList, ListsOnlyVisiblePictureFilesSortedIgnoringCase) {
  const Fixture& tree = Tree();
  browser::TFileListBox& files = ShowFolder(tree.root);
  const std::vector<std::wstring> expected = {L"a.bmp", L"b.bmp", L"C.JPG", L"d.Jpeg",
                                              L"e.ico", L"f.emf", L"g.WMF", L"readonly.bmp"};
  EXPECT_EQ(Items(files), expected);
  EXPECT_EQ(CurrentDir(), files.Directory());
  // Nothing is selected after a listing.
  EXPECT_EQ(files.SelectedFilePath(), L"");
}

TEST(FileList, AFileMatchedByTwoPatternsIsListedTwice) {
  const Fixture& tree = Tree();
  browser::TFileListBox& files = ShowFolder(tree.root, L"*.bmp;a*");
  const std::vector<std::wstring> expected = {L"a.bmp", L"a.bmp", L"b.bmp", L"readonly.bmp"};
  EXPECT_EQ(Items(files), expected);
}

// The system's search answers by the 8.3 alias too, where the volume makes
// them: "a.tiff" is A~xxxx.TIF to it and "c.jpgx" C~xxxx.JPG. Without aliases
// the listing is the same, and the matching itself is checked on its own below.
TEST(FileList, EachFileIsListedOnceByItsLongNameWhateverItsAlias) {
  const std::wstring folder = TempRoot() + L"-aliases";
  RemoveTree(folder);
  MakeDir(folder);
  for (const wchar_t* name : {L"a.tiff", L"b.tif", L"c.jpgx", L"d.bmpold", L"e.pngs", L"long name.jpeg2",
                              L"photo.jpg_original", L"pic.pngx", L"holiday photo.jpeg"})
    WriteFile(folder + L"\\" + name, Bmp(2, 2));
  browser::TFileListBox& files = ShowFolder(folder);
  // "holiday photo.jpeg" is HOLIDA~1.JPE to the search: listed by its long name only.
  EXPECT_EQ(Items(files), (std::vector<std::wstring>{L"a.tiff", L"b.tif", L"holiday photo.jpeg"}));
  ShowFolder(Tree().root);
  RemoveTree(folder);
}

TEST(FileList, ALongNameMatchesAPatternAsTheSystemsSearchReadsIt) {
  const struct {
    const wchar_t *name, *pattern;
    bool matches;
  } cases[] = {
      {L"a.tiff", L"*.tiff", true},      {L"a.tiff", L"*.tif", false},   {L"b.tif", L"*.tiff", false},
      {L"B.TIF", L"*.tif", true},        {L"c.jpgx", L"*.jpg", false},   {L"long name.jpeg2", L"*.jpeg", false},
      {L"x.bmp.jpg", L"*.bmp", false},   {L"x.jpg.bmp", L"*.bmp", true}, {L"a.b.c", L"*.c", true},
      {L".bmp", L"*.bmp", true},         {L"bmp", L"*.bmp", false},      {L"a.bmp", L"a*", true},
      {L"ba.bmp", L"a*", false},         {L"README", L"*.*", true},      {L"a.b", L"*.*", true},
      {L"README", L"*.", true},          {L"a.b", L"*.", false},         {L"p1.bmp", L"p?.bmp", true},
      {L"p.bmp", L"p?.bmp", true},       {L"p12.bmp", L"p?.bmp", false}, {L"Ab.Jpeg", L"*B.jPEG", true},
      {L"a.bmp", L"", false},            {L"", L"*", true},              {L"photo", L"*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(browser::NameMatches(c.name, c.pattern), c.matches) << Narrow(c.name) << " against " << Narrow(c.pattern);
}

TEST(FileList, SelectedFilePathBelowARootAndAtARoot) {
  const Fixture& tree = Tree();
  browser::TFileListBox& files = ShowFolder(tree.root);
  files.SetItemIndex(1);
  EXPECT_EQ(files.SelectedFilePath(), files.Directory() + L"\\b.bmp");

  const std::wstring name = L"tavik-root-" + std::to_wstring(GetCurrentProcessId()) + L".bmp";
  WriteFile(L"C:\\" + name, Bmp(2, 2));
  ShowFolder(L"C:\\", name);
  DeleteFileW((L"C:\\" + name).c_str());
  ASSERT_EQ(files.Count(), 1);
  files.SetItemIndex(0);
  EXPECT_EQ(files.SelectedFilePath(), L"C:\\" + name);
  files.SetItemIndex(-1);
  EXPECT_EQ(files.SelectedFilePath(), L"");
}

// Passes everything to the real file system, noting the cursor after each
// file found.
class CursorWatch : public browser::FileSystem {
 public:
  DWORD Find(const std::wstring& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& each) override {
    // Only the file list's own search of the folder counts, and of what it
    // finds only the files.
    const bool fileList = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L"\\*") == 0;
    return browser::FileSystem::Find(pattern, [&](const WIN32_FIND_DATAW& fd) {
      each(fd);
      if (fileList && !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) cursors.push_back(GetCursor());
    });
  }
  std::vector<HCURSOR> cursors;
};

TEST(FileList, AHundredAndFiftyPicturesAreListedInOrderWithTheHourglassFromTheHundredth) {
  const Fixture& tree = Tree();
  ShowFolder(tree.Path(L"alpha"));
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), wait = LoadCursorW(nullptr, IDC_WAIT);
  SetCursor(arrow);
  CursorWatch watch;
  {
    FsSwap swap(&watch);
    ShowFolder(tree.Path(L"many"));
  }
  browser::TFileListBox& files = *Form1->FileListBox1;
  ASSERT_EQ(files.Count(), 150);
  for (int i = 0; i < 150; ++i) {
    wchar_t name[16];
    swprintf(name, 16, L"m%03d.bmp", i);
    EXPECT_EQ(files.Item(i), name);
  }
  // Found names 0..99 leave the cursor alone; the 101st brings the hourglass.
  ASSERT_EQ(watch.cursors.size(), 150u);
  EXPECT_EQ(watch.cursors[99], arrow);
  EXPECT_EQ(watch.cursors[100], wait);
  EXPECT_EQ(watch.cursors[149], wait);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST(FileList, DoesNotListBeforeItIsFirstShownThenListsAndTakesTheCurrentFolder) {
  const Fixture& tree = Tree();
  TForm1& form = App();
  CwdRestore restore;
  SetCurrentDirectoryW(L"C:\\");
  auto list = std::make_unique<browser::TFileListBox>();
  list->SetParent(form.Panel1);
  list->SetVisible(false);
  list->SetBounds(1, 120, 143, 100);
  list->CreateHandle();
  list->SetMask(kPictureMask);
  list->SetDirectory(tree.Path(L"pics"));
  tavik_test::PumpPending();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(CurrentDir(), L"C:\\");
  list->SetVisible(true);
  SetWindowPos(list->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  WaitFor([&] { return list->Count() > 0; });
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"p0.bmp", L"p1.bmp", L"p2.bmp", L"p3.bmp"}));
  EXPECT_EQ(CurrentDir(), tree.Path(L"pics"));
}

// ---- the first listing, after the window

// Folders whose entries exist only here: the folders themselves are real,
// their entries come from the table. Each search of one notes whether the
// window was on screen, with nothing left to paint, then.
// Never destroyed: the drive box's label threads may be in it when a test ends.
class FolderTable : public browser::FileSystem {
 public:
  struct Entry {
    std::wstring name;
    DWORD attributes;
  };
  std::vector<std::pair<std::wstring, std::vector<Entry>>> folders;
  HWND window = nullptr;
  std::vector<bool> paintedAtSearch;

  DWORD Find(const std::wstring& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& each) override {
    const size_t slash = pattern.rfind(L'\\');
    const std::wstring folder = pattern.substr(0, slash);
    for (const auto& [path, entries] : folders) {
      if (_wcsicmp(path.c_str(), folder.c_str()) != 0) continue;
      paintedAtSearch.push_back(window && IsWindowVisible(window) && Painted(window));
      for (const Entry& e : entries) {
        WIN32_FIND_DATAW fd{};
        fd.dwFileAttributes = e.attributes;
        wcsncpy(fd.cFileName, e.name.c_str(), MAX_PATH - 1);
        each(fd);
      }
      return 0;
    }
    return FileSystem::Find(pattern, each);
  }

 private:
  static bool Painted(HWND wnd) {
    bool clean = !GetUpdateRect(wnd, nullptr, FALSE);
    EnumChildWindows(
        wnd,
        [](HWND w, LPARAM lp) -> BOOL {
          if (IsWindowVisible(w) && GetUpdateRect(w, nullptr, FALSE)) *reinterpret_cast<bool*>(lp) = false;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&clean));
    return clean;
  }
};

FolderTable& Table() {
  static FolderTable* const table = new FolderTable;
  return *table;
}

// A folder of 3,000 JPEG names found in no order, with names the list leaves
// out among them, one real bitmap, the last name found first, and one
// subfolder; `listed` gets what the file list shows.
void MakeBigFolder(const std::wstring& folder, std::vector<std::wstring>& listed) {
  constexpr int kCount = 3000;
  std::vector<FolderTable::Entry> entries = {{L"zz.jpg", FILE_ATTRIBUTE_ARCHIVE}};
  entries.push_back({L"Sub.jpg", FILE_ATTRIBUTE_DIRECTORY});
  for (int k = 0; k < kCount; ++k) {
    const int i = (k * 1931) % kCount;
    wchar_t name[32];
    swprintf(name, 32, L"p%05d.jpg", i);
    entries.push_back({name, FILE_ATTRIBUTE_ARCHIVE});
    if (i % 500 == 0) {
      swprintf(name, 32, L"n%05d.txt", i);
      entries.push_back({name, FILE_ATTRIBUTE_ARCHIVE});
      swprintf(name, 32, L"h%05d.jpg", i);
      entries.push_back({name, FILE_ATTRIBUTE_HIDDEN});
    }
  }
  entries.push_back({L"p01500.bmp", FILE_ATTRIBUTE_ARCHIVE});
  WriteFile(folder + L"\\p01500.bmp", Bmp(3, 3));
  listed.clear();
  for (int i = 0; i < kCount; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"p%05d.jpg", i);
    if (i == 1500) listed.push_back(L"p01500.bmp");
    listed.push_back(name);
  }
  listed.push_back(L"zz.jpg");
  Table().folders = {{folder, entries}};
  Table().paintedAtSearch.clear();
}

// How many entries the list control itself holds, asked past every
// subclass: the asking does not make the list finish its fill.
size_t ControlCount(HWND list) {
  auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(list, GCLP_WNDPROC));
  return static_cast<size_t>(CallWindowProcW(proc, list, LB_GETCOUNT, 0, 0));
}

// A second main window, made as the program makes its own, started in the
// folder; gone with the object.
class StartedWindow {
 public:
  explicit StartedWindow(const std::wstring& folder) {
    SetCurrentDirectoryW(folder.c_str());
    ui::Application->CreateForm(form_);
    Table().window = form_->Handle();
    form_->ShowState(SW_SHOWNORMAL);
  }
  StartedWindow(const StartedWindow&) = delete;
  StartedWindow& operator=(const StartedWindow&) = delete;
  ~StartedWindow() {
    Table().window = nullptr;
    ui::Application->RemoveComponent(form_);
  }
  TForm1& Form() { return *form_; }
  // Waits until the first part of the first listing is in, the rest not yet.
  void WaitForFirstPart() {
    browser::TFileListBox& list = *form_->FileListBox1;
    ASSERT_TRUE(WaitFor([&] { return list.Count() > 0; }));
    ASSERT_GT(ControlCount(list.Handle()), 0u);
    ASSERT_LT(ControlCount(list.Handle()), static_cast<size_t>(list.Count())) << "the list was not filled in parts";
  }

 private:
  TForm1* form_ = nullptr;
};

TEST(StartFolder, TheWindowIsOnScreenBeforeTheFolderIsSearchedAndTheListEndsAsAPlainListing) {
  App();
  CwdRestore restore;
  tavik_test::TempDir dir;
  std::vector<std::wstring> listed;
  MakeBigFolder(dir.Path(), listed);
  FsSwap swap(&Table());
  StartedWindow started(dir.Path());
  browser::TFileListBox& list = *started.Form().FileListBox1;
  // One search for the folder list's subfolders, one for the file list.
  ASSERT_TRUE(WaitFor([&] { return ControlCount(list.Handle()) == listed.size(); }));
  tavik_test::PumpPending();
  EXPECT_EQ(Table().paintedAtSearch, (std::vector<bool>{true, true}))
      << "the folder was searched before the window was on screen and painted";
  EXPECT_EQ(Items(list), listed);
  const browser::TDirectoryListBox& dirs = *started.Form().DirectoryListBox1;
  ASSERT_FALSE(dirs.Entries().empty());
  EXPECT_EQ(dirs.Entries().back().name, L"Sub.jpg");
  EXPECT_EQ(dirs.Entries().back().kind, browser::TDirEntryKind::Subfolder);
  EXPECT_EQ(dirs.EntryPath(dirs.ItemIndex()), dir.Path());
  EXPECT_EQ(list.SelectedFilePath(), L"");
  EXPECT_EQ(CurrentDir(), dir.Path());
  // Listed again in one go, the folder gives the same.
  list.ReadFileNames();
  EXPECT_EQ(Items(list), listed);
}

TEST(StartFolder, AFolderOpenedWhileTheListFillsInPartsEndsWithThatFolderOnly) {
  App();
  CwdRestore restore;
  tavik_test::TempDir dir;
  std::vector<std::wstring> listed;
  MakeBigFolder(dir.Path(), listed);
  FsSwap swap(&Table());
  StartedWindow started(dir.Path());
  ASSERT_NO_FATAL_FAILURE(started.WaitForFirstPart());
  TForm1& form = started.Form();
  form.DirectoryListBox1->SetDirectory(Tree().Path(L"pics"));
  tavik_test::PumpPending();
  browser::TFileListBox& list = *form.FileListBox1;
  EXPECT_EQ(ControlCount(list.Handle()), 4u);
  EXPECT_EQ(Items(list), (std::vector<std::wstring>{L"p0.bmp", L"p1.bmp", L"p2.bmp", L"p3.bmp"}));
  EXPECT_EQ(CurrentDir(), list.Directory());
}

TEST(StartFolder, AClickAKeyOrAnOpenedFileBeforeTheListIsWholeActsOnTheWholeList) {
  App();
  CwdRestore restore;
  tavik_test::TempDir dir;
  std::vector<std::wstring> listed;
  MakeBigFolder(dir.Path(), listed);
  FsSwap swap(&Table());
  const struct {
    const char* what;
    std::function<void(TForm1&)> act;
    bool beforeListing;  // acts before the first listing, else while its parts go in
    int selects;         // the entry selected afterwards
    bool loadsByClick;   // the list's click handler ran for it
  } acts[] = {
      {"a click on the third name",
       [](TForm1& form) {
         HWND wnd = form.FileListBox1->Handle();
         RECT r{};
         auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(wnd, GCLP_WNDPROC));
         CallWindowProcW(proc, wnd, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
         const LPARAM at = MAKELPARAM(r.left + 5, r.top + 3);
         PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
         PostMessageW(wnd, WM_LBUTTONUP, 0, at);
       },
       false, 2, true},
      {"the last name's first letter typed",
       [](TForm1& form) {
         form.FileListBox1->SetFocus();
         PostMessageW(form.FileListBox1->Handle(), WM_CHAR, L'z', 1);
       },
       false, 3001, true},
      {"a letter typed before the folder was listed",
       [](TForm1& form) { PostMessageW(form.FileListBox1->Handle(), WM_CHAR, L'z', 1); }, true, 3001, true},
      {"a file opened in the folder",
       [&dir](TForm1& form) { form.OpenPath(dir.Path() + L"\\p01500.bmp"); }, false, 1500, false},
  };
  for (const auto& a : acts) {
    SCOPED_TRACE(a.what);
    StartedWindow started(dir.Path());
    if (!a.beforeListing) {
      ASSERT_NO_FATAL_FAILURE(started.WaitForFirstPart());
    }
    TForm1& form = started.Form();
    browser::TFileListBox& list = *form.FileListBox1;
    std::vector<std::wstring> clicked;
    tavik_test::HandlerSwap spy(list.OnClick, [&](ui::TObject*) { clicked.push_back(list.SelectedFilePath()); });
    a.act(form);
    const std::wstring path = dir.Path() + L"\\" + listed[static_cast<size_t>(a.selects)];
    if (a.loadsByClick) {
      ASSERT_TRUE(WaitFor([&] { return !clicked.empty(); }));
      EXPECT_EQ(clicked, std::vector<std::wstring>{path});
    }
    tavik_test::PumpPending();
    EXPECT_EQ(ControlCount(list.Handle()), listed.size());
    EXPECT_EQ(list.ItemIndex(), a.selects);
    EXPECT_EQ(list.SelectedFilePath(), path);
  }
}

// ---- selecting a file loads it

TEST(FileSelection, DownArrowThreeTimesLoadsThreePicturesOneAfterAnother) {
  const Fixture& tree = Tree();
  browser::TFileListBox& files = ShowFolder(tree.Path(L"pics"));
  ASSERT_EQ(files.Count(), 4);
  files.SetFocus();
  files.SetItemIndex(0);
  LoadSpy spy;
  for (int i = 0; i < 3; ++i) {
    PostMessageW(files.Handle(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(files.Handle(), WM_KEYUP, VK_DOWN, 1u | (3u << 30));
    WaitFor([&] { return spy.paths.size() == static_cast<size_t>(i + 1); });
  }
  const std::wstring dir = files.Directory();
  EXPECT_EQ(spy.paths, (std::vector<std::wstring>{dir + L"\\p1.bmp", dir + L"\\p2.bmp", dir + L"\\p3.bmp"}));
  // p3 is 40 by 41.
  EXPECT_EQ(Form1->Image1->Picture()->Width(), 40);
  EXPECT_EQ(Form1->Image1->Picture()->Height(), 41);
}

TEST(FileSelection, AMouseClickOnANameLoadsIt) {
  const Fixture& tree = Tree();
  browser::TFileListBox& files = ShowFolder(tree.Path(L"pics"));
  LoadSpy spy;
  RECT r{};
  SendMessageW(files.Handle(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM(r.left + 5, r.top + 3);
  PostMessageW(files.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(files.Handle(), WM_LBUTTONUP, 0, at);
  WaitFor([&] { return !spy.paths.empty(); });
  ASSERT_EQ(spy.paths.size(), 1u);
  EXPECT_EQ(spy.paths[0], files.Directory() + L"\\p2.bmp");
  EXPECT_EQ(Form1->Image1->Picture()->Width(), 30);
}

class FakeTicks {
 public:
  // The read-ahead thread may ask the clock too.
  FakeTicks() { ui::SetTickCountSource([this] { return now.load(); }); }
  FakeTicks(const FakeTicks&) = delete;
  FakeTicks& operator=(const FakeTicks&) = delete;
  ~FakeTicks() { ui::SetTickCountSource(nullptr); }
  // Far from any real tick count, so no earlier keystroke is within 500 ms.
  std::atomic<unsigned long> now{GetTickCount() + 100000000UL};
};

TEST(FileSelection, TypeAheadAndBackspaceWithTheHalfSecondBuffer) {
  const Fixture& tree = Tree();
  browser::TFileListBox& files = ShowFolder(tree.root);
  // a.bmp b.bmp C.JPG d.Jpeg e.ico f.emf g.WMF readonly.bmp
  struct Step {
    unsigned long atMs;
    wchar_t key;
    const wchar_t* loads;  // the file loaded, or nullptr when nothing runs
  };
  const Step steps[] = {
      {0, L'c', L"C.JPG"},          // letter case ignored
      {100, L'.', L"C.JPG"},        // "c." still C.JPG: the selected entry loads again
      {200, L'x', nullptr},         // "c.x" matches nothing: nothing happens
      {800, L'r', L"readonly.bmp"},  // 600 ms later the buffer starts afresh
      {900, L'e', L"readonly.bmp"},  // "re"
      {1000, L'b', nullptr},         // "reb": no match
      {1100, L'\b', nullptr},        // back to "re": not empty, nothing runs
      {1200, L'\b', nullptr},        // "r": not empty, nothing runs
      {1300, L'\b', L"a.bmp"},       // empty: the first entry
      {1400, L'd', L"d.Jpeg"},       // right after Backspace emptied it: "d"
      {2000, L'\b', L"a.bmp"},       // nothing typed for 600 ms: first entry
      {2100, L'b', L"b.bmp"},        // "b"
      {2200, L'b', nullptr},         // "bb", not the next entry with b
      {2699, L'.', nullptr},         // 499 ms: still "bb."
      {3199, L'e', L"e.ico"},        // exactly 500 ms: afresh
  };
  FakeTicks ticks;
  LoadSpy spy;
  const unsigned long start = ticks.now;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.atMs);
    ticks.now = start + s.atMs;
    const size_t before = spy.paths.size();
    SendMessageW(files.Handle(), WM_CHAR, s.key, 1);
    if (!s.loads) {
      EXPECT_EQ(spy.paths.size(), before);
      continue;
    }
    ASSERT_EQ(spy.paths.size(), before + 1);
    EXPECT_EQ(spy.paths.back(), files.Directory() + L"\\" + s.loads);
    EXPECT_EQ(files.SelectedFilePath(), spy.paths.back());
  }
}

TEST(FileSelection, BackspaceInAnEmptyListLoadsTheEmptyPathAndEmptiesTheViewer) {
  const Fixture& tree = Tree();
  browser::TFileListBox& files = ShowFolder(tree.Path(L"pics"));
  FakeTicks ticks;
  {
    LoadSpy spy;
    SendMessageW(files.Handle(), WM_CHAR, L'p', 1);
    ASSERT_EQ(spy.paths.size(), 1u);
  }
  ASSERT_NE(Form1->Image1->Picture()->Graphic(), nullptr);
  ShowFolder(tree.Path(L"alpha"));
  ASSERT_EQ(files.Count(), 0);
  ticks.now += 1000;
  LoadSpy spy;
  SendMessageW(files.Handle(), WM_CHAR, L'\b', 1);
  ASSERT_EQ(spy.paths.size(), 1u);
  EXPECT_EQ(spy.paths[0], L"");
  EXPECT_EQ(Form1->Image1->Picture()->Graphic(), nullptr);
}

TEST(FileSelection, AListingAFolderChangeOrAMaskChangeLeavesThePictureOnShow) {
  const Fixture& tree = Tree();
  browser::TFileListBox& files = ShowFolder(tree.Path(L"pics"));
  files.SetItemIndex(0);
  SendMessageW(files.Handle(), WM_KEYDOWN, VK_DOWN, 1);
  const view::TGraphic* shown = Form1->Image1->Picture()->Graphic();
  ASSERT_NE(shown, nullptr);
  LoadSpy spy;
  ShowFolder(tree.root);                        // a folder change
  files.SetMask(L"*.bmp");                      // a new mask
  files.ReadFileNames();                        // a listing
  OpenByEnter(*Form1->DirectoryListBox1, L"alpha");  // a folder without pictures
  EXPECT_TRUE(spy.paths.empty());
  EXPECT_EQ(Form1->Image1->Picture()->Graphic(), shown);
  EXPECT_EQ(Form1->Image1->Picture()->Width(), 20);
}

// ---- failures

TEST(BrowserErrors, TheErrorCodeChoosesTheInOutErrorText) {
  const struct {
    unsigned long code;
    const wchar_t* text;
  } table[] = {
      {2, L"File not found"}, {3, L"Invalid filename"},        {4, L"Too many open files"},
      {5, L"File access denied"}, {100, L"Read beyond end of file"}, {101, L"Disk full"},
      {106, L"Invalid numeric input"}, {21, L"I/O error 21"},  {0, L"I/O error 0"},
      {1, L"I/O error 1"},    {102, L"I/O error 102"},
  };
  for (const auto& row : table) EXPECT_EQ(browser::InOutErrorMessage(row.code), row.text) << row.code;
}

TEST(BrowserErrors, AFolderRemovedBetweenListingAndOpeningLeavesBothListsAsTheyWere) {
  const Fixture& tree = Tree();
  TForm1& form = App();
  MakeDir(tree.Path(L"gone"));
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  browser::TFileListBox& files = ShowFolder(tree.root);
  const auto entriesBefore = Items(dirs);
  const auto filesBefore = Items(files);
  const std::wstring dirBefore = dirs.Directory();
  RemoveDirectoryW(tree.Path(L"gone").c_str());
  int gone = -1;
  for (int i = 0; i < dirs.Count(); ++i)
    if (dirs.Item(i) == L"gone") gone = i;
  ASSERT_GE(gone, 0);
  dirs.SetItemIndex(gone);
  try {
    dirs.OpenSelected();
    ADD_FAILURE() << "opening a removed folder succeeded";
  } catch (const ui::EInOutError& e) {
    EXPECT_STREQ(e.ClassName(), L"EInOutError");
    // Wine, like Windows, reports a missing folder as code 2.
    EXPECT_EQ(e.Message(), L"File not found");
  }
  EXPECT_EQ(dirs.Directory(), dirBefore);
  EXPECT_EQ(Items(dirs), entriesBefore);
  EXPECT_EQ(files.Directory(), dirBefore);
  EXPECT_EQ(Items(files), filesBefore);
}

// Drives of every kind; q: is a drive that is not ready.
class FakeDrives : public browser::FileSystem {
 public:
  DWORD LogicalDrives() override {
    return Bit('a') | Bit('c') | Bit('d') | Bit('q') | Bit('r') | Bit('x') | Bit('w') | Bit('y') | Bit('z');
  }
  UINT DriveType(const std::wstring& root) override {
    switch (root[0]) {
      case L'a': case L'q': return DRIVE_REMOVABLE;
      case L'c': return DRIVE_FIXED;
      case L'd': return DRIVE_CDROM;
      case L'r': return DRIVE_RAMDISK;
      case L'x': return DRIVE_NO_ROOT_DIR;
      case L'w': return DRIVE_UNKNOWN;
      default: return DRIVE_REMOTE;
    }
  }
  // Asked on the drive box's threads too.
  bool VolumeLabel(const std::wstring& root, std::wstring& label) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      modes.push_back(GetThreadErrorMode());
    }
    if (root[0] == L'c') label = L"System";
    else if (root[0] == L'r') label = L"RAM Disk";
    else if (root[0] == L'y') label = L"Share Label";
    else return false;
    return true;
  }
  bool RemoteName(wchar_t letter, std::wstring& name) override {
    if (letter != L'z') return false;
    name = L"\\\\Server\\Pictures";
    return true;
  }
  DWORD SetCurrentDir(const std::wstring& path) override {
    if (towlower(path[0]) == L'q') return 21;
    return browser::FileSystem::SetCurrentDir(path);
  }
  size_t Asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return modes.size();
  }
  std::vector<DWORD> modes;

 private:
  static DWORD Bit(char c) { return 1u << (c - 'a'); }
  std::mutex mutex_;
};

TEST(DriveBox, EntriesByDriveTypeWithLowerCaseLabelsReadWithoutPrompts) {
  TForm1& form = App();
  CwdRestore restore;
  SetCurrentDirectoryW(L"C:\\");
  FakeDrives fake;
  FsSwap swap(&fake);
  const UINT modeBefore = SetErrorMode(0);
  SetErrorMode(modeBefore & ~SEM_FAILCRITICALERRORS);
  DWORD threadModeBefore = 0;
  SetThreadErrorMode(0, &threadModeBefore);
  auto box = std::make_unique<browser::TDriveComboBox>();
  box->SetParent(form.Panel3);
  box->SetBounds(450, 3, 144, 22);
  box->CreateHandle();
  // The optical and network labels come from threads of the box's own.
  ASSERT_TRUE(WaitFor([&] { return fake.Asked() == 4 && box->Entries().size() > 5 &&
                                     box->Entries()[5].text == L"y: [share label]"; }));
  tavik_test::PumpPending();
  const struct {
    wchar_t letter;
    const wchar_t* text;
    browser::GlyphKind glyph;
  } expected[] = {
      {L'a', L"a:", browser::GlyphKind::Floppy},
      {L'c', L"c: [system]", browser::GlyphKind::HardDisk},
      {L'd', L"d: []", browser::GlyphKind::Optical},
      {L'q', L"q:", browser::GlyphKind::Floppy},
      {L'r', L"r: [ram disk]", browser::GlyphKind::Ram},
      {L'y', L"y: [share label]", browser::GlyphKind::Network},
      {L'z', L"z: \\\\server\\pictures", browser::GlyphKind::Network},
  };
  ASSERT_EQ(box->Entries().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(box->Entries()[i].letter, expected[i].letter);
    EXPECT_EQ(box->Entries()[i].text, expected[i].text);
    EXPECT_EQ(box->Entries()[i].glyph, expected[i].glyph);
    EXPECT_EQ(box->Items()[i], expected[i].text);
    EXPECT_EQ(ControlText(box->Handle(), CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<int>(i)), expected[i].text);
  }
  // Labels of fixed, optical, RAM and label-less network drives only, each
  // with prompts off on the thread that asks, and only there.
  EXPECT_EQ(fake.Asked(), 4u);
  for (DWORD m : fake.modes) EXPECT_TRUE(m & SEM_FAILCRITICALERRORS);
  EXPECT_EQ(GetErrorMode(), modeBefore & ~SEM_FAILCRITICALERRORS);
  EXPECT_EQ(GetThreadErrorMode(), 0u);
  SetThreadErrorMode(threadModeBefore, nullptr);
  SetErrorMode(modeBefore);
  // The process is on C:, so c: is shown.
  EXPECT_EQ(box->Drive(), L'c');
  EXPECT_EQ(box->ItemIndex(), 1);
}

// Drives whose labels hang as a network drive's does while the network
// times out: d: (optical) and y: (a network drive whose connection name
// fails) answer only once the test lets them, a: (removable) never. Asked
// on the GUI thread, they answer at once, so that the box cannot hang the
// test, and the asking is noted.
class HangingDrives : public browser::FileSystem {
 public:
  HangingDrives() : gui_(GetCurrentThreadId()) {
    for (auto& e : release_) e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  HangingDrives(const HangingDrives&) = delete;
  HangingDrives& operator=(const HangingDrives&) = delete;
  // A thread still in a call goes before the calls' object does.
  ~HangingDrives() {
    for (auto& e : release_) SetEvent(e);
    tavik_test::WaitFor([this] { return Inside() == 0; });
    for (auto& e : release_) CloseHandle(e);
  }
  DWORD LogicalDrives() override { return Bit('a') | Bit('c') | Bit('d') | Bit('v') | Bit('y') | Bit('z'); }
  UINT DriveType(const std::wstring& root) override {
    switch (root[0]) {
      case L'a': return DRIVE_REMOVABLE;
      case L'c': return DRIVE_FIXED;
      case L'd': return DRIVE_CDROM;
      default: return DRIVE_REMOTE;
    }
  }
  bool VolumeLabel(const std::wstring& root, std::wstring& label) override {
    const wchar_t letter = root[0];
    const bool hangs = letter == L'a' || letter == L'd' || letter == L'y';
    {
      std::lock_guard<std::mutex> lock(mutex_);
      asked_ += letter;
      if (hangs && GetCurrentThreadId() == gui_) askedOnGuiThread_ += letter;
    }
    if (hangs && GetCurrentThreadId() != gui_) {
      ++inside_;
      WaitForSingleObject(release_[letter == L'd' ? 0 : 1], tavik_test::kHungMs);
      --inside_;
    }
    if (letter == L'c') label = L"System";
    else if (letter == L'd') label = L"Holiday CD";
    else if (letter == L'y') label = L"Share Label";
    else return false;
    return true;
  }
  bool RemoteName(wchar_t letter, std::wstring& name) override {
    if (letter != L'z') return false;
    name = L"\\\\Server\\Pictures";
    return true;
  }
  std::wstring CurrentDir() override { return current; }

  void Release(wchar_t letter) { SetEvent(release_[letter == L'd' ? 0 : 1]); }
  int Inside() const { return inside_; }
  std::wstring Asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  std::wstring AskedOnGuiThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return askedOnGuiThread_;
  }
  std::wstring current = L"Y:\\";

 private:
  static DWORD Bit(char c) { return 1u << (c - 'a'); }
  const DWORD gui_;
  HANDLE release_[2];
  std::atomic<int> inside_{0};
  std::mutex mutex_;
  std::wstring asked_, askedOnGuiThread_;
};

std::wstring WindowText(HWND wnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

TEST(DriveBox, ALabelThatHangsHoldsUpNeitherTheBoxNorItsGoingAndIsFilledInWhenItComes) {
  TForm1& form = App();
  HangingDrives fake;
  FsSwap swap(&fake);
  auto box = std::make_unique<browser::TDriveComboBox>();
  box->SetParent(form.Panel3);
  box->SetBounds(450, 3, 144, 22);
  box->CreateHandle();
  tavik_test::PumpPending();
  // Made and on screen while the labels of d: and y: are still on their way.
  EXPECT_TRUE(IsWindowVisible(box->Handle()));
  ASSERT_EQ(fake.AskedOnGuiThread(), L"") << "the window waited on a drive";
  ASSERT_TRUE(WaitFor([&] { return fake.Inside() == 2; })) << "d: and y: are not asked aside (inside " << fake.Inside() << ", asked " << Narrow(fake.Asked()) << ")";
  const std::vector<std::wstring> waiting = {L"a:", L"c: [system]", L"d: []", L"v: []", L"y: []",
                                             L"z: \\\\server\\pictures"};
  auto texts = [&box] {
    std::vector<std::wstring> out;
    for (const auto& e : box->Entries()) out.push_back(e.text);
    return out;
  };
  auto held = [&box] {
    std::vector<std::wstring> out;
    const int n = static_cast<int>(SendMessageW(box->Handle(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) out.push_back(ControlText(box->Handle(), CB_GETLBTEXTLEN, CB_GETLBTEXT, i));
    return out;
  };
  EXPECT_EQ(texts(), waiting);
  EXPECT_EQ(held(), waiting);
  // The process is on y:, whose entry is shown while its label is away.
  EXPECT_EQ(box->Drive(), L'y');
  EXPECT_EQ(box->ItemIndex(), 4);
  EXPECT_EQ(WindowText(box->Handle()), L"y: []");

  // y:'s label comes: its entry has it, still selected and shown.
  fake.Release(L'y');
  ASSERT_TRUE(WaitFor([&] { return texts()[4] == L"y: [share label]"; }));
  std::vector<std::wstring> arrived = waiting;
  arrived[4] = L"y: [share label]";
  EXPECT_EQ(texts(), arrived);
  EXPECT_EQ(held(), arrived);
  EXPECT_EQ(box->Items(), arrived);
  EXPECT_EQ(box->ItemIndex(), 4);
  EXPECT_EQ(WindowText(box->Handle()), L"y: [share label]");

  // The box goes while d:'s label is away, without waiting for it; the
  // label that comes later finds no box and no window.
  box.reset();
  EXPECT_EQ(fake.Inside(), 1);
  fake.Release(L'd');
  ASSERT_TRUE(WaitFor([&] { return fake.Inside() == 0; }));
  tavik_test::PumpPending();
  // A removable drive shows no label: a card reader without a card is never asked.
  EXPECT_EQ(fake.Asked().find(L'a'), std::wstring::npos) << "asked: " << std::string(fake.Asked().begin(), fake.Asked().end());
}

TEST(DriveBox, ADriveThatIsNotReadyReportsIoError21AndRebuildsNothing) {
  const Fixture& tree = Tree();
  TForm1& form = App();
  browser::TFileListBox& files = ShowFolder(tree.Path(L"pics"));
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  const auto entriesBefore = Items(dirs);
  const auto filesBefore = Items(files);
  FakeDrives fake;
  FsSwap swap(&fake);
  try {
    form.DriveComboBox1->SetDrive(L'Q');
    ADD_FAILURE() << "a drive that is not ready was entered";
  } catch (const ui::EInOutError& e) {
    EXPECT_EQ(e.Message(), L"I/O error 21");
  }
  EXPECT_EQ(dirs.Directory(), tree.Path(L"pics"));
  EXPECT_EQ(Items(dirs), entriesBefore);
  EXPECT_EQ(Items(files), filesBefore);
  EXPECT_EQ(CurrentDir(), tree.Path(L"pics"));
  // The box stays on the picked drive, so picking it again is no change.
  EXPECT_EQ(form.DriveComboBox1->Drive(), L'q');
  form.DriveComboBox1->SetDrive(L'q');
}

TEST(DriveBox, ChoosingADriveGoesToItsOwnCurrentFolderAndTheSameDriveIsNoChange) {
  // Any second drive would do; Z: is the one every Wine prefix has.
  if (!(GetLogicalDrives() & (1u << ('Z' - 'A'))))
    GTEST_SKIP() << "needs a drive Z: beside C: (under Wine: the whole file system); this machine has none";
  const Fixture& tree = Tree();
  TForm1& form = App();
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  ShowFolder(tree.Path(L"pics"));
  form.DriveComboBox1->SetDrive(L'c');  // already there: nothing moves
  EXPECT_EQ(dirs.Directory(), tree.Path(L"pics"));
  // Z: is Wine's view of the whole file system; C: remembers where we were.
  form.DriveComboBox1->SetDrive(L'z');
  EXPECT_EQ(towlower(dirs.Directory()[0]), L'z');
  EXPECT_EQ(form.FileListBox1->Directory(), dirs.Directory());
  form.DriveComboBox1->SetDrive(L'C');
  EXPECT_EQ(dirs.Directory(), tree.Path(L"pics"));
  EXPECT_EQ(form.DriveComboBox1->Drive(), L'c');
  // A folder on another drive opened in the folder list moves the drive box along.
  dirs.SetDirectory(L"Z:\\");
  EXPECT_EQ(form.DriveComboBox1->Drive(), L'z');
  const int shown = form.DriveComboBox1->ItemIndex();
  ASSERT_GE(shown, 0);
  EXPECT_EQ(form.DriveComboBox1->Entries()[static_cast<size_t>(shown)].letter, L'z');
}

// What the application error dialog showed, read and closed by a second
// thread while the GUI thread sits in the box's own loop.
class ErrorBoxReader {
 public:
  ErrorBoxReader()
      : watcher_([this] {
          HWND box = tavik_test::WaitForOwnWindow(L"#32770", L"Tavik", tavik_test::kHungMs);
          if (!box) return;
          text = tavik_test::ReadMessageBox(box).text;
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          seen_ = true;
        }) {}
  bool Seen() const { return seen_; }
  std::wstring text;

 private:
  std::atomic<bool> seen_{false};
  tavik_test::Watcher watcher_;
};

TEST(BrowserErrors, EnterOnARemovedFolderShowsTheErrorDialogAndTheProgramGoesOn) {
  const Fixture& tree = Tree();
  browser::TDirectoryListBox& dirs = *App().DirectoryListBox1;
  MakeDir(tree.Path(L"gone"));
  ShowFolder(tree.root);
  const std::wstring before = dirs.Directory();
  RemoveDirectoryW(tree.Path(L"gone").c_str());
  ErrorBoxReader reader;
  OpenByEnter(dirs, L"gone");
  WaitFor([&] { return reader.Seen(); });
  tavik_test::PumpPending();
  EXPECT_TRUE(reader.Seen()) << "no error box";
  EXPECT_EQ(reader.text, L"File not found.");
  EXPECT_EQ(dirs.Directory(), before);
  // The browser still works afterwards.
  OpenByEnter(dirs, L"pics");
  EXPECT_EQ(dirs.Directory(), before + L"\\pics");
}

// ---- paths too long for the system

// The real file system, refusing paths by their length as Windows does
// without long paths (Windows 7, or its switch off): a current folder of
// more than MAX_PATH - 2 characters, a search pattern of MAX_PATH or more.
class NoLongPaths : public browser::FileSystem {
 public:
  DWORD SetCurrentDir(const std::wstring& path) override {
    if (path.size() > MAX_PATH - 2) return ERROR_FILENAME_EXCED_RANGE;
    return browser::FileSystem::SetCurrentDir(path);
  }
  DWORD Find(const std::wstring& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& each) override {
    if (pattern.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    return browser::FileSystem::Find(pattern, each);
  }
};

// A folder in dir whose full path has exactly that many characters.
std::wstring FolderOfLength(const tavik_test::TempDir& dir, size_t length) {
  const std::wstring path = dir.Path() + L"\\" + std::wstring(length - dir.Path().size() - 1, L'L');
  MakeDir(path);
  return path;
}

std::wstring TooLong(const std::wstring& folder) {
  return L"Путь к папке \"" + folder + L"\" длиннее, чем допускает Windows";
}

std::string Utf8(const std::wstring& w) {
  std::string out(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  out.pop_back();
  return out;
}

TEST(LongPaths, AFolderTooLongToEnterIsNamedInTheErrorDialogAndTheListsStay) {
  tavik_test::TempDir dir;
  const std::wstring parent = FolderOfLength(dir, 240);
  const std::wstring deeper = parent + L"\\" + std::wstring(20, L'D');
  MakeDir(deeper);
  ASSERT_EQ(GetFileAttributesW(deeper.c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD{FILE_ATTRIBUTE_DIRECTORY});
  TForm1& form = App();
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  NoLongPaths fs;
  FsSwap swap(&fs);
  browser::TFileListBox& files = ShowFolder(parent);
  const auto entriesBefore = Items(dirs);
  const auto filesBefore = Items(files);
  ErrorBoxReader reader;
  OpenByEnter(dirs, std::wstring(20, L'D'));
  WaitFor([&] { return reader.Seen(); });
  tavik_test::PumpPending();
  EXPECT_EQ(Utf8(reader.text), Utf8(TooLong(deeper) + L"."));
  EXPECT_EQ(dirs.Directory(), parent);
  EXPECT_EQ(Items(dirs), entriesBefore);
  EXPECT_EQ(files.Directory(), parent);
  EXPECT_EQ(Items(files), filesBefore);
  EXPECT_EQ(CurrentDir(), parent);
}

TEST(LongPaths, AFolderEnteredButRefusedItsListingIsNamedAndNothingMoves) {
  tavik_test::TempDir dir;
  const Fixture& tree = Tree();
  // In at 256 characters; "\*.*" makes the search 260.
  const std::wstring folder = FolderOfLength(dir, 256);
  MakeDir(folder + L"\\sub");
  TForm1& form = App();
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  browser::TFileListBox& files = ShowFolder(tree.root);
  const auto entriesBefore = Items(dirs);
  const auto filesBefore = Items(files);
  NoLongPaths fs;
  FsSwap swap(&fs);
  try {
    dirs.SetDirectory(folder);
    ADD_FAILURE() << "a folder whose listing was refused was shown";
  } catch (const ui::EInOutError& e) {
    EXPECT_EQ(Utf8(e.Message()), Utf8(TooLong(folder)));
  }
  EXPECT_EQ(dirs.Directory(), tree.root);
  EXPECT_EQ(Items(dirs), entriesBefore);
  EXPECT_EQ(files.Directory(), tree.root);
  EXPECT_EQ(Items(files), filesBefore);
  EXPECT_EQ(CurrentDir(), tree.root);
}

// Lets the folder in and the folder list's search through, and refuses the
// file list's one search of the folder, as the system refuses a search
// whose path is too long.
class RefusesTheFileSearch : public browser::FileSystem {
 public:
  DWORD Find(const std::wstring& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& each) override {
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L"\\*") == 0) return ERROR_FILENAME_EXCED_RANGE;
    return browser::FileSystem::Find(pattern, each);
  }
};

TEST(LongPaths, AFileListRefusedItsSearchSaysSoInsteadOfListingPartOfTheFolder) {
  tavik_test::TempDir dir;
  const std::wstring folder = FolderOfLength(dir, 253);
  WriteFile(folder + L"\\a.bmp", Bmp(2, 2));
  TForm1& form = App();
  ShowFolder(Tree().root);
  RefusesTheFileSearch fs;
  FsSwap swap(&fs);
  try {
    ShowFolder(folder);
    ADD_FAILURE() << "a refused search listed " << form.FileListBox1->Count() << " names without a word";
  } catch (const ui::EInOutError& e) {
    EXPECT_EQ(Utf8(e.Message()), Utf8(TooLong(folder)));
  }
  EXPECT_EQ(form.DirectoryListBox1->Directory(), folder);
  EXPECT_EQ(form.FileListBox1->Directory(), folder);
  EXPECT_EQ(Items(*form.FileListBox1), std::vector<std::wstring>{});
}

TEST(LongPaths, AStartFolderRefusedItsListingReportsFromTheMessageLoop) {
  tavik_test::TempDir dir;
  const std::wstring folder = FolderOfLength(dir, 256);
  MakeDir(folder + L"\\sub");
  TForm1& form = App();
  CwdRestore restore;
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  NoLongPaths fs;
  FsSwap swap(&fs);
  auto list = std::make_unique<browser::TDirectoryListBox>();
  list->SetParent(form.Panel1);
  list->SetVisible(false);
  list->CreateHandle();  // must not raise: that would fail the whole window
  ASSERT_FALSE(list->Entries().empty());
  EXPECT_EQ(list->Entries().back().kind, browser::TDirEntryKind::Current);
  ErrorBoxReader reader;
  WaitFor([&] { return reader.Seen(); });
  tavik_test::PumpPending();
  EXPECT_EQ(Utf8(reader.text), Utf8(TooLong(folder) + L"."));
}

// ---- links

TEST(BrowserLinks, ALinkIsDroppedWhenItsTargetIsDestroyed) {
  TForm1& form = App();
  auto box = std::make_unique<browser::TDriveComboBox>();
  auto dirs = std::make_unique<browser::TDirectoryListBox>();
  auto files = std::make_unique<browser::TFileListBox>();
  for (ui::TControl* c : {static_cast<ui::TControl*>(box.get()), static_cast<ui::TControl*>(dirs.get()),
                          static_cast<ui::TControl*>(files.get())}) {
    c->SetParent(form.Panel1);
    c->SetVisible(false);
    c->CreateHandle();
  }
  box->SetDirList(dirs.get());
  dirs->SetFileList(files.get());
  files.reset();
  EXPECT_EQ(dirs->FileList(), nullptr);
  dirs->SetDirectory(L"C:\\");  // no file list to tell any more
  EXPECT_EQ(dirs->Directory(), L"C:\\");
  dirs.reset();
  EXPECT_EQ(box->DirList(), nullptr);
  box.reset();
}

// ---- drawing

COLORREF PixelOf(HWND wnd, int x, int y) {
  HDC dc = GetDC(wnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(wnd, dc);
  return c;
}

TEST(BrowserDrawing, FolderGlyphsStandAtTheirOffsetsWithTheBackgroundShowingThrough) {
  const Fixture& tree = Tree();
  TForm1& form = App();
  browser::TDirectoryListBox& dirs = *form.DirectoryListBox1;
  dirs.SetDirectory(tree.root);
  // Show the first subfolder ("alpha") near the top, not highlighted.
  int alpha = -1;
  for (int i = 0; i < dirs.Count(); ++i)
    if (dirs.Item(i) == L"alpha") alpha = i;
  ASSERT_GE(alpha, 0);
  SendMessageW(dirs.Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(alpha - 1), 0);
  SetForegroundWindow(form.Handle());
  RedrawWindow(dirs.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  tavik_test::PumpPending();
  RECT r{};
  SendMessageW(dirs.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(alpha), reinterpret_cast<LPARAM>(&r));
  const int slashes = static_cast<int>(std::count(dirs.Directory().begin(), dirs.Directory().end(), L'\\'));
  const int x = 6 + 4 * slashes;
  const int y = r.top + (r.bottom - r.top - 15) / 2;
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  EXPECT_EQ(PixelOf(dirs.Handle(), x, y + 14), white) << "bottom-left pixel is transparent";
  EXPECT_EQ(PixelOf(dirs.Handle(), x, y + 6), black) << "left edge of the closed folder";
  EXPECT_EQ(PixelOf(dirs.Handle(), x - 1, y + 6), white) << "nothing left of the glyph";
  // The name begins 4 pixels after the glyph, in grey.
  bool text = false;
  for (int tx = x + 20; tx < x + 40 && !text; ++tx)
    for (int ty = r.top; ty < r.bottom && !text; ++ty) text = PixelOf(dirs.Handle(), tx, ty) != white;
  EXPECT_TRUE(text) << "the name is drawn after the glyph";
  for (int tx = x + 16; tx < x + 20; ++tx)
    for (int ty = r.top; ty < r.bottom; ++ty) EXPECT_EQ(PixelOf(dirs.Handle(), tx, ty), white);
}

}  // namespace
