// The floor of start-up: a bare Win32 program that makes and paints the
// main window of Tavik as Tavik does, with its own code: the same child
// windows at the same places (laid out by the same measure of the screen's
// text), the raised panels on the face colour, the drive box, the four
// setting boxes (disabled until a picture shows), the folder and file
// lists filled from the current folder and drawn by their owner in grey
// with folder glyphs, the label, the sunken picture area, the menu bar and
// a tooltip; then its message loop. startup_bench starts it. The lists take
// what Tavik's take: the same kinds of picture and the folder's volume
// flags; the fonts are Cyrillic, as Tavik's.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The layout scale as a fraction, 1:1 until MeasureLayout finds a wider face. It has to be settled
// before the first call of S, as sizes already computed do not follow a later change.
int layoutMul = 1, layoutDiv = 1;
// Turns a design measure into pixels, rounded to the nearest. With a sample 350 wide, S(617) is
// 617 * 350 / 311 = 694.
int S(int v) { return MulDiv(v, layoutMul, layoutDiv); }

// A negative height asks for the height of the characters without the internal leading, a positive
// one for the whole cell. The caller owns the font and deletes it.
HFONT Font(const wchar_t* name, int height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, name);
}

// A wider face than the one the layout was made in widens the layout.
void MeasureLayout() {
  HDC screen = GetDC(nullptr);
  HFONT probe = Font(L"MS Sans Serif", -11);
  HGDIOBJ old = SelectObject(screen, probe);
  static const wchar_t kSample[] = L"съешь же ещё этих мягких французских булок да выпей чаю";
  SIZE extent{};
  // The array's size counts the closing null, hence the - 1. A failed measurement, or a sample of
  // 311 or narrower, leaves the scale at 1:1, so the layout grows but does not shrink.
  if (GetTextExtentPoint32W(screen, kSample, static_cast<int>(std::size(kSample)) - 1, &extent) && extent.cx > 311) {
    layoutMul = extent.cx;
    layoutDiv = 311;
  }
  // The probe must leave the DC first: a font still selected into one cannot be deleted.
  SelectObject(screen, old);
  DeleteObject(probe);
  ReleaseDC(nullptr, screen);
}

// Makes a visible child from unscaled design coordinates; S is applied here, so callers must not
// scale them too. Messages such as WM_DRAWITEM go to the parent given here.
HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, HFONT font,
           DWORD exStyle = 0) {
  // Shared by all calls, so each child gets an id of its own, counting up from 100. For a child
  // window the menu argument carries that id.
  static INT_PTR id = 100;
  HWND wnd = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, S(x), S(y), S(w),
                             S(h), parent, reinterpret_cast<HMENU>(id++), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return wnd;
}

void Combo(HWND parent, int x, int w, std::vector<const wchar_t*> items, HFONT font) {
  // The 200 is the height with the list dropped down; the closed box takes its height from the
  // font.
  HWND c = Child(parent, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_DISABLED, x, 3, w, 200, font);
  for (const wchar_t* s : items) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(c, CB_SETCURSEL, 0, 0);
}

// A folder glyph, mask and picture, drawn once.
struct Glyph {
  // Both bitmaps stay null until MakeGlyph fills them. The size is in plain pixels and does not
  // follow the layout scale.
  HBITMAP mask = nullptr, picture = nullptr;
  int w = 16, h = 12;
} folder, drive;

