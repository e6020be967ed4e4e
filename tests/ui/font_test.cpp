// The program's own texts are Russian. The test prefix has Wine's bitmap
// fonts and a Western code page: there "MS Sans Serif" is first of all the
// Western bitmap face, which draws Russian as bars, so a font asked for
// without the Cyrillic set shrinks every label sized to its text (Label1 of
// the main window from 81 pixels to 42). Asked for with it, the mapper
// picks the Cyrillic bitmap face, whose widths the window descriptions give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace {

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

TEST(Fonts, LabelsMeasureInACyrillicFaceOnAWesternSystem) {
  tavik_test::App();
  ASSERT_TRUE(BitmapSansSerif(ANSI_CHARSET) && BitmapSansSerif(RUSSIAN_CHARSET))
      << "the prefix lacks Wine's bitmap fonts (scripts/lib.sh installs them)";
  ASSERT_NE(GetACP(), 1251u) << "a Cyrillic code page hides the fault";
  const struct {
    const char* name;
    ui::TLabel* label;
    int width;
  } cases[] = {
      {"Form1.Label1", Form1->Label1, 81}, {"Form2.Label1", Form2->Label1, 234}, {"Form2.Label2", Form2->Label2, 164},
      {"Form2.Label3", Form2->Label3, 121}, {"Form2.Label4", Form2->Label4, 105}, {"Form2.Label5", Form2->Label5, 165},
      {"Form2.Label6", Form2->Label6, 246}, {"Form2.Label7", Form2->Label7, 172}, {"Form3.Label2", Form3->Label2, 232},
      {"Form3.Label3", Form3->Label3, 118}, {"Form3.Label4", Form3->Label4, 233},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Measured m = Measure(*c.label);
    EXPECT_EQ(m.charset, RUSSIAN_CHARSET);
    EXPECT_EQ(m.missingGlyphs, 0);
    EXPECT_EQ(m.extent.cx, c.width);
    EXPECT_EQ(c.label->Width(), m.extent.cx);
  }
}

}  // namespace
