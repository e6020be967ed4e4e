// The main window as it is right after start-up: layout, texts, states,
// menu and where it first appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "harness.h"
#include "ui/application.h"
#include "ui/shortcut.h"
#include "view/image.h"

namespace {

using tavik_test::App;

// A null result means either that the form has no component of that name or that the component is
// not a control. Callers assert on it, and the layout test also uses it to tell that a parent is
// the form itself.
ui::TControl* ControlNamed(TForm1& form, const wchar_t* name) {
  return dynamic_cast<ui::TControl*>(form.FindComponent(name));
}

// WM_GETFONT answers null when a window doesn't report a font. The structure then stays zeroed, so
// a caller can take lfHeight 0 as "no font reported".
LOGFONTW FontOf(HWND wnd) {
  LOGFONTW lf{};
  auto font = reinterpret_cast<HFONT>(SendMessageW(wnd, WM_GETFONT, 0, 0));
  if (font) GetObjectW(font, sizeof(lf), &lf);
  return lf;
}

std::wstring ComboItem(HWND combo, int index) {
  const auto len = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // CB_ERR is -1. Without this exit the buffer would get size 0 and the resize below would ask for
  // a huge length and throw.
  if (len == CB_ERR) return L"<none>";
  // The reported length leaves out the terminating null, but CB_GETLBTEXT writes it. So "1:1"
  // needs 4 characters here and is cut back to 3 afterwards.
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(len));
  return text;
}

// One expected row of the start-up layout. Positions are relative to the named parent, and a
// negative fontHeight is GDI's form for character height without internal leading. The rows depend
// on each other: 28 + 380 gives the client height 408, 144 + 473 gives the width 617, and
// ScrollBox1 starts one pixel inside Panel1's right edge.
struct LayoutCase {
  const wchar_t* name;
  const wchar_t* parent;
  int left, top, width, height;
  bool enabled;
  const wchar_t* fontName;
  int fontHeight;
};

// Label1 is sized to its text; it has a test of its own.
const LayoutCase kLayout[] = {
    {L"Panel3", L"Form1", 0, 0, 617, 28, true, L"MS Sans Serif", -10},
    {L"Panel1", L"Form1", 0, 28, 145, 380, true, L"MS Sans Serif", -10},
    {L"ScrollBox1", L"Form1", 144, 28, 473, 380, true, L"MS Sans Serif", -10},
    {L"DriveComboBox1", L"Panel3", 1, 3, 144, 22, true, L"Verdana", -13},
    {L"Scale", L"Panel3", 146, 3, 50, 21, false, L"MS Sans Serif", -10},
    {L"PixelFormat", L"Panel3", 198, 3, 59, 21, false, L"MS Sans Serif", -10},
    {L"ColorSpace", L"Panel3", 258, 3, 79, 21, false, L"MS Sans Serif", -10},
    {L"Performance", L"Panel3", 339, 3, 98, 21, false, L"MS Sans Serif", -10},
    {L"DirectoryListBox1", L"Panel1", 1, 0, 143, 100, true, L"MS Sans Serif", -10},
    {L"FileListBox1", L"Panel1", 1, 120, 143, 259, true, L"MS Sans Serif", -10},
    {L"Image1", L"ScrollBox1", 0, 0, 225, 177, true, L"MS Sans Serif", -10},
};

