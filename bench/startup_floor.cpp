// The floor of start-up: a bare Win32 program with the main window of
// Tavik and the same child controls (two panels, the drive box, the four
// setting boxes, the folder and file lists filled from the current folder,
// the label, a scroll box with a picture control, the menu bar, a tooltip),
// shown and painted, then its message loop. startup_bench starts it. The
// lists take what Tavik's take: the same kinds of picture (WIC's among
// them) and the folder's volume flags; the fonts are Cyrillic, as Tavik's.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

HFONT Font(const wchar_t* name, int height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, name);
}

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, HFONT font,
           DWORD exStyle = 0) {
  static INT_PTR id = 100;
  HWND wnd = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(id++), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return wnd;
}

void Combo(HWND parent, int x, int w, std::vector<const wchar_t*> items, HFONT font) {
  HWND c = Child(parent, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_DISABLED, x, 3, w, 200, font);
  for (const wchar_t* s : items) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(c, CB_SETCURSEL, 0, 0);
}

void FillFiles(HWND list) {
  std::vector<std::wstring> names;
  for (const wchar_t* p : {L"*.tiff", L"*.tif", L"*.gif", L"*.png", L"*.jpg", L"*.jpeg", L"*.bmp", L"*.ico", L"*.emf",
                           L"*.wmf"}) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(p, &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do
      if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        names.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
  for (auto& n : names) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void FillFolders(HWND list) {
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::wstring path = cwd;
  // A volume that does not keep the letter case shows its names in lower case.
  DWORD flags = 0;
  GetVolumeInformationW(path.substr(0, 3).c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
  const bool keepCase = (flags & (FILE_CASE_PRESERVED_NAMES | FILE_CASE_SENSITIVE_SEARCH)) != 0;
  auto add = [list, keepCase](std::wstring text) {
    if (!keepCase) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  };
  size_t start = 0;
  for (size_t end; (end = path.find(L'\\', start)) != std::wstring::npos; start = end + 1)
    add(path.substr(start, end - start));
  add(path.substr(start));
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"*.*", &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fd.cFileName[0] != L'.') add(fd.cFileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
}

void FillDrives(HWND combo) {
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    wchar_t root[4] = {static_cast<wchar_t>(L'a' + i), L':', L'\\', 0};
    wchar_t label[MAX_PATH] = {};
    const UINT type = GetDriveTypeW(root);
    if (type == DRIVE_FIXED) GetVolumeInformationW(root, label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0);
    std::wstring text = std::wstring(root, 2) + L" [" + label + L"]";
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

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

LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(wnd, &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(inst, L"MAINICON");
  wc.lpszClassName = L"TavikFloor";
  RegisterClassExW(&wc);
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  HMENU menu = Menu();
  RECT r{0, 0, 617, 408};
  AdjustWindowRectEx(&r, style, TRUE, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HWND main = CreateWindowExW(0, wc.lpszClassName, L"Tavik", style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, menu, inst, nullptr);
  HFONT sans = Font(L"MS Sans Serif", -10), verdana = Font(L"Verdana", -13);
  CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0, main,
                  nullptr, inst, nullptr);
  HWND top = Child(main, L"STATIC", L"", SS_ETCHEDFRAME | WS_CLIPCHILDREN, 0, 0, 617, 28, sans);
  HWND left = Child(main, L"STATIC", L"", SS_ETCHEDFRAME | WS_CLIPCHILDREN, 0, 28, 145, 380, sans);
  FillDrives(Child(top, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL, 1, 3, 144, 200, verdana));
  Combo(top, 146, 50, {L"1:1", L"1:2", L"1:4", L"1:8"}, sans);
  Combo(top, 198, 59, {L"24 бит", L"8 бит"}, sans);
  Combo(top, 258, 79, {L"RGB", L"Серые тона"}, sans);
  Combo(top, 339, 98, {L"Качественное", L"Быстрое"}, sans);
  FillFolders(Child(left, WC_LISTBOXW, L"", WS_VSCROLL | LBS_NOTIFY, 1, 0, 143, 100, sans));
  Child(left, L"STATIC", L"Список файлов:", 0, 3, 103, 81, 13, sans);
  FillFiles(Child(left, WC_LISTBOXW, L"", WS_VSCROLL | LBS_NOTIFY, 1, 120, 143, 259, sans));
  HWND box = Child(main, L"STATIC", L"", WS_CLIPCHILDREN, 145, 28, 472, 380, sans, WS_EX_CLIENTEDGE);
  Child(box, L"STATIC", L"", 0, 0, 0, 225, 177, sans);
  ShowWindow(main, SW_SHOWNORMAL);
  SetForegroundWindow(main);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  DeleteObject(sans);
  DeleteObject(verdana);
  return 0;
}
