// Loading files into the picture: the failure of each kind of bad file,
// and the pixels of every kind of good one, drawn into a memory canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/bmp.h"
#include "fixtures/bytes.h"
#include "fixtures/ico.h"
#include "fixtures/metafile.h"
#include "fixtures/win32/canvas.h"
#include "fixtures/win32/gdi_metafiles.h"
#include "gdi_count.h"
#include "test_files.h"
#include "ui/exceptions.h"
#include "ui/handles.h"
#include "ui/paths.h"
#include "ui/streams.h"
#include "view/bitmap.h"
#include "view/icon.h"
#include "view/metafile.h"
#include "view/picture.h"

namespace {

using fixtures::Bytes;

// The defaults describe a load that succeeded: not failed, with both strings empty.
struct Outcome {
  bool failed = false;
  std::wstring cls, message;
  bool invalidPicture = false;  // what LoadPicture catches
};

// Turns an exception into data so that a table of cases can compare it. Only ui::Exception and its
// descendants are caught; anything else escapes and fails the running test.
Outcome Load(view::TPicture& picture, const std::wstring& path) {
  Outcome o;
  try {
    picture.LoadByExtension(path);
  } catch (const ui::Exception& e) {
    o.failed = true;
    o.cls = e.ClassName();
    o.message = e.Message();
    // The cast holds for EInvalidGraphic and classes derived from it, so it tests what a catch
    // clause would take, not the reported class name.
    o.invalidPicture = dynamic_cast<const ui::EInvalidGraphic*>(&e) != nullptr;
  }
  return o;
}

// Keeps only what fits in a char of each character, which is lossless for ASCII alone. It serves
// for readable test output and for comparisons where both sides are narrowed alike.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The terminating zero is left out, so Text("BM123") is exactly 5 bytes.
Bytes Text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

// Works on its own copy, so callers can cut a shared fixture and use the whole one again. The size
// should not exceed the original, since resize would then pad with zeros.
Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Offset 26 is the low byte of biPlanes: 14 bytes of file header plus 12 into the info header. A
// valid bitmap has 1 there.
Bytes WithPlanes(Bytes b, std::uint8_t planes) {
  b[26] = planes;
  return b;
}

// Offsets 18 and 22 are biWidth and biHeight. The bytes FF FF FF 7F, low byte first, make each
// 0x7FFFFFFF, or 2147483647. A row alone then needs about 6.4 GB, and rows times height passes
// what a signed 64-bit number holds.
Bytes Huge24() {
  Bytes b = fixtures::SolidBmp24(1, 1, RGB(1, 2, 3));
  for (int at : {18, 22}) b[at] = 0xFF, b[at + 1] = 0xFF, b[at + 2] = 0xFF, b[at + 3] = 0x7F;
  return b;
}

// Reads low byte first. The top byte is cast to unsigned before the shift so that a value of 0x80
// or more does not land in the sign bit of an int. The caller must leave four bytes at the offset.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The counterpart of Get32, low byte first: 0x10000 is written as 00 00 01 00. It changes a copy,
// so one good metafile can be the source of several broken ones.
Bytes Put32(Bytes b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return b;
}

// A Windows metafile body whose header gives an object table of this size.
Bytes WithObjectTable(Bytes body, std::uint16_t slots) {
  // Bytes 10 and 11 are the number of objects in the METAHEADER, low byte first.
  body[10] = static_cast<std::uint8_t>(slots);
  body[11] = static_cast<std::uint8_t>(slots >> 8);
  return body;
}

// The offset of the first record of this type (enhanced) or function
// (Windows, after the 18-byte header), or 0.
std::size_t FindRecord(const Bytes& b, bool enhanced, std::uint32_t kind) {
  // An enhanced metafile's header is itself a record, so that walk starts at 0; the type comes
  // first and then the size in bytes. A Windows record starts with its size in 16-bit words, hence
  // the doubling, and has its function at offset 4. The loop condition keeps these reads inside
  // the buffer.
  for (std::size_t at = enhanced ? 0 : 18; at + 8 <= b.size();) {
    const std::size_t size = enhanced ? Get32(b, at + 4) : std::size_t{Get32(b, at)} * 2;
    const std::uint32_t type = enhanced ? Get32(b, at) : static_cast<std::uint32_t>(b[at + 4] | b[at + 5] << 8);
    if (type == kind) return at;
    // A size of 0 would keep the walk on the same record for ever, so it counts as not found.
    if (size == 0) break;
    at += size;
  }
  return 0;
}

// A Windows metafile body with a triangle whose point count says 40.
Bytes PolygonCountPastItsRecord() {
  HDC dc = CreateMetaFileW(nullptr);
  const POINT triangle[] = {{0, 0}, {100, 0}, {50, 80}};
  Polygon(dc, triangle, 3);
  ui::UniqueMetaFile wmf(CloseMetaFile(dc));
  // The first call, with no buffer, returns the size needed; the second copies the bits. The
  // parentheses make a vector of that many bytes, where braces would make a single element.
  Bytes b(GetMetaFileBitsEx(wmf.Get(), 0, nullptr));
  GetMetaFileBitsEx(wmf.Get(), static_cast<UINT>(b.size()), b.data());
  const std::size_t polygon = FindRecord(b, false, META_POLYGON);
  // The count is the first parameter, after 4 bytes of size and 2 of function. It said 3, for 12
  // bytes of points; 40 points would take 160 bytes, far beyond the record. The record's own size
  // stays right, so only a check of the contents can notice.
  if (polygon != 0) b[polygon + 6] = 40;
  return b;
}

// An enhanced metafile with a 4 x 3 bitmap whose header says 100 rows.
Bytes DibBitsPastTheRecord() {
  // The frame is in hundredths of a millimetre, so this is 10 by 10 mm.
  const RECT frame{0, 0, 1000, 1000};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 3;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  // Four pixels of 3 bytes make a 12-byte row, already a multiple of four and so without padding;
  // three rows take 36 bytes.
  const BYTE bits[36] = {};
  StretchDIBits(dc, 0, 0, 4, 3, 0, 0, 4, 3, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  ui::UniqueEnhMetaFile emf(CloseEnhMetaFile(dc));
  Bytes b(GetEnhMetaFileBits(emf.Get(), 0, nullptr));
  GetEnhMetaFileBits(emf.Get(), static_cast<UINT>(b.size()), b.data());
  // The field at offset 48 of the record gives the place of the bitmap header, counted from the
  // record's start, and biHeight lies 8 bytes into that header. With 100 rows of 12 bytes the
  // bitmap claims 1200 bytes where 36 are stored.
  const std::size_t record = FindRecord(b, true, EMR_STRETCHDIBITS);
  if (record != 0) b = Put32(b, record + Get32(b, record + 48) + 8, 100);  // offBmiSrc, then biHeight
  return b;
}

// Byte 2 is the low byte of the type word in the icon directory, which is 1 for icons and 2 for
// cursors.
Bytes IconOfType(std::uint8_t type) {
  Bytes b = fixtures::Icon({{32, RGB(255, 0, 0)}});
  b[2] = type;
  return b;
}

// One row of the table of files that do not load.
struct BadFile {
  // Shown in the trace when a case fails. The file name below matters more: its extension decides
  // which kind of graphic is asked to load the bytes.
  const char* name;
  const wchar_t* file;
  Bytes bytes;
  const wchar_t* cls;
  const wchar_t* message;
};

// The picture holds a good 7 by 3 bitmap throughout. A failing load must raise the expected class
// and message and leave that same object in place without a change notice.
TEST(Loading, EachBadFileRaisesItsFailureAndLeavesThePictureAlone) {
  const Bytes emf = fixtures::EnhancedMetafile(40, 20, RGB(255, 0, 0));
  const Bytes body = fixtures::WindowsMetafileBody(200, RGB(255, 0, 0));
  // The emf offsets come from its layout. Get32(emf, 4) is the header record's size, so adding 4
  // reaches the size field of the second record. The end record is 20 bytes long, so size minus 20
  // is its type field. Offset 52 is the header's record count. In the Windows body, offset 18 is
  // the size of the first record, counted in words: 0x10000 means 131072 bytes.
  const BadFile cases[] = {
      {"bmp not starting with BM", L"a.bmp", Text("BX this is no bitmap at all"), L"EInvalidGraphic",
       L"Bitmap image is not valid"},
      {"text file as bmp", L"t.bmp", Text("Hello, world! This is text."), L"EInvalidGraphic",
       L"Bitmap image is not valid"},
      {"bmp planes 2", L"p.bmp", WithPlanes(fixtures::SolidBmp24(2, 2, RGB(1, 2, 3)), 2), L"EInvalidGraphic",
       L"Bitmap image is not valid"},
      {"bmp of 5 bytes", L"five.bmp", Text("BM123"), L"EReadError", L"Stream read error"},
      {"bmp cut in its colour table", L"c.bmp", Cut(fixtures::Bitmap(fixtures::BmpKind::Bits8), 54 + 100),
       L"EReadError", L"Stream read error"},
      {"bmp whose size overflows", L"huge.bmp", Huge24(), L"EInvalidGraphic", L"Bitmap image is not valid"},
      {"empty ico", L"e.ico", Bytes{}, L"EReadError", L"Stream read error"},
      {"ico of 5 bytes", L"s.ico", Bytes{0, 0, 1, 0, 1}, L"EReadError", L"Stream read error"},
      {"ico of type 3", L"t3.ico", IconOfType(3), L"EInvalidGraphic", L"Icon image is not valid"},
      {"text file as ico", L"t.ico", Text("Hello, world! This is text."), L"EInvalidGraphic",
       L"Icon image is not valid"},
      {"text file as wmf", L"t.wmf", Text("Hello, world! This is text."), L"EInvalidGraphic",
       L"Metafile is not valid"},
      {"text file as emf", L"t.emf", Text("Hello, world! This is text."), L"EInvalidGraphic",
       L"Metafile is not valid"},
      {"plain wmf", L"plain.wmf", body, L"EInvalidGraphic", L"Metafile is not valid"},
      {"placeable with a bad checksum", L"sum.wmf", fixtures::Placeable(body, 200, 96, false), L"EInvalidGraphic",
       L"Metafile is not valid"},
      {"placeable with a broken body", L"body.wmf", fixtures::Placeable(Text("not a metafile body at all"), 200, 96),
       L"EInvalidGraphic", L"Metafile is not valid"},
      {"emf shorter than its header says", L"short.emf", Cut(emf, emf.size() - 8), L"EReadError",
       L"Stream read error"},
      // Framing the system's player would trust: a record of size 0 (it
      // looped forever), a record past the end, the end record missing, a
      // wrong record count.
      {"emf record of size 0", L"zero.emf", Put32(emf, Get32(emf, 4) + 4, 0), L"EInvalidGraphic",
       L"Metafile is not valid"},
      {"emf record past its total size", L"past.emf", Put32(emf, Get32(emf, 4) + 4, 0x1000), L"EInvalidGraphic",
       L"Metafile is not valid"},
      {"emf without its end record", L"noend.emf", Put32(emf, emf.size() - 20, 70), L"EInvalidGraphic",
       L"Metafile is not valid"},
      {"emf counting a record too many", L"count.emf", Put32(emf, 52, Get32(emf, 52) + 1), L"EInvalidGraphic",
       L"Metafile is not valid"},
      {"placeable body record of size 0", L"zero.wmf", fixtures::Placeable(Put32(body, 18, 0), 200, 96),
       L"EInvalidGraphic", L"Metafile is not valid"},
      {"placeable body record past the file", L"past.wmf", fixtures::Placeable(Put32(body, 18, 0x10000), 200, 96),
       L"EInvalidGraphic", L"Metafile is not valid"},
      // Contents the system's player would read past their record.
      {"placeable polygon whose count runs past its record", L"polygon.wmf",
       fixtures::Placeable(PolygonCountPastItsRecord(), 200, 96), L"EInvalidGraphic", L"Metafile is not valid"},
      {"emf bitmap whose bits run past its record", L"bits.emf", DibBitsPastTheRecord(), L"EInvalidGraphic",
       L"Metafile is not valid"},
      {"webp", L"a.webp", Text("RIFF"), L"EInvalidGraphic", L"Unknown picture file extension (.webp)"},
      {"JFIF in capitals", L"a.JFIF", Text("x"), L"EInvalidGraphic", L"Unknown picture file extension (.JFIF)"},
      {"no extension", L"noext", Text("BM"), L"EInvalidGraphic", L"Unknown picture file extension (.)"},
      {"trailing dot", L"dot.", Text("BM"), L"EInvalidGraphic", L"Unknown picture file extension (.)"},
  };
  tavik_test::TempDir dir;
  view::TPicture picture;
  // Loaded directly and not through Load, so a failure here ends the test instead of going
  // unnoticed.
  picture.LoadByExtension(dir.Write(L"good.bmp", fixtures::SolidBmp24(7, 3, RGB(9, 9, 9))));
  const view::TGraphic* before = picture.Graphic();
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    int changes = 0;
    // Set anew in each pass because it captures that pass's counter by reference.
    picture.OnChange = [&](view::TPicture*) { ++changes; };
    const Outcome o = Load(picture, dir.Write(c.file, c.bytes));
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(Narrow(o.cls), Narrow(c.cls));
    EXPECT_EQ(Narrow(o.message), Narrow(c.message));
    // Ties the flag to the class name: a read error must not pass for an invalid picture, since
    // LoadPicture catches only the latter.
    EXPECT_EQ(o.invalidPicture, std::wstring(c.cls) == L"EInvalidGraphic");
    // Comparing addresses shows that the graphic is the very same object, not an equal one loaded
    // again.
    EXPECT_EQ(picture.Graphic(), before);
    EXPECT_EQ(picture.Width(), 7);
    EXPECT_EQ(changes, 0);
  }
}

// The class is the proof of the order: had the file been opened first, the failure would be
// EFOpenError. The second path has its only dot in a folder name, so its extension is empty as
// well.
TEST(Loading, EmptyPathFailsBeforeTouchingAnyFile) {
  view::TPicture picture;
  const Outcome o = Load(picture, L"");
  EXPECT_EQ(o.cls, L"EInvalidGraphic");
  EXPECT_EQ(o.message, L"Unknown picture file extension (.)");
  const Outcome inFolder = Load(picture, L"C:\\pics.old\\photo");
  EXPECT_EQ(inFolder.message, L"Unknown picture file extension (.)");
}

TEST(Loading, MissingFileNamesItsAbsolutePath) {
  tavik_test::TempDir dir;
  // The file is asked for by a relative name, so the current directory decides the absolute path
  // that the message must show. The setting holds for the whole process.
  ASSERT_TRUE(SetCurrentDirectoryW(dir.Path().c_str()));
  view::TPicture picture;
  const Outcome o = Load(picture, L"missing.bmp");
  EXPECT_EQ(o.cls, L"EFOpenError");
  // Only the start can be compared literally, because the rest is the system's own text and
  // depends on its language.
  const std::wstring start = L"Cannot open file \"" + dir.Path() + L"\\missing.bmp\". ";
  ASSERT_EQ(Narrow(o.message.substr(0, start.size())), Narrow(start));
  const std::wstring system = o.message.substr(start.size());
  EXPECT_FALSE(system.empty());
  // System messages usually end in a full stop and a line break; the last character must be
  // neither a full stop nor a blank or control character.
  EXPECT_TRUE(system.back() > L' ' && system.back() != L'.') << Narrow(system);
  EXPECT_FALSE(o.invalidPicture);
}

TEST(Loading, FileOpenForWritingByAnotherCannotBeOpened) {
  tavik_test::TempDir dir;
  const std::wstring path = dir.Write(L"busy.bmp", fixtures::SolidBmp24(2, 2, RGB(1, 2, 3)));
  {
    // The writer itself shares reading and writing, so the refusal comes from the loader's side:
    // it does not share writing, and that clashes with the access this handle already has.
    ui::UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer);
    view::TPicture picture;
    const Outcome o = Load(picture, path);
    EXPECT_EQ(o.cls, L"EFOpenError");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(o.message.rfind(L"Cannot open file \"" + path + L"\". ", 0), 0u) << Narrow(o.message);
  }
  // A reader that lets others read is no obstacle.
  ui::UniqueFile reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  // The writer was closed at the end of its block. The handle that is open now only reads and
  // shares reading, so the loader's open is compatible with it.
  view::TPicture picture;
  EXPECT_FALSE(Load(picture, path).failed);
  EXPECT_EQ(picture.Width(), 2);
}