// Prepares a pair for DrawGlyph: the mask is white around the shape and black inside it, the
// picture black around it and coloured inside.
void MakeGlyph(Glyph& g, COLORREF body, COLORREF edge) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Compatible with the screen, not with dc: a new memory DC holds a monochrome bitmap, and one
  // made to match it would lose the colours.
  g.picture = CreateCompatibleBitmap(screen, g.w, g.h);
  g.mask = CreateCompatibleBitmap(screen, g.w, g.h);
  // The body starts at row 2 and the tab covers rows 0 to 2 of the left half, so they overlap by
  // one row and leave no gap.
  RECT all{0, 0, g.w, g.h}, shape{0, 2, g.w, g.h}, tab{0, 0, g.w / 2, 3};
  HGDIOBJ old = SelectObject(dc, g.mask);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(dc, &shape, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(dc, &tab, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, g.picture);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HBRUSH b = CreateSolidBrush(body), e = CreateSolidBrush(edge);
  FillRect(dc, &shape, b);
  FillRect(dc, &tab, b);
  // The frame comes after both fills, or the tab's fill would cover the left half of its top line.
  FrameRect(dc, &shape, e);
  DeleteObject(b);
  DeleteObject(e);
  // Puts back the DC's first bitmap, which releases the picture. A bitmap can be selected into one
  // DC at a time, and DrawGlyph needs both in its own.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

void DrawGlyph(HDC dc, const Glyph& g, int x, int y) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, g.mask);
  // AND with the white part of the mask keeps the background, with the black part clears it to
  // zero. The OR below then adds the colours in the cleared part and, being black elsewhere,
  // changes nothing around it. In the other order the AND would wipe the glyph out.
  BitBlt(dc, x, y, g.w, g.h, memory, 0, 0, SRCAND);
  SelectObject(memory, g.picture);
  BitBlt(dc, x, y, g.w, g.h, memory, 0, 0, SRCPAINT);
  SelectObject(memory, old);
  DeleteDC(memory);
}

HWND folderList = nullptr, fileList = nullptr, driveBox = nullptr;
// The row of the current folder in the folder list, which is also its depth below the root.
// FillFolders sets it and DrawEntry indents by it.
int currentFolder = 0;
HFONT sans = nullptr, verdana = nullptr;

void FillFiles(HWND list) {
  std::vector<std::wstring> names;
  for (const wchar_t* p : {L"*.tiff", L"*.tif", L"*.gif", L"*.png", L"*.jpg", L"*.jpeg", L"*.bmp", L"*.ico", L"*.emf",
                           L"*.wmf"}) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(p, &fd);
    // No file of this kind; the other patterns are still tried.
    if (h == INVALID_HANDLE_VALUE) continue;
    do
      if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        names.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  // The names come grouped by pattern, so they are sorted together, ignoring case. The list has no
  // LBS_SORT and shows them in the order added.
  std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
  for (auto& n : names) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void FillFolders(HWND list) {
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::wstring path = cwd;
  // A volume that does not keep the letter case shows its names in lower case.
  DWORD flags = 0;
  // The first three characters are the root, such as C:\. If the call fails, flags stays 0 and the
  // names are lowered.
  GetVolumeInformationW(path.substr(0, 3).c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
  const bool keepCase = (flags & (FILE_CASE_PRESERVED_NAMES | FILE_CASE_SENSITIVE_SEARCH)) != 0;
  // Takes the text by value, so lowering it leaves the path alone, and returns the row it was
  // given.
  auto add = [list, keepCase](std::wstring text) {
    if (!keepCase) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return static_cast<int>(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  };
  // One row for each folder above the current one. C:\Pictures\Summer gives "C:\", with its
  // backslash kept, then "Pictures"; "Summer" is left for the line after the loop and becomes row
  // 2.
  size_t start = 0;
  for (size_t end; (end = path.find(L'\\', start)) != std::wstring::npos; start = end + 1)
    add(start ? path.substr(start, end - start) : path.substr(0, end + 1));
  currentFolder = add(path.substr(start));
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"*.*", &fd);
  if (h != INVALID_HANDLE_VALUE) {
    // Subfolders follow the current folder's row. The test for a leading dot drops "." and "..",
    // and with them other folders named that way.
    do
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fd.cFileName[0] != L'.') add(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(currentFolder), 0);
}

void FillDrives(HWND combo) {
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 stands for a:, bit 2 for c:, and so on.
    if (!(mask & (1u << i))) continue;
    wchar_t root[4] = {static_cast<wchar_t>(L'a' + i), L':', L'\\', 0};
    wchar_t label[MAX_PATH] = {};
    const UINT type = GetDriveTypeW(root);
    // Only fixed drives are asked for a label, since a removable or network drive may be slow to
    // answer. The others show empty brackets, as in "e: []".
    if (type == DRIVE_FIXED) GetVolumeInformationW(root, label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0);
    std::wstring text = std::wstring(root, 2) + L" [" + label + L"]";
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// The popups belong to the bar once appended, and the bar to the window it is given to, so
// destroying the window frees them all. The keys after the tabs are only text: no accelerator
// table is loaded.
HMENU Menu() {
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), help = CreatePopupMenu(), view = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 1, L"Открыть\tF3");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, 2, L"Печать");
  AppendMenuW(file, MF_STRING, 3, L"Установка печати...");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, 4, L"Выход\tAlt+X");
  AppendMenuW(help, MF_STRING, 5, L"Помощь");
  AppendMenuW(help, MF_STRING, 6, L"О программе...");
  AppendMenuW(view, MF_STRING, 7, L"По размеру окна\tCtrl+9");
  AppendMenuW(view, MF_STRING, 8, L"Исходный размер\tCtrl+0");
  AppendMenuW(view, MF_STRING, 9, L"Увеличить\tCtrl++");
  AppendMenuW(view, MF_STRING, 10, L"Уменьшить\tCtrl+-");
  AppendMenuW(view, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(view, MF_STRING, 11, L"Во весь экран\tF11");
  AppendMenuW(view, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(view, MF_STRING | MF_CHECKED, 12, L"Поворот по EXIF");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"Файл");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L":: ??? ::");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"Вид");
  return bar;
}