// Checks each row twice, through the wrapper object and through the native window, so that a
// wrapper whose stored values drift from its window is caught. A failed ASSERT ends the whole
// test, and later rows are then not checked.
TEST(StartupState, ControlsHaveTheirDescribedBoundsParentsFontsAndStates) {
  TForm1& form = App();
  for (const LayoutCase& c : kLayout) {
    // Narrowing character by character works because the control names are plain ASCII.
    SCOPED_TRACE(testing::Message() << "control " << std::string(c.name, c.name + wcslen(c.name)));
    ui::TControl* control = ControlNamed(form, c.name);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->Handle(), nullptr);
    ui::TControl* parent = ControlNamed(form, c.parent);
    // Rows with the parent "Form1" end up here when the lookup finds no such control. A misspelt
    // parent name does too, and then fails in the parent comparison below.
    if (!parent) parent = &form;
    EXPECT_EQ(control->Parent(), parent);
    EXPECT_EQ(GetParent(control->Handle()), parent->Handle());

    const RECT r = tavik_test::RectInParent(control->Handle());
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
    // The object's idea of its bounds agrees with the window's.
    EXPECT_EQ(control->Left(), c.left);
    EXPECT_EQ(control->Top(), c.top);
    EXPECT_EQ(control->Width(), c.width);
    EXPECT_EQ(control->Height(), c.height);

    // IsWindowEnabled returns a BOOL in which any non-zero value means true, so it is turned into
    // a real bool before it is compared with the expected one.
    EXPECT_EQ(IsWindowEnabled(control->Handle()) != FALSE, c.enabled);
    // IsWindowVisible is true only if all ancestors are visible too, so this also covers the
    // panels and the form.
    EXPECT_TRUE(IsWindowVisible(control->Handle()));
    EXPECT_EQ(control->Font().Name, c.fontName);
    EXPECT_EQ(control->Font().Height, c.fontHeight);
    const LOGFONTW lf = FontOf(control->Handle());
    if (lf.lfHeight) {  // our own window classes keep the font to themselves
      EXPECT_STREQ(lf.lfFaceName, c.fontName);
      EXPECT_EQ(lf.lfHeight, c.fontHeight);
    }
  }
}

// Asks the parent for the list colours just as Windows does before a list box paints, so nothing
// has to be read back from the screen. A memory DC is enough, since only its attributes matter.
TEST(StartupState, FolderAndFileListsPaintGreyTextOnWhite) {
  TForm1& form = App();
  for (ui::TControl* list : {static_cast<ui::TControl*>(form.DirectoryListBox1),
                             static_cast<ui::TControl*>(form.FileListBox1)}) {
    // The colours a list box gets from its parent are the ones it paints with.
    HDC dc = CreateCompatibleDC(nullptr);
    // The answer comes in two parts: the background as the returned brush, and the text colour as
    // a side effect on the DC. The DC must therefore live until GetTextColor has read it.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(form.Panel1->Handle(), WM_CTLCOLORLISTBOX,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(list->Handle())));
    LOGBRUSH lb{};
    ASSERT_NE(brush, nullptr);
    GetObjectW(brush, sizeof(lb), &lb);
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(dc), RGB(128, 128, 128));
    DeleteDC(dc);
  }
  EXPECT_EQ(SendMessageW(form.DirectoryListBox1->Handle(), LB_GETITEMHEIGHT, 0, 0), 16);
  EXPECT_EQ(SendMessageW(form.FileListBox1->Handle(), LB_GETITEMHEIGHT, 0, 0), 13);
}

// The expected size is measured at run time, because text extents depend on the fonts installed on
// the machine. Only the position, 3 and 103, is fixed.
TEST(StartupState, Label1IsSizedToItsTextInTheWindowFont) {
  TForm1& form = App();
  ui::TLabel* label = form.Label1;
  EXPECT_EQ(label->Caption(), L"Список файлов:");
  EXPECT_EQ(tavik_test::OwnTextOf(label->Handle()), L"Список файлов:");
  const RECT r = tavik_test::RectInParent(label->Handle());
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 103);

  HDC dc = GetDC(label->Handle());
  // A fresh DC holds the system font, so the label's own font must be selected before measuring.
  // The old one is put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, label->FontHandle());
  SIZE extent{};
  const std::wstring& text = label->Caption();
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(label->Handle(), dc);
  // The width is that of the text, while the height is the font's full line height, with no margin
  // added to either.
  EXPECT_EQ(r.right - r.left, extent.cx);
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
  EXPECT_EQ(label->Width(), extent.cx);
  EXPECT_EQ(label->Height(), tm.tmHeight);
  std::printf("Label1 measures %ld x %ld here\n", extent.cx, tm.tmHeight);
}