// A stream that claims more bytes than any memory holds.
class EndlessStream : public ui::TStream {
 public:
  // Delivers nothing, since the failure has to come from reserving room for Size() bytes, before
  // any data counts.
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::uint64_t Size() const override { return std::uint64_t{1} << 62; }
  std::uint64_t Position() const override { return 0; }
  void SetPosition(std::uint64_t) override {}
};

// The failure differs by kind: an icon reports the memory stream's own error, while a bitmap and a
// metafile raise EOutOfMemory. An exception of another type is not caught here and fails the test.
TEST(Loading, CopiesThatCannotBeAllocatedFailCleanly) {
  EndlessStream endless;
  try {
    view::TIcon icon;
    icon.LoadFromStream(endless);
    ADD_FAILURE() << "no failure";
  } catch (const ui::EStreamError& e) {
    EXPECT_STREQ(e.ClassName(), L"EStreamError");
    EXPECT_EQ(e.Message(), L"Out of memory while expanding memory stream");
  }
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the two
  // would have different types and could not share one braced list.
  for (auto make : {+[]() -> std::unique_ptr<view::TGraphic> { return std::make_unique<view::TBitmap>(); },
                    +[]() -> std::unique_ptr<view::TGraphic> { return std::make_unique<view::TMetafile>(); }}) {
    auto graphic = make();
    try {
      graphic->LoadFromStream(endless);
      ADD_FAILURE() << "no failure";
    } catch (const ui::EOutOfMemory& e) {
      EXPECT_EQ(e.Message(), L"Out of memory");
    }
  }
}