// The owner's drawing of the three boxes' entries: the background, a
// glyph for folders and drives, the text in grey (or selected).
bool DrawEntry(const DRAWITEMSTRUCT& dis) {
  // An empty box asks for its focus to be drawn with item -1; there is no text to fetch for it.
  if (dis.itemID == static_cast<UINT>(-1)) return true;
  const bool selected = (dis.itemState & ODS_SELECTED) != 0;
  // The stock DC brush takes its colour from the DC, so no brush is made and deleted for each row.
  SetDCBrushColor(dis.hDC, selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255));
  FillRect(dis.hDC, &dis.rcItem, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SetBkMode(dis.hDC, TRANSPARENT);
  const bool isDrive = dis.hwndItem == driveBox;
  SetTextColor(dis.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : isDrive ? RGB(0, 0, 0) : RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dis.hDC, isDrive ? verdana : sans);
  // Neither message takes a buffer size, so an entry has to fit in MAX_PATH characters with its
  // null.
  wchar_t text[MAX_PATH] = {};
  SendMessageW(dis.hwndItem, isDrive ? CB_GETLBTEXT : LB_GETTEXT, dis.itemID, reinterpret_cast<LPARAM>(text));
  int x = dis.rcItem.left + 2;
  if (dis.hwndItem != fileList) {
    const Glyph& g = isDrive ? drive : folder;
    // Each level down to the current folder moves 4 pixels right, and its subfolders all stand one
    // level deeper. With currentFolder 2, rows 0, 1 and 2 move by 0, 4 and 8, and every later row
    // by 12.
    if (dis.hwndItem == folderList)
      x += static_cast<int>(dis.itemID) <= currentFolder ? 4 * static_cast<int>(dis.itemID) : 4 * currentFolder + 4;
    DrawGlyph(dis.hDC, g, x, dis.rcItem.top + (dis.rcItem.bottom - dis.rcItem.top - g.h) / 2);
    x += g.w + 4;
  }
  RECT r = dis.rcItem;
  r.left = x;
  // DT_NOPREFIX keeps an ampersand in a file name from turning into an underline.
  DrawTextW(dis.hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  SelectObject(dis.hDC, old);
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dis.hDC, &dis.rcItem);
  return true;
}