// What one setting box should show. The items are listed in drop-down order, and the first is the
// one selected at the start.
struct SettingCase {
  const wchar_t* name;
  const wchar_t* hint;
  std::vector<std::wstring> items;
};

TEST(StartupState, SettingBoxesShowTheirFirstItemAreDisabledAndHaveHints) {
  TForm1& form = App();
  const SettingCase cases[] = {
      {L"Scale", L"Масштаб", {L"1:1", L"1:2", L"1:4", L"1:8"}},
      {L"PixelFormat", L"Битовость", {L"24 бит", L"8 бит"}},
      {L"ColorSpace", L"Изображение", {L"RGB", L"Серые тона"}},
      {L"Performance", L"Выполнение", {L"Качественное", L"Быстрое"}},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "box " << std::string(c.name, c.name + wcslen(c.name)));
    auto* box = dynamic_cast<ui::TComboBox*>(ControlNamed(form, c.name));
    ASSERT_NE(box, nullptr);
    HWND wnd = box->Handle();
    EXPECT_FALSE(IsWindowEnabled(wnd));
    EXPECT_FALSE(box->Enabled());
    EXPECT_EQ(box->Hint(), c.hint);
    EXPECT_TRUE(box->ShowHintEffective());
    EXPECT_EQ(SendMessageW(wnd, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(box->ItemIndex(), 0);
    // The count is asserted before the items are compared, so a surplus entry in the box can't go
    // unnoticed.
    ASSERT_EQ(SendMessageW(wnd, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(c.items.size()));
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(ComboItem(wnd, static_cast<int>(i)), c.items[i]);
    // The combo box type is a number in the lowest two style bits: 1 simple, 2 drop-down, 3
    // drop-down list. Masking with 3 and comparing for equality tells them apart, which testing a
    // single bit would not.
    EXPECT_EQ(GetWindowLongW(wnd, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
  }
  // Only the setting boxes carry hints.
  for (const wchar_t* other : {L"DriveComboBox1", L"DirectoryListBox1", L"FileListBox1", L"Image1", L"Label1"})
    EXPECT_TRUE(ControlNamed(form, other)->Hint().empty());
}

TEST(StartupState, MainWindowHasItsCaptionClientSizeAndSizeableFrame) {
  TForm1& form = App();
  HWND wnd = form.Handle();
  EXPECT_EQ(ui::Application->Title(), L"Tavik");
  EXPECT_EQ(tavik_test::OwnTextOf(wnd), L"Tavik");
  EXPECT_EQ(tavik_test::ClassOf(wnd), L"TavikForm");
  EXPECT_EQ(ui::Application->MainForm(), &form);
  RECT cr;
  GetClientRect(wnd, &cr);
  // A client rectangle starts at 0, 0, so right and bottom are its size. They must match the
  // layout table, whose panels fill 617 x 408.
  EXPECT_EQ(cr.right, 617);
  EXPECT_EQ(cr.bottom, 408);
  const LONG style = GetWindowLongW(wnd, GWL_STYLE);
  // WS_CAPTION is made of two bits, so each style is compared with its full value; a non-zero test
  // would accept a window with only a border.
  for (LONG bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX})
    EXPECT_EQ(style & bit, bit) << std::hex << "style bit 0x" << bit;
  EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), 0) << "the window itself never scrolls";
  EXPECT_FALSE(IsZoomed(wnd));
  EXPECT_FALSE(IsIconic(wnd));
  EXPECT_EQ(form.Font().Name, L"MS Sans Serif");
  EXPECT_EQ(form.Font().Height, -10);
  EXPECT_EQ(form.Color(), ui::clBtnFace);
  EXPECT_NE(reinterpret_cast<HICON>(GetClassLongPtrW(wnd, GCLP_HICON)), nullptr);
}

TEST(StartupState, MainWindowWasCentredByItsOuterSizeOnFirstShow) {
  // Called for its effect: the program must have started and shown its window before the
  // first-show record is read.
  App();
  const tavik_test::FirstShow& first = tavik_test::MainFirstShow();
  ASSERT_TRUE(first.seen);
  const int w = first.rect.right - first.rect.left, h = first.rect.bottom - first.rect.top;
  // The outer width, frame included, is centred on the full primary screen. With a width of 633 on
  // a screen of 1920, (1920 - 633) / 2 gives 643 after truncation. A window wider than the screen
  // would give a negative place, which is held at 0.
  EXPECT_EQ(first.rect.left, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2));
  EXPECT_EQ(first.rect.top, std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2));
}