// A bitmap accepts an empty file, where an icon raises a read error. The load counts as a real
// change, with one notice, and drawing the result leaves the canvas white.
TEST(Loading, EmptyBitmapIsZeroByZero) {
  tavik_test::TempDir dir;
  view::TPicture picture;
  int changes = 0;
  picture.OnChange = [&](view::TPicture*) { ++changes; };
  EXPECT_FALSE(Load(picture, dir.Write(L"empty.BMP", Bytes{})).failed);
  ASSERT_NE(dynamic_cast<view::TBitmap*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 0);
  EXPECT_EQ(picture.Height(), 0);
  EXPECT_EQ(changes, 1);
  fixtures::Canvas canvas(4, 4);
  picture.Graphic()->Draw(canvas.Dc(), {0, 0, 4, 4});
  EXPECT_EQ(canvas.Pixel(1, 1), RGB(255, 255, 255));
}

TEST(Loading, SecondLoadReplacesTheFirstGraphic) {
  tavik_test::TempDir dir;
  const std::wstring path = dir.Write(L"twice.bmp", fixtures::SolidBmp24(3, 2, RGB(1, 2, 3)));
  view::TPicture picture;
  int changes = 0;
  picture.OnChange = [&](view::TPicture*) { ++changes; };
  picture.LoadByExtension(path);
  const view::TGraphic* first = picture.Graphic();
  // Same path, new contents: the second load has to read the file again to report 6 by 5.
  dir.Write(L"twice.bmp", fixtures::SolidBmp24(6, 5, RGB(1, 2, 3)));
  picture.LoadByExtension(path);
  // The old pointer is only compared, never followed, as its graphic has been replaced.
  EXPECT_NE(picture.Graphic(), first);
  EXPECT_EQ(picture.Width(), 6);
  EXPECT_EQ(picture.Height(), 5);
  EXPECT_EQ(changes, 2);
  // Clearing notifies each time, even when the picture is already empty: two loads and two clears
  // make 4.
  picture.SetGraphic(nullptr);
  picture.SetGraphic(nullptr);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(picture.Width(), 0);
}

