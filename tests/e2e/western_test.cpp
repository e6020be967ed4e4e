// Tavik.exe on a Western Windows (run by western.sh in a Wine prefix of its
// own, at 96 and at 144 dpi): "MS Sans Serif" is only the Western bitmap
// face there, so the mapper answers the windows' Cyrillic fonts with
// another face. Every label must still show its whole text, inside its
// window and clear of its neighbours.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tavik_process.h"

namespace {

using tavik_test::WaitFor;

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM found) {
  reinterpret_cast<std::vector<DWORD>*>(found)->push_back(type);
  return 1;
}

// The font types of the faces named "MS Sans Serif" in the character set.
std::vector<DWORD> SansSerifFaces(BYTE charset) {
  LOGFONTW wanted{};
  wanted.lfCharSet = charset;
  lstrcpynW(wanted.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  std::vector<DWORD> found;
  ui::WindowDC screen(nullptr);
  EnumFontFamiliesExW(screen.Get(), &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

int CALLBACK NoteName(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM found) {
  reinterpret_cast<std::vector<std::wstring>*>(found)->push_back(lf->lfFaceName);
  return 1;
}

std::vector<std::wstring> CyrillicFaces() {
  LOGFONTW wanted{};
  wanted.lfCharSet = RUSSIAN_CHARSET;
  std::vector<std::wstring> found;
  ui::WindowDC screen(nullptr);
  EnumFontFamiliesExW(screen.Get(), &wanted, NoteName, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

int ScreenDpi() {
  ui::WindowDC screen(nullptr);
  return GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

// A window's font as the program makes it from its description: the height
// grown with the dpi, the Cyrillic set asked for.
ui::UniqueFont DescriptionFont(int height, int dpi) {
  LOGFONTW lf{};
  lf.lfHeight = -height * dpi / 96;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = RUSSIAN_CHARSET;
  lstrcpynW(lf.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  return ui::UniqueFont(CreateFontIndirectW(&lf));
}

struct Measured {
  SIZE extent{};
  std::wstring face;
  int charset = -1;
};

Measured Measure(HFONT font, const std::wstring& text) {
  Measured m;
  ui::WindowDC screen(nullptr);
  ui::SelectObjectScope select(screen.Get(), font);
  GetTextExtentPoint32W(screen.Get(), text.c_str(), static_cast<int>(text.size()), &m.extent);
  // A substituted face goes by the name asked for; its outline by its own.
  std::vector<char> otm(GetOutlineTextMetricsW(screen.Get(), 0, nullptr));
  if (!otm.empty() && GetOutlineTextMetricsW(screen.Get(), static_cast<UINT>(otm.size()),
                                             reinterpret_cast<OUTLINETEXTMETRICW*>(otm.data()))) {
    const auto* metrics = reinterpret_cast<const OUTLINETEXTMETRICW*>(otm.data());
    m.face = reinterpret_cast<const wchar_t*>(otm.data() + reinterpret_cast<uintptr_t>(metrics->otmpFamilyName));
  } else {
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(screen.Get(), LF_FACESIZE, face);
    m.face = face;
  }
  m.charset = GetTextCharset(screen.Get());
  return m;
}

// A window's rectangle in the client coordinates of `in`.
RECT RectIn(HWND wnd, HWND in) {
  RECT r;
  GetWindowRect(wnd, &r);
  MapWindowPoints(HWND_DESKTOP, in, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

std::string Narrow(const std::wstring& s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A control's text as it holds it (an edit keeps its own, apart from the
// window's caption that GetWindowText reads across processes).
std::wstring TextOfControl(HWND control) {
  wchar_t buf[512] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG,
                      tavik_test::kHungMs, &copied);
  return buf;
}

// The box a control's text must fit in: a label's client area, an edit's
// formatting rectangle.
RECT TextBox(HWND control) {
  RECT r{};
  if (tavik_test::ClassOf(control) == L"Edit") SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  else GetClientRect(control, &r);
  return r;
}

// Every label and label-like edit of the window shows its whole text: the
// text fits its box, the control lies inside its parent's client area (and
// that one inside its own, up to the window) and overlaps no sibling.
// Returns how many controls were checked.
int ExpectWholeTexts(HWND form, int fontHeight, int dpi) {
  std::vector<HWND> controls = tavik_test::ChildrenOfClass(form, L"Static");
  for (HWND edit : tavik_test::ChildrenOfClass(form, L"Edit"))
    if (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) controls.push_back(edit);
  ui::UniqueFont font = DescriptionFont(fontHeight, dpi);
  for (HWND control : controls) {
    const std::wstring text = TextOfControl(control);
    SCOPED_TRACE(Narrow(text));
    const Measured m = Measure(font.Get(), text);
    SCOPED_TRACE("in " + Narrow(m.face));
    EXPECT_EQ(m.charset, RUSSIAN_CHARSET);
    const RECT box = TextBox(control);
    EXPECT_GE(box.right - box.left, m.extent.cx) << "too narrow for its text";
    EXPECT_GE(box.bottom - box.top, m.extent.cy) << "too low for its text";
    if (tavik_test::ClassOf(control) == L"Static") {
      // Sized to its text: the same measure as the program's, in the same face.
      EXPECT_EQ(box.right, m.extent.cx);
      EXPECT_EQ(box.bottom, m.extent.cy);
    }
    for (HWND child = control, parent = GetParent(control); child != form;
         child = parent, parent = GetParent(parent)) {
      RECT area;
      GetClientRect(parent, &area);
      const RECT at = RectIn(child, parent);
      EXPECT_TRUE(Inside(at, area)) << Narrow(tavik_test::ClassOf(child)) << " at " << Describe(at) << " beyond "
                                    << Describe(area);
    }
    const HWND parent = GetParent(control);
    const RECT at = RectIn(control, parent);
    for (HWND sibling = GetWindow(parent, GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
      if (sibling == control || !IsWindowVisible(sibling)) continue;
      const RECT other = RectIn(sibling, parent);
      RECT common;
      EXPECT_FALSE(IntersectRect(&common, &at, &other))
          << Describe(at) << " overlaps " << Narrow(tavik_test::ClassOf(sibling)) << " \""
          << Narrow(TextOfControl(sibling)) << "\" at " << Describe(other);
    }
  }
  return static_cast<int>(controls.size());
}

// What western.sh set up for this run.
std::wstring OfTheRun(const wchar_t* name) {
  wchar_t value[64] = {};
  return GetEnvironmentVariableW(name, value, 64) ? value : L"";
}

// For people to look at: the window as the test saw it.
void SaveShot(HWND form, const char* name) {
  tavik_test::CaptureWindow(form).SaveBmp(std::string(SCREENSHOT_DIR) + "/western-" +
                                          Narrow(OfTheRun(L"TAVIK_WESTERN_FACE")) + "-" +
                                          std::to_string(ScreenDpi()) + "-" + name + ".bmp");
}

TEST(WesternWindows, ThePrefixIsAWesternWindows) {
  // Like Tavik, which says so in its manifest, this test sees the real dpi.
  SetProcessDPIAware();
  EXPECT_EQ(std::to_wstring(ScreenDpi()), OfTheRun(L"TAVIK_WESTERN_DPI")) << "meant for the prefix western.sh makes";
  EXPECT_EQ(GetACP(), 1252u);
  const std::vector<DWORD> western = SansSerifFaces(ANSI_CHARSET);
  ASSERT_FALSE(western.empty()) << "no Western \"MS Sans Serif\"";
  for (DWORD type : western) EXPECT_TRUE(type & RASTER_FONTTYPE) << "a TrueType \"MS Sans Serif\"";
  const std::vector<std::wstring> cyrillic = CyrillicFaces();
  EXPECT_EQ(std::count(cyrillic.begin(), cyrillic.end(), L"MS Sans Serif"), 0) << "a Cyrillic \"MS Sans Serif\"";
  // What the windows get instead: some other face with Cyrillic glyphs.
  ui::UniqueFont font = DescriptionFont(11, ScreenDpi());
  const Measured m = Measure(font.Get(), L"Помощь");
  EXPECT_EQ(m.charset, RUSSIAN_CHARSET);
  EXPECT_EQ(m.face, OfTheRun(L"TAVIK_WESTERN_FACE"));
  std::printf("the windows' text is in %s at %d dpi; the faces with Cyrillic:", Narrow(m.face).c_str(), ScreenDpi());
  for (const std::wstring& face : cyrillic) std::printf(" %s;", Narrow(face).c_str());
  std::printf("\n");
}

TEST(WesternWindows, EveryLabelOfTheThreeWindowsShowsItsWholeText) {
  // Like Tavik, which says so in its manifest, this test sees the real dpi.
  SetProcessDPIAware();
  const int dpi = ScreenDpi();
  tavik_test::Process tavik(TAVIK_EXE);
  ASSERT_TRUE(tavik.Started());
  HWND main = tavik.FindWindowOf(L"TavikForm", nullptr);
  ASSERT_NE(main, nullptr);
  {
    SCOPED_TRACE("main window");
    EXPECT_EQ(ExpectWholeTexts(main, 10, dpi), 1);
    SaveShot(main, "main");
  }
  const struct {
    const wchar_t* caption;
    bool last;
    int labels;
    const char* shot;
  } windows[] = {{L"Помощь", false, 7, "help"}, {L"О программе...", true, 6, "about"}};
  for (const auto& w : windows) {
    SCOPED_TRACE(Narrow(w.caption));
    ASSERT_EQ(tavik_test::OpenFromSecondMenu(tavik, main, w.last), "");
    HWND form = tavik.FindWindowOf(L"TavikForm", w.caption);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ExpectWholeTexts(form, 11, dpi), w.labels);
    SaveShot(form, w.shot);
    PostMessageW(form, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(form); }));
  }
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(tavik.ExitCode(), 0);
}

}  // namespace
