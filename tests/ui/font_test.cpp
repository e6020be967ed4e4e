// The program's own texts are Russian. Its fonts ask for the Cyrillic set,
// so that wherever "MS Sans Serif" comes in several character sets (the
// bitmap face of a Western system) or only in the Western one, the mapper
// picks a face with Cyrillic glyphs; asked for without it, a Western
// system draws Russian as bars and every label sized to its text shrinks
// (Label1 of the main window from 81 pixels to 42 in the Linux test prefix).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "ui/graphics.h"

namespace {

struct Measured {
  int charset = -1;
  int missingGlyphs = -1;
  SIZE extent{};
};

Measured Measure(ui::TLabel& label) {
  Measured m;
  HDC dc = GetDC(label.Handle());
  HGDIOBJ old = SelectObject(dc, label.FontHandle());
  m.charset = GetTextCharset(dc);
  const std::wstring& text = label.Caption();
  std::vector<WORD> glyphs(text.size());
  const DWORD mapped = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                        GGI_MARK_NONEXISTING_GLYPHS);
  if (mapped == text.size()) m.missingGlyphs = static_cast<int>(std::count(glyphs.begin(), glyphs.end(), 0xFFFF));
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &m.extent);
  SelectObject(dc, old);
  ReleaseDC(label.Handle(), dc);
  return m;
}

struct LabelCase {
  const char* name;
  ui::TLabel* label;
  int width;  // of its text in the descriptions' face
};

std::vector<LabelCase> Labels() {
  return {
      {"Form1.Label1", Form1->Label1, 81}, {"Form2.Label1", Form2->Label1, 234}, {"Form2.Label2", Form2->Label2, 164},
      {"Form2.Label3", Form2->Label3, 121}, {"Form2.Label4", Form2->Label4, 105}, {"Form2.Label5", Form2->Label5, 165},
      {"Form2.Label6", Form2->Label6, 246}, {"Form2.Label7", Form2->Label7, 172}, {"Form3.Label2", Form3->Label2, 232},
      {"Form3.Label3", Form3->Label3, 118}, {"Form3.Label4", Form3->Label4, 233},
      {"RenameDialog.Label1", RenameDialog->Label1, 58},
  };
}

// Whatever face the system gives: one with every glyph of the text, and the
// label as wide as the text in it.
TEST(Fonts, LabelsMeasureInAFaceWithCyrillicGlyphs) {
  tavik_test::App();
  for (const LabelCase& c : Labels()) {
    SCOPED_TRACE(c.name);
    const Measured m = Measure(*c.label);
    EXPECT_EQ(m.charset, RUSSIAN_CHARSET);
    EXPECT_EQ(m.missingGlyphs, 0);
    EXPECT_GT(m.extent.cx, 0);
    EXPECT_EQ(c.label->Width(), m.extent.cx);
  }
}

#ifdef TAVIK_LINUX_TEST_PREFIX
int CALLBACK NoteRaster(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM found) {
  if (type & RASTER_FONTTYPE) *reinterpret_cast<bool*>(found) = true;
  return 1;
}

// Whether "MS Sans Serif" is installed as a bitmap font in the character set.
bool BitmapSansSerif(BYTE charset) {
  LOGFONTW wanted{};
  wanted.lfCharSet = charset;
  lstrcpynW(wanted.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  bool found = false;
  ui::WindowDC screen(nullptr);
  EnumFontFamiliesExW(screen.Get(), &wanted, NoteRaster, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// The Linux test run's prefix (scripts/lib.sh) has every bitmap font of
// Wine's and a Western code page: there "MS Sans Serif" is first of all the
// Western bitmap face, and asked for in the Cyrillic set it is the
// Cyrillic bitmap face, the one the window descriptions were laid out in.
// So the labels are as wide as the descriptions say, and the windows are
// not widened at 96 dpi. (The Western Windows is tests/e2e/western.sh.)
TEST(TestPrefixFonts, TheCyrillicBitmapFaceGivesTheDescriptionsWidths) {
  tavik_test::App();
  ASSERT_TRUE(BitmapSansSerif(ANSI_CHARSET) && BitmapSansSerif(RUSSIAN_CHARSET))
      << "the prefix lacks Wine's bitmap fonts (scripts/lib.sh installs them)";
  ASSERT_NE(GetACP(), 1251u) << "a Cyrillic code page hides the fault";
  for (const LabelCase& c : Labels()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Measure(*c.label).extent.cx, c.width);
  }
  const ui::TScreenScale& scale = ui::ScreenScale();
  ASSERT_EQ(scale.dpi, 96);
  EXPECT_EQ(scale.layoutMul, scale.layoutDiv) << scale.layoutMul << "/" << scale.layoutDiv;
}
#endif

}  // namespace