// One bit per pixel leaves only two colours, so the low bit of the pattern index picks palette
// entry 2 or 3. Index 5, for example, has low bit 1 and gives entry 3. The other kinds can hold
// the full pattern.
COLORREF ExpectedBitmapPixel(fixtures::BmpKind kind, int x, int y) {
  if (kind == fixtures::BmpKind::Bits1) return fixtures::PaletteColour((fixtures::PatternIndex(x, y) & 1) + 2);
  return fixtures::PatternColour(x, y);
}

TEST(Loading, BitmapsOfEveryKindDrawTheirPixels) {
  using K = fixtures::BmpKind;
  // All kinds encode the same pattern, so a picture drawn upside down, with red and blue exchanged
  // or with a wrongly read header shows up as wrong pixels.
  const struct {
    const char* name;
    K kind;
  } kinds[] = {{"1 bit", K::Bits1},         {"4 bits", K::Bits4},
               {"8 bits", K::Bits8},        {"16 bits 5-5-5", K::Rgb555},
               {"16 bits 5-6-5 bit fields", K::BitFields565},
               {"24 bits", K::Bits24},      {"24 bits top-down", K::Bits24TopDown},
               {"32 bits", K::Bits32},      {"32 bits, bit fields red low", K::BitFields32Swapped},
               {"RLE4", K::Rle4},           {"RLE8", K::Rle8},
               {"core header 8 bits", K::Core8}, {"core header 24 bits", K::Core24},
               {"124-byte header", K::V5Header24}};
  tavik_test::TempDir dir;
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    view::TPicture picture;
    const Outcome o = Load(picture, dir.Write(L"kind.bmp", fixtures::Bitmap(k.kind)));
    // An ASSERT, because the drawing below needs a graphic; it ends the whole test, not just this
    // kind.
    ASSERT_FALSE(o.failed) << Narrow(o.message);
    ASSERT_EQ(picture.Width(), fixtures::kWidth);
    ASSERT_EQ(picture.Height(), fixtures::kHeight);
    // The canvas has the bitmap's own size, so nothing is stretched and the colours can be
    // compared exactly.
    fixtures::Canvas canvas(fixtures::kWidth, fixtures::kHeight);
    picture.Graphic()->Draw(canvas.Dc(), {0, 0, fixtures::kWidth, fixtures::kHeight});
    for (int y = 0; y < fixtures::kHeight; ++y)
      for (int x = 0; x < fixtures::kWidth; ++x)
        EXPECT_EQ(canvas.Pixel(x, y), ExpectedBitmapPixel(k.kind, x, y)) << "at " << x << "," << y;
  }
}

