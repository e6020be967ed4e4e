// The format table, the two strings built from it, the lookups and how a
// path's extension is taken.
#include <gtest/gtest.h>

#include <string>

#include "ui/paths.h"
#include "view/bitmap.h"
#include "view/format_table.h"
#include "view/icon.h"
#include "view/metafile.h"

namespace {

using view::TGraphic;

// The JPEG module registers "jpeg" and "jpg" at start-up (the window
// tests check the whole table); without start-up only the four built-in
// entries exist.
bool JpegRegistered() { return view::FindClassByExtension(L"jpeg") != nullptr; }

// The list is compared by position, so a change in registration order fails here even if the same
// entries are present. The size check only asks for four or more, because start-up may add JPEG
// entries. It is an ASSERT because the loop indexes entries 0 to 3.
TEST(FormatTable, BuiltInEntriesInRegistrationOrder) {
  const auto& entries = view::FileFormats().Entries();
  ASSERT_GE(entries.size(), 4u);
  const struct {
    const wchar_t *ext, *description;
    const view::TGraphicClass* kind;
  } expected[] = {{L"wmf", L"Metafiles", &view::TMetafile::Class},
                  {L"emf", L"Enhanced Metafiles", &view::TMetafile::Class},
                  {L"ico", L"Icons", &view::TIcon::Class},
                  {L"bmp", L"Bitmaps", &view::TBitmap::Class}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].extension, expected[i].ext);
    EXPECT_EQ(entries[i].description, expected[i].description);
    EXPECT_EQ(entries[i].graphicClass, expected[i].kind);
  }
}