// Lists a menu's texts in order, with separators as "-", so a whole menu can be compared at once.
// An invalid menu handle makes the count -1, the loop doesn't run and the result is empty.
std::vector<std::wstring> DropDownTexts(HMENU menu) {
  std::vector<std::wstring> out;
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    wchar_t buf[128] = {};
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_STRING;
    mii.dwTypeData = buf;
    // The size includes the terminating null, so texts longer than 127 characters would be cut.
    mii.cch = 128;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii);
    out.push_back(mii.fType & MFT_SEPARATOR ? L"-" : std::wstring(buf));
  }
  return out;
}

TEST(StartupState, MenuBarAndDropDownsShowTheirTextsWithShortcutsAtTheRight) {
  TForm1& form = App();
  HMENU bar = GetMenu(form.Handle());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(DropDownTexts(bar), (std::vector<std::wstring>{L"Файл", L":: ??? ::", L"Вид", L"Правка"}));
  EXPECT_EQ(DropDownTexts(GetSubMenu(bar, 0)),
            (std::vector<std::wstring>{L"Открыть\tF3", L"-", L"Печать", L"Установка печати...", L"-",
                                       L"Выход\tAlt+X"}));
  EXPECT_EQ(DropDownTexts(GetSubMenu(bar, 1)), (std::vector<std::wstring>{L"Помощь", L"-", L"О программе..."}));
  EXPECT_EQ(DropDownTexts(GetSubMenu(bar, 2)),
            (std::vector<std::wstring>{L"По размеру окна\tCtrl+9", L"Исходный размер\tCtrl+0", L"Увеличить\tCtrl+=",
                                       L"Уменьшить\tCtrl+-", L"-", L"Во весь экран\tF11", L"-",
                                       L"Пауза анимации\t" + ui::ShortCutToText(ui::scCtrl | VK_SPACE),
                                       L"Следующая страница\t" + ui::ShortCutToText(ui::scCtrl | ui::scAlt | VK_NEXT),
                                       L"Предыдущая страница\t" + ui::ShortCutToText(ui::scCtrl | ui::scAlt | VK_PRIOR),
                                       L"-", L"Поворот по EXIF", L"Управление цветом", L"-", L"Порядок"}));
  // Positions count separators as well, so the order submenu, the last of the 15 entries, is at
  // 14. Inserting an entry above it shifts this number.
  EXPECT_EQ(DropDownTexts(GetSubMenu(GetSubMenu(bar, 2), 14)),
            (std::vector<std::wstring>{L"По имени", L"По имени, как в Проводнике", L"По дате съёмки",
                                       L"По дате файла", L"По размеру"}));
  // The page keys are named as the keys of their own block, not the number pad's.
  const std::wstring pageDown = ui::ShortCutToText(ui::scCtrl | ui::scAlt | VK_NEXT);
  EXPECT_EQ(pageDown.find(L"KP_"), std::wstring::npos) << std::string(pageDown.begin(), pageDown.end());
  // Photos are turned by their orientation tag and shown in the colours of
  // their profiles from the start: the two items before the order's.
  const UINT last = static_cast<UINT>(GetMenuItemCount(GetSubMenu(bar, 2)) - 3);
  EXPECT_NE(GetMenuState(GetSubMenu(bar, 2), last - 1, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(GetSubMenu(bar, 2), last, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_TRUE(form.AutoOrient1->Checked());
  EXPECT_TRUE(form.ColourManagement1->Checked());
  // Every item is enabled, and the stored shortcuts are those of the description.
  for (int m = 0; m < 3; ++m) {
    // Covers the first three menus only; the fourth has the opposite expectation below. Submenu
    // contents are not entered.
    HMENU sub = GetSubMenu(bar, m);
    for (int i = 0; i < GetMenuItemCount(sub); ++i)
      if (!(GetMenuState(sub, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) {
        // For an entry that opens a submenu, the high byte of the state is its item count. The
        // order submenu's 5 items give 0x0500, which doesn't touch MF_SEPARATOR, 0x0800, so it is
        // checked like the others.
        EXPECT_EQ(GetMenuState(sub, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), 0u);
      }
  }
  // Правка's commands act on the picture shown: none is at the start.
  HMENU edit = GetSubMenu(bar, 3);
  EXPECT_EQ(DropDownTexts(edit),
            (std::vector<std::wstring>{L"Удалить\tDel", L"Переименовать\tF2", L"-",
                                       L"Копировать в папку...\tShift+Ctrl+C", L"Переместить в папку...\tShift+Ctrl+M",
                                       L"Копировать\tCtrl+C", L"-", L"Повернуть влево\tCtrl+L",
                                       L"Повернуть вправо\tCtrl+R", L"Отразить слева направо\tCtrl+H",
                                       L"Отразить сверху вниз\tShift+Ctrl+H", L"Сохранить поворот\tCtrl+S", L"-",
                                       L"Сведения о файле\tCtrl+I"}));
  for (int i = 0; i < GetMenuItemCount(edit); ++i)
    if (!(GetMenuState(edit, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) {
      EXPECT_NE(GetMenuState(edit, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED, 0u) << "item " << i;
      EXPECT_EQ(GetMenuState(edit, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED, 0u) << "item " << i;
    }
  // 114 is VK_F3. The exit shortcut, 32856, is 32768 + 88: 88 is the key code of X and the rest
  // marks Alt, in line with the menu texts above.
  EXPECT_EQ(form.Open1->ShortCut(), 114);
  EXPECT_EQ(form.Exit1->ShortCut(), 32856);
}

TEST(StartupState, DisplayAreaIsEmptyWithoutScrollBars) {
  TForm1& form = App();
  ui::TScrollBox* box = form.ScrollBox1;
  const RECT r = tavik_test::RectInParent(form.Image1->Handle());
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  // With left and top at 0, right and bottom equal the size. At 225 x 177 the image fits well
  // inside the 473 x 380 box, so neither scroll bar is needed.
  EXPECT_EQ(r.right, 225);
  EXPECT_EQ(r.bottom, 177);
  EXPECT_FALSE(box->HorzBarVisible());
  EXPECT_FALSE(box->VertBarVisible());
  EXPECT_EQ(GetWindowLongW(box->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  EXPECT_EQ(box->HorzPosition(), 0);
  EXPECT_EQ(box->VertPosition(), 0);
  EXPECT_NE(GetWindowLongW(box->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0) << "sunken border";
  EXPECT_FALSE(box->TabStop());
}

}  // namespace

namespace {

// Sets the main window's client size, keeping its place.
void SetClientSize(HWND wnd, int w, int h) {
  RECT r{0, 0, w, h};
  // Windows grows the rectangle outwards, leaving left and top negative, so only the differences
  // are used. TRUE adds one menu line; a menu that wraps in a narrow window takes its extra lines
  // from the client area.
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(wnd, GWL_STYLE)), TRUE,
                     static_cast<DWORD>(GetWindowLongW(wnd, GWL_EXSTYLE)));
  // SWP_NOMOVE makes Windows ignore the two zeros given as the position.
  SetWindowPos(wnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Lets pending messages be handled, so that callers measure the controls after the layout has
  // settled.
  tavik_test::PumpPending();
}

struct ResizeCase {
  const wchar_t* name;
  int left, top, width, height;  // for a client area of 800 x 600
};

TEST(Layout, PanelsScrollBoxAndFileListFollowAResizedWindow) {
  TForm1& form = App();
  // The size is changed on the form the other tests also use, and those expect the start-up size,
  // so it is put back at the end.
  RECT saved;
  GetWindowRect(form.Handle(), &saved);
  SetClientSize(form.Handle(), 800, 600);
  RECT cr;
  GetClientRect(form.Handle(), &cr);
  // The expected rows hold for exactly this client size, so the test stops here if the window
  // didn't reach it.
  ASSERT_EQ(cr.right, 800);
  ASSERT_EQ(cr.bottom, 600);
  // The stretching sizes follow from the edges: 800 - 144 = 656 for the scroll box's width, 600 -
  // 28 = 572 for the height below the top panel, and 572 - 120 - 1 = 451 for the file list. The
  // last three rows must keep their start-up bounds.
  const ResizeCase cases[] = {
      {L"Panel3", 0, 0, 800, 28},
      {L"Panel1", 0, 28, 145, 572},
      {L"ScrollBox1", 144, 28, 656, 572},
      {L"FileListBox1", 1, 120, 143, 451},  // 1 pixel above the panel's bottom
      {L"DirectoryListBox1", 1, 0, 143, 100},
      {L"DriveComboBox1", 1, 3, 144, 22},
      {L"Performance", 339, 3, 98, 21},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    const RECT r = tavik_test::RectInParent(ControlNamed(form, c.name)->Handle());
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
  }
  SetWindowPos(form.Handle(), nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  tavik_test::PumpPending();
  const RECT list = tavik_test::RectInParent(form.FileListBox1->Handle());
  EXPECT_EQ(list.bottom - list.top, 259) << "the file list follows the window back";
}

TEST(Layout, TheWindowItselfNeverScrollsHoweverSmall) {
  TForm1& form = App();
  RECT saved;
  GetWindowRect(form.Handle(), &saved);
  // Far smaller than the panels need, which is where a form that scrolls its content would show
  // bars.
  SetClientSize(form.Handle(), 120, 40);
  EXPECT_EQ(GetWindowLongW(form.Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  SetWindowPos(form.Handle(), nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  tavik_test::PumpPending();
  RECT cr;
  GetClientRect(form.Handle(), &cr);
  // Confirms that the restore brought back the start-up client size for the tests that follow.
  EXPECT_EQ(cr.right, 617);
  EXPECT_EQ(cr.bottom, 408);
}

// Closing the main window ends the program, so each way runs in a process of its own.
[[noreturn]] void CloseMainWindow(UINT msg, WPARAM wp) {
  TForm1& form = App();
  // The command id is looked up by menu position, and the wp passed in is replaced. Exit is entry
  // 5 of the first menu with its two separators counted.
  if (msg == WM_COMMAND) wp = tavik_test::MenuCommand(0, 5);  // File > Exit
  // Posted, not sent, so the message goes through the queue as a user's action would, and this
  // call returns at once.
  PostMessageW(form.Handle(), msg, wp, 0);
  tavik_test::WaitFor([] { return ui::Application->Terminated(); });
  // Leaves without running destructors or exit handlers, so the code reports just the flag: 0 if
  // the program has terminated, 30 if not, which the test rejects.
  std::_Exit(ui::Application->Terminated() ? 0 : 30);
}

// EXPECT_EXIT runs each statement in a child process, where App() starts a program of its own, so
// the form in this process stays open. The empty pattern accepts any error output; only the exit
// code decides.
TEST(Exit, FileExitTheCloseButtonAndTheSystemMenuEndTheProgram) {
  EXPECT_EXIT(CloseMainWindow(WM_COMMAND, 0), testing::ExitedWithCode(0), "") << "File > Exit";
  EXPECT_EXIT(CloseMainWindow(WM_CLOSE, 0), testing::ExitedWithCode(0), "") << "a close request";
  EXPECT_EXIT(CloseMainWindow(WM_SYSCOMMAND, SC_CLOSE), testing::ExitedWithCode(0), "") << "the system menu";
}

}  // namespace