TEST(Loading, BitmapCutShortInItsPixelsKeepsWhatItHas) {
  tavik_test::TempDir dir;
  // 4 x 4 at 24 bits: rows of 12 bytes, bottom row first; keep a row and a half.
  const Bytes whole = fixtures::SolidBmp24(4, 4, RGB(0, 0, 255));
  view::TPicture picture;
  // 54 bytes of headers, then 18 of pixels: 12 for all of row 3 and 6 for the first two pixels of
  // row 2. The load succeeds, and whatever the file did not supply is drawn black.
  ASSERT_FALSE(Load(picture, dir.Write(L"cut.bmp", Cut(whole, 54 + 18))).failed);
  fixtures::Canvas canvas(4, 4);
  picture.Graphic()->Draw(canvas.Dc(), {0, 0, 4, 4});
  EXPECT_EQ(canvas.Pixel(3, 3), RGB(0, 0, 255));  // the stored bottom row
  EXPECT_EQ(canvas.Pixel(1, 2), RGB(0, 0, 255));  // half of the next
  EXPECT_EQ(canvas.Pixel(3, 2), RGB(0, 0, 0));
  EXPECT_EQ(canvas.Pixel(0, 0), RGB(0, 0, 0));
}

TEST(Loading, BitmapStretchesOverALargerRectangle) {
  tavik_test::TempDir dir;
  view::TPicture picture;
  picture.LoadByExtension(dir.Write(L"s.bmp", fixtures::Bitmap(fixtures::BmpKind::Bits24)));
  fixtures::Canvas canvas(2 * fixtures::kWidth, 2 * fixtures::kHeight);
  picture.Graphic()->Draw(canvas.Dc(), {0, 0, 2 * fixtures::kWidth, 2 * fixtures::kHeight});
  // At twice the size each source pixel covers a 2 by 2 block, so canvas pixel (3, 5) lies in the
  // block of source pixel (1, 2).
  EXPECT_EQ(canvas.Pixel(3, 5), fixtures::PatternColour(1, 2));
}