TEST(FormatTable, StringsForTheBuiltInFormats) {
  // The four built-in entries alone, whether or not start-up has added JPEG.
  view::TFileFormatsList builtIn;
  // Copies the entries in their table order. The strings expected below run the other way: bmp,
  // added last, comes first, and wmf, added first, comes last.
  for (int i = 0; i < 4; ++i) {
    const view::TFileFormat& e = view::FileFormats().Entries()[i];
    builtIn.Add(e.extension, e.description, e.graphicClass);
  }
  std::wstring filter, mask;
  builtIn.BuildFilterStrings(TGraphic::Class, filter, mask);
  EXPECT_EQ(filter,
            L"All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
            L"Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  EXPECT_EQ(mask, L"*.bmp;*.ico;*.emf;*.wmf");
  // Once JPEG is registered the shared table yields longer strings, so the two free functions can
  // be held to these texts only without it.
  if (!JpegRegistered()) {
    EXPECT_EQ(view::BuildOpenFilter(TGraphic::Class), filter);
    EXPECT_EQ(view::BuildFileMask(TGraphic::Class), mask);
  }
}

// With a single matching entry an "All" pair would offer the same mask twice, so the filter starts
// directly with that entry's own pair.
TEST(FormatTable, OneMatchingKindGivesNoAllPair) {
  EXPECT_EQ(view::BuildOpenFilter(view::TBitmap::Class), L"Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(view::BuildFileMask(view::TBitmap::Class), L"*.bmp");
  EXPECT_EQ(view::BuildOpenFilter(view::TIcon::Class), L"Icons (*.ico)|*.ico");
}

// Two entries share this one class, which is enough to bring the "All" pair back. Matching is by
// graphic class, not by extension.
TEST(FormatTable, MetafileKindGivesBothExtensions) {
  EXPECT_EQ(view::BuildOpenFilter(view::TMetafile::Class),
            L"All (*.emf;*.wmf)|*.emf;*.wmf|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  EXPECT_EQ(view::BuildFileMask(view::TMetafile::Class), L"*.emf;*.wmf");
}

// Nothing but case is forgiven: a trailing space, a leading dot and the empty string each give
// nullptr.
TEST(FormatTable, LookupsIgnoreCaseOnly) {
  const struct {
    const wchar_t* ext;
    const view::TGraphicClass* kind;
  } cases[] = {
      {L"BMP", &view::TBitmap::Class}, {L"bmp", &view::TBitmap::Class}, {L"Ico", &view::TIcon::Class},
      {L"WMF", &view::TMetafile::Class}, {L"emf", &view::TMetafile::Class}, {L"webp", nullptr},
      {L"jxr", nullptr}, {L"tga", nullptr}, {L"jpe", nullptr}, {L"jfif", nullptr}, {L"bmp ", nullptr},
      {L".bmp", nullptr}, {L"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(view::FindClassByExtension(c.ext), c.kind) << "extension \"" << c.ext << "\"";
}

// The lookup returns the icon class because the later "bmp" entry beats the earlier one, while
// both strings still list the two, newest first. "BMP" reads back as "bmp", so Add stores
// extensions in lower case. The entry with an empty extension leaves no trace in either string.
TEST(FormatTable, NewestRegistrationWinsAndStringsKeepBoth) {
  view::TFileFormatsList table;
  table.Add(L"BMP", L"Bitmaps", &view::TBitmap::Class);
  table.Add(L"bmp", L"Other bitmaps", &view::TIcon::Class);
  table.Add(L"", L"Nameless", &view::TBitmap::Class);
  EXPECT_EQ(table.Entries()[0].extension, L"bmp");
  EXPECT_EQ(table.FindExt(L"Bmp"), &view::TIcon::Class);
  std::wstring filter, mask;
  table.BuildFilterStrings(TGraphic::Class, filter, mask);
  EXPECT_EQ(filter, L"All (*.bmp;*.bmp)|*.bmp;*.bmp|Other bitmaps (*.bmp)|*.bmp|Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(mask, L"*.bmp;*.bmp");
}

// The separator itself belongs to neither part, so C:\photo.jpg has the folder "C:" without a
// backslash. A sibling keeps whichever separator the path used, and a bare name gives an empty
// folder and a bare sibling.
TEST(PathParts, NameFolderAndSiblingSplitAtTheLastSeparator) {
  const struct {
    const wchar_t *path, *name, *folder, *sibling;
  } cases[] = {
      {L"C:\\pics\\photo.jpg", L"photo.jpg", L"C:\\pics", L"C:\\pics\\new.jpg"},
      {L"C:\\photo.jpg", L"photo.jpg", L"C:", L"C:\\new.jpg"},
      {L"C:/pics/photo.jpg", L"photo.jpg", L"C:/pics", L"C:/pics/new.jpg"},
      {L"photo.jpg", L"photo.jpg", L"", L"new.jpg"},
      {L"\\\\server\\share\\a b.jpg", L"a b.jpg", L"\\\\server\\share", L"\\\\server\\share\\new.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::NamePart(c.path), c.name);
    EXPECT_EQ(ui::FolderPart(c.path), c.folder);
    EXPECT_EQ(ui::SiblingPath(c.path, L"new.jpg"), c.sibling);
  }
}

// Dots in folder names do not count: C:\pics.old\photo has no extension. The case is kept as
// written, and a name that ends in its dot gives an empty string, just like a name without one.
TEST(PathExtension, TakesTheTextAfterTheLastDotOfTheName) {
  const struct {
    const wchar_t *path, *ext;
  } cases[] = {
      {L"C:\\pics\\photo.bmp", L"bmp"}, {L"C:\\pics.old\\photo", L""}, {L"C:\\pics\\photo.", L""},
      {L"C:\\pics\\photo.JPG", L"JPG"}, {L"photo.Jpeg", L"Jpeg"},        {L"C:\\pics\\photo", L""},
      {L"", L""},                       {L"C:photo", L""},               {L"a.b.ico", L"ico"},
      {L"C:\\x.y\\", L""},              {L"D:.emf", L"emf"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::PathExtension(c.path), c.ext) << "path \"" << c.path << "\"";
}

}  // namespace