// The main window's procedure; PanelProc also hands it the drawing messages. WM_CLOSE reaches
// DefWindowProcW, which destroys the window, and WM_DESTROY then ends the message loop.
LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  if (msg == WM_DRAWITEM && DrawEntry(*reinterpret_cast<DRAWITEMSTRUCT*>(lp))) return TRUE;
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    // These arrive while the control is still being created, before its handle is stored in the
    // globals, so the drive box is told by its type.
    mis->itemHeight = mis->CtlType == ODT_COMBOBOX ? S(16) : wp == 0 ? 16 : S(13);
    return TRUE;
  }
  if (msg == WM_CTLCOLORSTATIC) {
    SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
    // A system brush, owned by the system: it must not be deleted.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

// A raised panel on the face colour that passes its children's drawing up.
LRESULT CALLBACK PanelProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Controls send these messages to their direct parent, here the panel. WM_DESTROY is not passed
  // to Proc, so a panel's end does not quit the program.
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(wnd, &ps);
      RECT r;
      GetClientRect(wnd, &r);
      DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      EndPaint(wnd, &ps);
      return 0;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
      return Proc(wnd, msg, wp, lp);
    default:
      return DefWindowProcW(wnd, msg, wp, lp);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  MeasureLayout();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(inst, L"MAINICON");
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"TavikFloor";
  RegisterClassExW(&wc);
  // The panels share the cursor and the face colour brush; BeginPaint erases with that brush
  // before the edge is drawn.
  WNDCLASSEXW pc = wc;
  pc.lpfnWndProc = PanelProc;
  pc.hIcon = nullptr;
  pc.lpszClassName = L"TavikFloorPanel";
  RegisterClassExW(&pc);
  MakeGlyph(folder, RGB(240, 200, 80), RGB(128, 96, 0));
  MakeGlyph(drive, RGB(192, 192, 192), RGB(64, 64, 64));
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  HMENU menu = Menu();
  // The client area wanted; AdjustWindowRectEx adds the frame, the caption and, through TRUE, one
  // row of menu.
  RECT r{0, 0, S(617), S(408)};
  AdjustWindowRectEx(&r, style, TRUE, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Made without WS_VISIBLE, so the children are created and filled while nothing is on the
  // screen.
  HWND main = CreateWindowExW(0, wc.lpszClassName, L"Tavik", style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, menu, inst, nullptr);
  sans = Font(L"MS Sans Serif", -10);
  verdana = Font(L"Verdana", -13);
  CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0, main,
                  nullptr, inst, nullptr);
  // The bar's 28 and the 380 below it make up the 408 of the client height; the picture area's 144
  // + 473 make up its width of 617.
  HWND top = Child(main, pc.lpszClassName, L"", WS_CLIPCHILDREN, 0, 0, 617, 28, sans);
  HWND left = Child(main, pc.lpszClassName, L"", WS_CLIPCHILDREN, 0, 28, 145, 380, sans);
  driveBox = Child(top, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL, 1, 3,
                   144, 200, verdana);
  FillDrives(driveBox);
  Combo(top, 146, 50, {L"1:1", L"1:2", L"1:4", L"1:8"}, sans);
  Combo(top, 198, 59, {L"24 бит", L"8 бит"}, sans);
  Combo(top, 258, 79, {L"RGB", L"Серые тона"}, sans);
  Combo(top, 339, 98, {L"Качественное", L"Быстрое"}, sans);
  // LBS_HASSTRINGS makes the lists keep copies of the text, which DrawEntry reads back.
  // LBS_NOINTEGRALHEIGHT keeps the given height instead of cutting it to whole rows.
  const DWORD owner = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | LBS_NOTIFY;
  folderList = Child(left, WC_LISTBOXW, L"", owner, 1, 0, 143, 100, sans, WS_EX_CLIENTEDGE);
  SetWindowLongPtrW(folderList, GWLP_ID, 0);
  FillFolders(folderList);
  Child(left, L"STATIC", L"Список файлов:", 0, 3, 103, 81, 13, sans);
  fileList = Child(left, WC_LISTBOXW, L"", owner, 1, 120, 143, 259, sans, WS_EX_CLIENTEDGE);
  FillFiles(fileList);
  HWND box = Child(main, L"STATIC", L"", WS_CLIPCHILDREN, 144, 28, 473, 380, sans, WS_EX_CLIENTEDGE);
  Child(box, L"STATIC", L"", 0, 0, 0, 225, 177, sans);
  ShowWindow(main, SW_SHOWNORMAL);
  SetForegroundWindow(main);
  MSG m;
  // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The controls that used the fonts went with the main window, before the loop ended.
  DeleteObject(sans);
  DeleteObject(verdana);
  return 0;
}