TEST(Loading, IconsReportTheStandardSizeAndDrawTheBestImage) {
  tavik_test::TempDir dir;
  // The system's standard icon width. One image of each icon is made to this size, so the expected
  // colour follows the machine's setting.
  const int size = GetSystemMetrics(SM_CXICON);
  const struct {
    const char* name;
    std::vector<fixtures::IconImage> images;
    COLORREF expected;
  } cases[] = {
      {"bitmap image of the standard size among others",
       {{16, RGB(0, 255, 0)}, {size, RGB(255, 0, 0)}, {48, RGB(0, 0, 255)}},
       RGB(255, 0, 0)},
      {"PNG image", {{size, RGB(0, 0, 255), true}}, RGB(0, 0, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view::TPicture picture;
    const Outcome o = Load(picture, dir.Write(L"i.ico", fixtures::Icon(c.images)));
    ASSERT_FALSE(o.failed) << Narrow(o.message);
    auto* icon = dynamic_cast<view::TIcon*>(picture.Graphic());
    // Stops here if the graphic is of another kind, because the lines below use the pointer.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(picture.Width(), size);
    EXPECT_EQ(picture.Height(), GetSystemMetrics(SM_CYICON));
    EXPECT_TRUE(icon->Transparent());
    fixtures::Canvas canvas(size + 8, size + 8);
    // At its own size at the rectangle's top-left corner, whatever the rectangle.
    icon->Draw(canvas.Dc(), {4, 4, 6, 6});
    // The rectangle is only 2 by 2, so a stretched icon would miss these points. With a size of 32
    // the icon covers 4 to 35; the samples are at 20 and 35 inside, and at 2 and 37 outside.
    EXPECT_EQ(canvas.Pixel(4 + size / 2, 4 + size / 2), c.expected);
    EXPECT_EQ(canvas.Pixel(4 + size - 1, 4 + size - 1), c.expected);
    EXPECT_EQ(canvas.Pixel(2, 2), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(size + 5, size + 5), RGB(255, 255, 255));
  }
}

TEST(Loading, IconWhoseImagesAreBrokenFailsOnceWhenDrawn) {
  tavik_test::TempDir dir;
  Bytes b = fixtures::Icon({{32, RGB(255, 0, 0)}});
  // Keeps the 6-byte directory header, its single 16-byte entry and 10 bytes of the image. That is
  // enough for the load to succeed, so the damage comes out only on drawing.
  b.resize(6 + 16 + 10);  // the directory says more than the file holds
  view::TPicture picture;
  ASSERT_FALSE(Load(picture, dir.Write(L"broken.ico", b)).failed);
  fixtures::Canvas canvas(40, 40);
  EXPECT_THROW(picture.Graphic()->Draw(canvas.Dc(), {0, 0, 32, 32}), ui::Exception);
  // The second draw must stay quiet, so that a window which repaints does not raise the same
  // failure again and again.
  EXPECT_NO_THROW(picture.Graphic()->Draw(canvas.Dc(), {0, 0, 32, 32}));
}

TEST(Loading, MetafilesAreTakenByContentNotByExtension) {
  tavik_test::TempDir dir;
  ui::WindowDC screen(nullptr);
  // A placeable file gives its size in units and says how many make an inch, so its size in pixels
  // depends on the screen's resolution. The enhanced metafile below is expected at 120 by 60
  // whatever this value is.
  const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  const Bytes emf = fixtures::EnhancedMetafile(120, 60, RGB(255, 0, 0));
  const Bytes wmf = fixtures::Placeable(fixtures::WindowsMetafileBody(200, RGB(0, 0, 255)), 200, 96);
  // The same 200 by 100 units at 48 to the inch come out twice as large as at 96: on a 96 dpi
  // screen 400 by 200 instead of 200 by 100. A value of 0 is treated as 96.
  const Bytes wmf48 = fixtures::Placeable(fixtures::WindowsMetafileBody(200, RGB(0, 0, 255)), 200, 48);
  const Bytes wmf0 = fixtures::Placeable(fixtures::WindowsMetafileBody(200, RGB(0, 0, 255)), 200, 0);
  const Bytes converted = fixtures::Placeable(fixtures::ConvertedMetafileBody(200, RGB(0, 0, 255)), 200, 96);
  // Its brush and pen find no room in the table the header declares.
  const Bytes noTable =
      fixtures::Placeable(WithObjectTable(fixtures::WindowsMetafileBody(200, RGB(0, 0, 255)), 0), 200, 96);
  const struct {
    const wchar_t* file;
    const Bytes& bytes;
    bool enhanced;
    int width, height;
    COLORREF colour;
  } cases[] = {
      {L"m.emf", emf, true, 120, 60, RGB(255, 0, 0)},
      {L"enhanced.wmf", emf, true, 120, 60, RGB(255, 0, 0)},
      {L"p.wmf", wmf, false, MulDiv(200, dpi, 96), MulDiv(100, dpi, 96), RGB(0, 0, 255)},
      {L"placeable.emf", wmf, false, MulDiv(200, dpi, 96), MulDiv(100, dpi, 96), RGB(0, 0, 255)},
      {L"half.wmf", wmf48, false, MulDiv(200, dpi, 48), MulDiv(100, dpi, 48), RGB(0, 0, 255)},
      {L"zero.wmf", wmf0, false, MulDiv(200, dpi, 96), MulDiv(100, dpi, 96), RGB(0, 0, 255)},
      {L"converted.wmf", converted, false, MulDiv(200, dpi, 96), MulDiv(100, dpi, 96), RGB(0, 0, 255)},
      {L"no-table.wmf", noTable, false, MulDiv(200, dpi, 96), MulDiv(100, dpi, 96), RGB(0, 0, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    view::TPicture picture;
    const Outcome o = Load(picture, dir.Write(c.file, c.bytes));
    ASSERT_FALSE(o.failed) << Narrow(o.message);
    auto* metafile = dynamic_cast<view::TMetafile*>(picture.Graphic());
    ASSERT_NE(metafile, nullptr);
    // The cases cross names and contents on purpose: an enhanced metafile named .wmf must report
    // true and a placeable one named .emf false.
    EXPECT_EQ(metafile->Enhanced(), c.enhanced);
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
    EXPECT_TRUE(metafile->Transparent());
    fixtures::Canvas canvas(c.width + 4, c.height + 4);
    metafile->Draw(canvas.Dc(), {0, 0, c.width, c.height});
    EXPECT_EQ(canvas.Pixel(c.width / 8, c.height / 2), c.colour);  // the filled left half
    // Samples the unpainted right half, which must let the white canvas through; the next line
    // samples beyond the rectangle.
    EXPECT_EQ(canvas.Pixel(c.width * 7 / 8, c.height / 2), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(c.width + 2, c.height / 2), RGB(255, 255, 255));
  }
}

// Each load replaces the graphic before it, which gives back every GDI
// handle it holds. Wine's SetWinMetaFileBits kept one metafile handle for
// every body that carries an enhanced metafile, and Wine's player keeps the
// objects that find no room in the table the header declares.
TEST(Loading, RepeatedLoadsKeepTheGdiObjectCountFlat) {
  tavik_test::TempDir dir;
  const struct {
    const wchar_t* file;
    Bytes bytes;
  } cases[] = {
      {L"p.wmf", fixtures::Placeable(fixtures::WindowsMetafileBody(200, RGB(0, 0, 255)), 200, 96)},
      {L"converted.wmf", fixtures::Placeable(fixtures::ConvertedMetafileBody(200, RGB(0, 0, 255)), 200, 96)},
      {L"no-table.wmf",
       fixtures::Placeable(WithObjectTable(fixtures::WindowsMetafileBody(200, RGB(0, 0, 255)), 0), 200, 96)},
      {L"m.emf", fixtures::EnhancedMetafile(120, 60, RGB(255, 0, 0))},
  };
  // One handle lost per load would raise the count by 500.
  constexpr int kLoads = 500;
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    const std::wstring path = dir.Write(c.file, c.bytes);
    view::TPicture picture;
    fixtures::Canvas canvas(300, 200);
    // A failed ASSERT returns from the lambda only, so the loops around it go on. ASSERT also
    // requires the lambda to return nothing.
    auto loadAndDraw = [&] {
      ASSERT_FALSE(Load(picture, path).failed);
      picture.Graphic()->Draw(canvas.Dc(), {0, 0, picture.Width(), picture.Height()});
    };
    for (int i = 0; i < 3; ++i) loadAndDraw();  // caches the system fills once
    // Taken while the picture already holds a loaded graphic. Each later load exchanges one for
    // another, so the count must come back to exactly this number.
    const unsigned long before = tavik_test::GdiObjectCount();
    for (int i = 0; i < kLoads; ++i) loadAndDraw();
    EXPECT_EQ(tavik_test::GdiObjectCount(), before) << "after " << kLoads << " loads";
  }
}

TEST(DevicePaths, ReservedNamesAndTheDeviceNamespaceNameDevices) {
  const struct {
    const wchar_t* path;
    bool device;
  } cases[] = {
      {L"CON", true},
      {L"con", true},
      {L"NUL.jpg", true},
      {L"C:\\pics\\nul.jpg", true},
      {L"C:\\pics\\Nul.tar.gz", true},
      {L"C:\\pics\\com1 .bmp", true},
      {L"C:/pics/LPT9.bmp", true},
      {L"C:AUX", true},
      {L"aux:", true},
      {L"PRN.", true},
      {L"COM\u00B9.jpg", true},
      {L"CONOUT$", true},
      {L"\\\\.\\PhysicalDrive0", true},
      {L"\\\\.\\C:", true},
      {L"//./pipe/x.jpg", true},
      {L"\\\\?\\PhysicalDrive0", true},
      {L"\\\\?\\GLOBALROOT\\Device\\Null", true},
      {L"\\??\\NUL", true},
      // Files, though their names come close.
      {L"\\\\?\\C:\\pics\\a.jpg", false},
      {L"\\\\?\\UNC\\server\\share\\a.jpg", false},
      {L"\\\\server\\share\\a.jpg", false},
      {L"C:\\CON\\a.jpg", false},
      {L"C:\\pics\\console.jpg", false},
      {L"C:\\pics\\COM10.jpg", false},
      {L"C:\\pics\\COM0.jpg", false},
      {L"C:\\pics\\LPT.jpg", false},
      {L"C:\\pics\\a nul.jpg", false},
      {L"C:\\pics\\nullity.bmp", false},
      {L"Z:\\dev\\null", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::NamesADevice(c.path), c.device) << Narrow(c.path);
}

// A named pipe standing in for a device: whether anyone opened it shows.
class PipeWatch {
 public:
  // A single instance is allowed. The overlapped flag lets Opened ask for a client without
  // blocking the test when none has come.
  explicit PipeWatch(const std::wstring& name)
      : path(L"\\\\.\\pipe\\" + name),
        pipe_(CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 4096,
                               4096, 0, nullptr)) {}
  bool Made() const { return static_cast<bool>(pipe_); }
  // ConnectNamedPipe says a client is there already, or waits for one.
  bool Opened() {
    OVERLAPPED o{};
    ui::UniqueKernel event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    o.hEvent = event.Get();
    // For a client already present the call fails with ERROR_PIPE_CONNECTED, or with ERROR_NO_DATA
    // if that client has closed its end again. Both mean that somebody opened the pipe.
    if (ConnectNamedPipe(pipe_.Get(), &o)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) return true;
    // Nobody has come, so the wait is withdrawn; it refers to the OVERLAPPED and the event, which
    // are local to this call.
    CancelIo(pipe_.Get());
    return false;
  }
  // Must stay declared before the pipe handle: members are initialised in order of declaration,
  // and creating the pipe uses this path.
  const std::wstring path;

 private:
  ui::UniqueFile pipe_;
};

// A refused device is reported with the system's text for ERROR_INVALID_NAME, whatever the device
// is.
std::wstring CannotOpenText(const std::wstring& shownPath) {
  return L"Cannot open file \"" + shownPath + L"\". " + ui::SysErrorMessage(ERROR_INVALID_NAME);
}

TEST(DevicePaths, AStreamRefusesADeviceWithTheBoxOfAMissingFileAndNeverOpensIt) {
  tavik_test::TempDir dir;
  ASSERT_TRUE(SetCurrentDirectoryW(dir.Path().c_str()));
  // The process id keeps test runs at the same time from meeting on one pipe name.
  PipeWatch pipe(L"tavik-device-" + std::to_wstring(GetCurrentProcessId()) + L".jpg");
  ASSERT_TRUE(pipe.Made());
  const struct {
    std::wstring path, shown;
  } cases[] = {
      {L"NUL.jpg", dir.Path() + L"\\NUL.jpg"},
      {L"con.bmp", dir.Path() + L"\\con.bmp"},
      {dir.Path() + L"\\aux.jpg", dir.Path() + L"\\aux.jpg"},
      {L"COM1.jpg", dir.Path() + L"\\COM1.jpg"},
      {L"LPT1.bmp", dir.Path() + L"\\LPT1.bmp"},
      {L"\\\\.\\PhysicalDrive0", L"\\\\.\\PhysicalDrive0"},
      {pipe.path, pipe.path},
  };
  // Relative names must be shown as absolute paths in the current directory, while paths in the
  // device namespace are shown as given.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    try {
      ui::TFileStream stream(c.path);
      ADD_FAILURE() << "opened";
    } catch (const ui::EFOpenError& e) {
      // This handler has to come before the one for ui::Exception, its base, which would otherwise
      // take every failure.
      EXPECT_EQ(e.Message(), CannotOpenText(c.shown)) << Narrow(e.Message());
    } catch (const ui::Exception& e) {
      ADD_FAILURE() << Narrow(e.ClassName()) << ": " << Narrow(e.Message());
    }
  }
  // The message alone could also follow an open that was undone. The pipe keeps a trace even of a
  // client that left at once, so it shows that no open took place.
  EXPECT_FALSE(pipe.Opened()) << "the pipe was opened";
  // Through the picture, as the file list and the Open dialog load.
  view::TPicture picture;
  const Outcome o = Load(picture, dir.Path() + L"\\nul.bmp");
  EXPECT_EQ(o.cls, L"EFOpenError");
  EXPECT_EQ(o.message, CannotOpenText(dir.Path() + L"\\nul.bmp"));
}

TEST(DevicePaths, AHandleThatIsNoDiskFileIsClosedAgain) {
  // Wine shows the machine's own devices as files under Z:\dev.
  const std::wstring zero = L"Z:\\dev\\zero";
  {
    // Finds out whether this machine has such a device at all. The inner block closes the probe's
    // handle before the real attempts.
    ui::UniqueFile raw(CreateFileW(zero.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!raw || GetFileType(raw.Get()) == FILE_TYPE_DISK) GTEST_SKIP() << "no device under an ordinary name here";
  }
  DWORD error = 0;
  // The table above counts Z:\dev\null as a file by its name, so for a path of this form the
  // refusal has to rest on the type of the opened handle. The error matches that of a reserved
  // name, so both give the same message.
  EXPECT_FALSE(ui::OpenFileForReading(zero, FILE_SHARE_READ, 0, error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_NAME));
  try {
    ui::TFileStream stream(zero);
    ADD_FAILURE() << "opened";
  } catch (const ui::EFOpenError& e) {
    EXPECT_EQ(e.Message(), CannotOpenText(zero));
  }
  // An ordinary file passes.
  tavik_test::TempDir dir;
  const std::wstring file = dir.Write(L"plain.bmp", Bytes{1, 2, 3});
  EXPECT_TRUE(ui::OpenFileForReading(file, FILE_SHARE_READ, 0, error));
  // The variable still held ERROR_INVALID_NAME from the refused open, so this shows that success
  // sets it back to 0.
  EXPECT_EQ(error, 0u);
}

TEST(Streams, ReadBufferNeedsEveryByte) {
  tavik_test::TempDir dir;
  ui::TFileStream stream(dir.Write(L"three", Bytes{1, 2, 3}));
  EXPECT_EQ(stream.Size(), 3u);
  std::uint8_t buf[4] = {};
  stream.ReadBuffer(buf, 2);
  EXPECT_EQ(buf[1], 2);
  try {
    // One byte is left of the three, so a request for two must raise an error and not deliver a
    // short read.
    stream.ReadBuffer(buf, 2);
    ADD_FAILURE() << "no failure";
  } catch (const ui::EReadError& e) {
    EXPECT_EQ(e.Message(), L"Stream read error");
  }
  ui::TMemoryStream memory;
  EXPECT_THROW(memory.SetSize(std::uint64_t{1} << 62), ui::EStreamError);
  // A resize that fails must leave the old size in place, which is 0 here.
  EXPECT_EQ(memory.Size(), 0u);
}

}  // namespace
