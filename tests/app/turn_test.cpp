// Edit > turns and mirrors in the real main window: every kind on screen,
// on top of a photo's orientation tag, the next picture upright again; a
// JPEG's turn saved without re-encoding, as jpegtran turns it, its other
// blocks kept; and every failure of the save leaving the file as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "browser/directory_list_box.h"
#include "browser/file_list_box.h"
#include "fixtures/bmp.h"
#include "fixtures/exif.h"
#include "fixtures/icc.h"
#include "fixtures/image.h"
#include "fixtures/jpeg.h"
#include "fixtures/metafile.h"
#include "fixtures/png.h"
#include "fixtures/tiff.h"
#include "formats/exif_reader.h"
#include "harness.h"
#include "tavik_process.h"
#include "test_files.h"
#include "ui/exceptions.h"
#include "ui/paths.h"
#include "ui/safe_file.h"
#include "ui/shortcut.h"
#include "view/image.h"
#include "view/jpeg_bitmap.h"
#include "view/jpeg_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr COLORREF R = fixtures::kQuarterColours[0], G = fixtures::kQuarterColours[1],
                   B = fixtures::kQuarterColours[2], Y = fixtures::kQuarterColours[3];

// The colours of the picture's four quarters as shown.
struct Quarters {
  // In reading order, top row and then bottom row, so an initialiser such as {G, R, Y, B} can be
  // read as the mirrored picture.
  COLORREF topLeft, topRight, bottomLeft, bottomRight;
  bool operator==(const Quarters& o) const {
    return topLeft == o.topLeft && topRight == o.topRight && bottomLeft == o.bottomLeft && bottomRight == o.bottomRight;
  }
};
constexpr Quarters kStored{R, G, B, Y};
// What each tag value shows of kStored, worked out by hand.
const Quarters kByTag[9] = {{},           {R, G, B, Y}, {G, R, Y, B}, {Y, B, G, R}, {B, Y, R, G},
                            {R, B, G, Y}, {B, R, Y, G}, {Y, G, B, R}, {G, Y, R, B}};

enum class Cmd { Left, Right, FlipH, FlipV };
// What each command makes of the quarters shown.
Quarters Apply(Cmd c, const Quarters& q) {
  // Each entry names the quarter that moves into that place. Turned right, the bottom left goes to
  // the top left, so {R, G, B, Y} becomes {B, R, Y, G}, which is also what kByTag holds for tag 6.
  // Commands are applied to the picture as shown, so a sequence is worked out by feeding each
  // result into the next call.
  switch (c) {
    case Cmd::Right: return {q.bottomLeft, q.topLeft, q.bottomRight, q.topRight};
    case Cmd::Left: return {q.topRight, q.bottomRight, q.topLeft, q.bottomLeft};
    case Cmd::FlipH: return {q.topRight, q.topLeft, q.bottomRight, q.bottomLeft};
    case Cmd::FlipV: return {q.bottomLeft, q.bottomRight, q.topLeft, q.topRight};
  }
  return q;
}

std::string Name(COLORREF c) {
  if (c == R) return "red";
  if (c == G) return "green";
  if (c == B) return "blue";
  if (c == Y) return "yellow";
  char text[16];
  // A COLORREF keeps red in its low byte, so the hex text reads blue, green, red: RGB(255, 128, 0)
  // prints as 0080ff.
  std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(c));
  return text;
}

// Each channel may be off by up to 47, which leaves room for JPEG loss and for scaling. The
// channels are promoted to int before the subtraction, so a negative difference is possible and
// abs is needed.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) < 48 && std::abs(GetGValue(a) - GetGValue(b)) < 48 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 48;
}

// A quarter's colour as one of the four, or as read.
COLORREF Nearest(COLORREF c) {
  for (COLORREF q : {R, G, B, Y})
    if (Near(c, q)) return q;
  // A colour near none of the four is passed on as read. The comparison then fails, and Text
  // prints the value that was really on the screen.
  return c;
}

fixtures::Image QuarterImage(int w, int h) {
  return fixtures::MakeImage(w, h, [w, h](int x, int y) {
    const COLORREF c = fixtures::QuarterColour(x, y, w, h);
    return fixtures::Rgba{GetRValue(c), GetGValue(c), GetBValue(c), 255};
  });
}

// An enhanced metafile of four filled quarters, recorded by GDI.
Bytes QuarterEmf(int w, int h) {
  HDC screen = GetDC(nullptr);
  // The frame of an enhanced metafile is given in hundredths of a millimetre, so the screen's size
  // in millimetres is scaled by 100. On a screen 508 mm and 1920 pixels wide, 64 pixels are 64 *
  // 50800 / 1920 = 1693. Multiplying first matters: 50800 / 1920 is cut to 26 and would give 1664.
  const int mmW = GetDeviceCaps(screen, HORZSIZE) * 100, mmH = GetDeviceCaps(screen, VERTSIZE) * 100;
  const int pxW = GetDeviceCaps(screen, HORZRES), pxH = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  const RECT frame{0, 0, w * mmW / pxW, h * mmH / pxH};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  const COLORREF colours[4] = {R, G, B, Y};
  for (int q = 0; q < 4; ++q) {
    // The low bit of q picks the column and the high bit the row, so 0 to 3 run top left, top
    // right, bottom left, bottom right, in step with the colours.
    const RECT r{q % 2 ? w / 2 : 0, q / 2 ? h / 2 : 0, q % 2 ? w : w / 2, q / 2 ? h : h / 2};
    HBRUSH brush = CreateSolidBrush(colours[q]);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  // The first call, without a buffer, only returns the size; the second copies the bytes. After
  // that the metafile handle is no longer needed.
  Bytes bytes(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(emf);
  return bytes;
}

// A placeable Windows metafile of four filled quarters, 64 by 32 at 96 dpi.
Bytes QuarterWmf() {
  const int units = 64;
  HDC dc = CreateMetaFileW(nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, units, units / 2, nullptr);
  SelectObject(dc, GetStockObject(NULL_PEN));
  const COLORREF colours[4] = {R, G, B, Y};
  for (int q = 0; q < 4; ++q) {
    HBRUSH brush = CreateSolidBrush(colours[q]);
    HGDIOBJ old = SelectObject(dc, brush);
    const int left = q % 2 ? units / 2 : 0, top = q / 2 ? units / 4 : 0;
    // With the null pen a rectangle is filled one unit short at its right and bottom, so one is
    // added to each. The last quarter, for example, is drawn from (32, 16) to (65, 33) and fills
    // up to the 64 by 32 edge.
    Rectangle(dc, left, top, left + units / 2 + 1, top + units / 4 + 1);
    // The old brush goes back before the deletion, since a brush must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, old);
    DeleteObject(brush);
  }
  HMETAFILE wmf = CloseMetaFile(dc);
  Bytes body(GetMetaFileBitsEx(wmf, 0, nullptr));
  GetMetaFileBitsEx(wmf, static_cast<UINT>(body.size()), body.data());
  DeleteMetaFile(wmf);
  return fixtures::Placeable(body, units, 96);
}

// Lowest byte first, as Windows files store their numbers: 40 becomes 28 00 00 00 in hex.
void PutU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// An icon of one 32-bit image at the system's icon size, in quarters.
Bytes QuarterIcon() {
  const int side = GetSystemMetrics(SM_CXICON);
  Bytes image;
  // The bitmap header inside an icon: 40 bytes long, with the height doubled because it counts the
  // colour rows and the mask rows together. The six zeros further on fill the rest of the header,
  // from the compression to the colour counts.
  PutU32(image, 40);
  PutU32(image, static_cast<std::uint32_t>(side));
  PutU32(image, static_cast<std::uint32_t>(side * 2));  // colours and mask
  PutU16(image, 1);
  PutU16(image, 32);
  for (int i = 0; i < 6; ++i) PutU32(image, 0);
  for (int y = side - 1; y >= 0; --y)  // bottom-up
    for (int x = 0; x < side; ++x) {
      const COLORREF c = fixtures::QuarterColour(x, y, side, side);
      image.insert(image.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 255});
    }
  // The mask has one bit for a pixel, its rows padded to 32 bits. For a side of 32 that is 4 bytes
  // a row and 128 in all; for 48 it is 8 bytes a row and 384. A zero bit means the pixel is drawn.
  image.insert(image.end(), static_cast<std::size_t>(((side + 31) / 32) * 4 * side), 0);  // all opaque
  Bytes file;
  PutU16(file, 0);
  PutU16(file, 1);
  PutU16(file, 1);
  // The directory holds the side in one byte. A side of 256 is cut to 0, which is how the format
  // writes 256.
  file.push_back(static_cast<std::uint8_t>(side));
  file.push_back(static_cast<std::uint8_t>(side));
  file.push_back(0);
  file.push_back(0);
  PutU16(file, 1);
  PutU16(file, 32);
  PutU32(file, static_cast<std::uint32_t>(image.size()));
  // Where the image starts: 6 bytes of file header and one directory entry of 16. It has to change
  // if another entry is added.
  PutU32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

// Counts up for each folder made. Together with the process id in the name, it keeps folders of
// one run, and of test processes running side by side, from sharing a path.
int FolderNumber() {
  static int made = 0;
  return ++made;
}

class Folder : public tavik_test::TempDir {
 public:
  Folder()
      : TempDir(L"tavik-turn-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(FolderNumber())) {}
  // Runs before the base class's destructor. Windows does not remove a directory that is some
  // process's current one, so the process steps out of the folder first.
  ~Folder() { SetCurrentDirectoryW(L"C:\\"); }
  // The names in the folder, sorted.
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((Path() + L"\\*").c_str(), &found);
    // A folder that cannot be listed gives an empty list, just as an empty one does. The tests
    // compare with the exact names they expect, so a missing folder does not pass.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
  }
};

class Turning : public tavik_test::DisplayTest {
 protected:
  void TearDown() override {
    tavik_test::CloseEverything();
    tavik_test::PumpPending();
    // The form outlives the single test, so fitting is switched off and the window rectangle put
    // back for whichever test comes next. Messages are pumped before and after, so that nothing
    // left over from this test arrives in the next.
    form_->ActualSize1Click(form_);
    RestoreWindowRect();
    tavik_test::PumpPending();
  }
  // Writes the file, replacing one of the same name, and shows it. The messages are pumped before
  // it returns, so callers can read the screen at once. The full path is returned for reading the
  // file back later.
  std::wstring Open(const std::wstring& name, const Bytes& bytes) {
    const std::wstring path = folder_.Write(name, bytes);
    form_->OpenPath(path);
    tavik_test::PumpPending();
    return path;
  }
  // Calls the menu items' handlers directly, without going through their enabled state; tests that
  // care about that state check Enabled themselves.
  void Do(Cmd c) {
    switch (c) {
      case Cmd::Left: form_->RotateLeft1Click(form_); break;
      case Cmd::Right: form_->RotateRight1Click(form_); break;
      case Cmd::FlipH: form_->FlipHorizontal1Click(form_); break;
      case Cmd::FlipV: form_->FlipVertical1Click(form_); break;
    }
    tavik_test::PumpPending();
  }
  // The size of the picture control, not of the file's picture, so it also serves kinds whose size
  // depends on the screen.
  SIZE Shown() const {
    const RECT r = tavik_test::RectInParent(image_->Handle());
    return {r.right - r.left, r.bottom - r.top};
  }
  // The quarters as the screen shows them, read from the picture control.
  Quarters OnScreen() const {
    tavik_test::PumpPending();
    const tavik_test::Shot shot = tavik_test::CaptureClient(image_->Handle());
    const int w = shot.width, h = shot.height;
    // Samples the middle of each quarter, well away from the borders where scaling and JPEG
    // compression mix the colours. For a picture shown 64 by 32 the points are (16, 8), (48, 8),
    // (16, 24) and (48, 24).
    return {Nearest(shot.At(w / 4, h / 4)), Nearest(shot.At(3 * w / 4, h / 4)), Nearest(shot.At(w / 4, 3 * h / 4)),
            Nearest(shot.At(3 * w / 4, 3 * h / 4))};
  }
  static std::string Text(const Quarters& q) {
    return Name(q.topLeft) + " " + Name(q.topRight) + " / " + Name(q.bottomLeft) + " " + Name(q.bottomRight);
  }

  Folder folder_;
};

struct KindCase {
  const char* label;
  const wchar_t* name;
  Bytes (*file)();
  int w, h;  // as stored
};

const KindCase kKinds[] = {
    {"BMP", L"a.bmp", [] { return fixtures::Bmp24(64, 32, [](int x, int y) { return fixtures::QuarterColour(x, y, 64, 32); }); }, 64, 32},
    {"JPEG", L"a.jpg", [] { return fixtures::QuarterJpeg(64, 32); }, 64, 32},
    {"PNG", L"a.png", [] { return fixtures::Png(QuarterImage(64, 32), fixtures::PngKind::Rgb8); }, 64, 32},
    {"EMF", L"a.emf", [] { return QuarterEmf(64, 32); }, 64, 32},
    {"ICO", L"a.ico", [] { return QuarterIcon(); }, 0, 0},
    {"WMF", L"a.wmf", [] { return QuarterWmf(); }, 64, 32},
};

struct TurnCase {
  const char* label;
  std::vector<Cmd> cmds;
};
// The sequences of several steps show that order matters. Left, flipped, right goes from {R, G, B,
// Y} through {G, Y, R, B} and {R, B, G, Y} to {G, R, Y, B}: the flip between two quarter turns
// comes out as a left to right mirror.
const TurnCase kTurns[] = {
    {"right", {Cmd::Right}},
    {"left", {Cmd::Left}},
    {"mirrored", {Cmd::FlipH}},
    {"flipped", {Cmd::FlipV}},
    {"right twice", {Cmd::Right, Cmd::Right}},
    {"right, then mirrored", {Cmd::Right, Cmd::FlipH}},
    {"left, flipped, right", {Cmd::Left, Cmd::FlipV, Cmd::Right}},
};

TEST_F(Turning, EveryKindTurnsOnScreenAtOnceItsSidesSwappedAndTheNextPictureIsUpright) {
  for (const KindCase& kind : kKinds)
    for (const TurnCase& turn : kTurns) {
      SCOPED_TRACE(std::string(kind.label) + ", " + turn.label);
      Open(kind.name, kind.file());
      const SIZE before = Shown();
      // Checked before turning anything; if the upright picture is already wrong, the checks after
      // each turn would say nothing about the turning.
      ASSERT_EQ(OnScreen(), kStored) << Text(OnScreen());
      Quarters expected = kStored;
      bool swapped = false;
      for (Cmd c : turn.cmds) {
        Do(c);
        expected = Apply(c, expected);
        // Only quarter turns exchange width and height, and a second one exchanges them back.
        // Right twice therefore ends with the sides as they were, while a mirror never changes
        // them.
        if (c == Cmd::Left || c == Cmd::Right) swapped = !swapped;
        EXPECT_EQ(OnScreen(), expected) << Text(OnScreen());
      }
      const SIZE after = Shown();
      EXPECT_EQ(after.cx, swapped ? before.cy : before.cx);
      EXPECT_EQ(after.cy, swapped ? before.cx : before.cy);
      // Another picture, and this one again: both as the files have them.
      Open(L"b.bmp", fixtures::Bmp24(48, 16, [](int x, int y) { return fixtures::QuarterColour(x, y, 48, 16); }));
      EXPECT_EQ(OnScreen(), kStored) << "the next picture: " << Text(OnScreen());
      Open(kind.name, kind.file());
      EXPECT_EQ(OnScreen(), kStored) << "shown again: " << Text(OnScreen());
    }
}

TEST_F(Turning, AStepBackToATurnedPhotoShowsItUprightFromTheCopyKept) {
  const std::wstring a = folder_.Write(L"a.jpg", fixtures::QuarterJpeg(64, 32));
  folder_.Write(L"b.jpg", fixtures::QuarterJpeg(48, 32));
  form_->DirectoryListBox1->SetDirectory(folder_.Path());
  tavik_test::PumpPending();
  browser::TFileListBox* list = form_->FileListBox1;
  list->SetFocus();
  list->SetItemIndex(0);
  list->Click();
  tavik_test::PumpPending();
  Do(Cmd::Right);
  ASSERT_EQ(OnScreen(), Apply(Cmd::Right, kStored));
  // The selection moving is not enough: the picture also has to be a JPEG whose bitmap is decoded.
  // Any other graphic gives null from the cast and counts as not shown yet, so the pixels are read
  // only when they are there.
  const auto shown = [&](int index) {
    return tavik_test::WaitFor([&] {
      auto* jpeg = dynamic_cast<view::TJPEGImage*>(image_->Picture()->Graphic());
      return list->ItemIndex() == index && jpeg && jpeg->DecodedBitmap();
    });
  };
  tavik_test::PostKey(list->Handle(), VK_DOWN);
  ASSERT_TRUE(shown(1));
  ASSERT_TRUE(ui::SamePath(form_->ReadAhead().KeptPath(), a)) << "the turned photo is kept";
  // Noted just before stepping back. One more hand-over afterwards is the proof that the picture
  // came from the copy kept and was not simply read again, which would look the same on the
  // screen.
  const int handOvers = form_->ReadAheadHandOvers();
  tavik_test::PostKey(list->Handle(), VK_UP);
  ASSERT_TRUE(shown(0));
  EXPECT_EQ(form_->ReadAheadHandOvers(), handOvers + 1) << "shown from the copy kept";
  EXPECT_EQ(OnScreen(), kStored) << "upright again: " << Text(OnScreen());
}

TEST_F(Turning, APhotosTurnGoesOnFromItsTagAndFittedOrReDecodedItStays) {
  // Slot 0 of kByTag is unused, so the tag indexes it directly. Tag 6 shows {B, R, Y, G}; turned
  // right, that becomes {Y, B, G, R}, which is what tag 3 shows. The command thus adds to the
  // tag's turn and does not replace it.
  for (int tag = 1; tag <= 8; ++tag) {
    SCOPED_TRACE("tag " + std::to_string(tag));
    Open(L"p.jpg", fixtures::WithExif(fixtures::QuarterJpeg(64, 32), fixtures::OrientationTiff(tag)));
    ASSERT_EQ(OnScreen(), kByTag[tag]) << Text(OnScreen());
    Do(Cmd::Right);
    const Quarters right = Apply(Cmd::Right, kByTag[tag]);
    EXPECT_EQ(OnScreen(), right) << Text(OnScreen());
    // A setting box decodes again: the turn stays.
    form_->ColorSpace->SetItemIndex(1);
    form_->SetJPEGOptions(form_);
    form_->ColorSpace->SetItemIndex(0);
    form_->SetJPEGOptions(form_);
    EXPECT_EQ(OnScreen(), right) << "decoded again: " << Text(OnScreen());
    form_->FitToWindow1Click(form_);
    EXPECT_EQ(OnScreen(), right) << "fitted: " << Text(OnScreen());
    Do(Cmd::FlipV);
    EXPECT_EQ(OnScreen(), Apply(Cmd::FlipV, right)) << "fitted, then flipped: " << Text(OnScreen());
    // Back to actual size, so that the next tag does not start out fitted.
    form_->ActualSize1Click(form_);
    tavik_test::PumpPending();
  }
}

TEST_F(Turning, TheCommandsAreGreyedWithoutAPictureAndSavingIsOnlyForATurnedJpeg) {
  // Three bytes that begin like a JPEG and then stop, so no picture can come of them.
  form_->OpenPath(folder_.Write(L"bad.jpg", Bytes{0xFF, 0xD8, 0x00}));
  tavik_test::PumpPending();
  for (ui::TMenuItem* item : {form_->RotateLeft1, form_->RotateRight1, form_->FlipHorizontal1, form_->FlipVertical1,
                              form_->SaveTurn1})
    EXPECT_FALSE(item->Enabled()) << "no picture shown";
  Open(L"a.bmp", fixtures::SolidBmp24(8, 8, R));
  EXPECT_TRUE(form_->RotateRight1->Enabled());
  Do(Cmd::Right);
  EXPECT_FALSE(form_->SaveTurn1->Enabled()) << "a bitmap's turn is not saved";
  Open(L"a.jpg", fixtures::QuarterJpeg(64, 32));
  EXPECT_TRUE(form_->FlipVertical1->Enabled());
  EXPECT_FALSE(form_->SaveTurn1->Enabled()) << "nothing turned yet";
  Do(Cmd::FlipH);
  EXPECT_TRUE(form_->SaveTurn1->Enabled());
  // The same mirror twice cancels out. Saving depends on the turn that remains, not on how many
  // commands were given.
  Do(Cmd::FlipH);
  EXPECT_FALSE(form_->SaveTurn1->Enabled()) << "turned back";
}

TEST_F(Turning, TheEditMenuComesAfterViewWithTheTurnsAndTheirKeys) {
  HMENU bar = GetMenu(form_->Handle());
  const int count = GetMenuItemCount(bar);
  wchar_t text[128] = {};
  // Counted from the end of the bar, so further menus may be added in front without breaking the
  // check.
  GetMenuStringW(bar, static_cast<UINT>(count - 1), text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Правка");
  GetMenuStringW(bar, static_cast<UINT>(count - 2), text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Вид");
  const std::pair<ui::TMenuItem*, ui::TShortCut> items[] = {
      {form_->RotateLeft1, ui::scCtrl | 'L'},
      {form_->RotateRight1, ui::scCtrl | 'R'},
      {form_->FlipHorizontal1, ui::scCtrl | 'H'},
      {form_->FlipVertical1, ui::scCtrl | ui::scShift | 'H'},
      {form_->SaveTurn1, ui::scCtrl | 'S'}};
  for (const auto& [item, key] : items) EXPECT_EQ(item->ShortCut(), key);
  // The block's items in order, each with its key's text at the right.
  HMENU edit = GetSubMenu(bar, count - 1);
  std::vector<std::wstring> texts;
  for (int i = 0; i < GetMenuItemCount(edit); ++i) {
    GetMenuStringW(edit, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    texts.push_back(text);
  }
  const std::vector<std::wstring> block = {
      L"Повернуть влево\tCtrl+L", L"Повернуть вправо\tCtrl+R", L"Отразить слева направо\tCtrl+H",
      L"Отразить сверху вниз\tShift+Ctrl+H", L"Сохранить поворот\tCtrl+S"};
  // Looks for the five items as an unbroken run. Other items may stand before or after them in the
  // menu, but none between.
  auto at = std::search(texts.begin(), texts.end(), block.begin(), block.end());
  EXPECT_NE(at, texts.end()) << "the turns' block in the Edit menu";
}

// ---- saving

// The blocks before the first scan: marker and contents.
struct Block {
  std::uint8_t marker;
  Bytes body;
};
// Starts after the two bytes of the start marker. A block's length is stored high byte first and
// counts its own two bytes but not the marker. For FF FE 00 0F the length is 15, so the contents
// are 13 bytes from at + 4 and the next block begins at at + 17. The walk ends at the start of the
// scan, 0xDA, or when fewer than four bytes remain.
std::vector<Block> Blocks(const Bytes& file) {
  std::vector<Block> blocks;
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    blocks.push_back({file[at + 1], Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                           file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
    at += 2 + length;
  }
  return blocks;
}

// The application blocks and comments, which a lossless turn copies.
std::vector<Block> Copied(const Bytes& file) {
  // The tables and the frame header are left out, because a turn may rightly change them: a
  // quarter turn swaps the sides in the header and transposes the quantisation tables.
  std::vector<Block> out;
  for (Block& b : Blocks(file))
    if ((b.marker >= 0xE0 && b.marker <= 0xEF) || b.marker == 0xFE) out.push_back(std::move(b));
  return out;
}

// The pixels as stored, whatever the tag says.
Bytes StoredPixels(const Bytes& file, SIZE& size) {
  view::TJPEGDecodeSettings s;
  // With the tag applied, a file turned in its pixels and a file turned only by its tag would look
  // alike. The comparison with jpegtran needs the pixels that are really stored.
  s.autoOrient = false;
  const view::TJPEGDecoded d =
      view::DecodeJPEG(file.data(), file.size(), s, [](int code) { throw std::runtime_error(std::to_string(code)); });
  size = {d.bitmap->Width(), d.bitmap->Height()};
  Bytes pixels;
  for (int y = 0; y < d.bitmap->Height(); ++y)
    pixels.insert(pixels.end(), d.bitmap->Row(y), d.bitmap->Row(y) + d.bitmap->Width() * 3);
  return pixels;
}

// libjpeg-turbo's jpegtran, beside the test program, run on the file.
Bytes Jpegtran(const std::wstring& in, const std::wstring& arguments) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir = exe;
  // Drops the program's name and the backslash before it, leaving its folder.
  dir.resize(dir.find_last_of(L'\\'));
  const std::wstring out = in + L".jpegtran";
  std::wstring line = L"\"" + dir + L"\\jpegtran.exe\" -copy all " + arguments + L" -outfile \"" + out + L"\" \"" + in + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
  // constant. If the program does not start, the empty result is what the callers assert against.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return {};
  WaitForSingleObject(pi.hProcess, tavik_test::kHungMs);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  Bytes result = tavik_test::ReadBytes(out);
  // Removed at once, so that the folder listings later show only what the save itself left behind.
  DeleteFileW(out.c_str());
  return result;
}

// A photo with an orientation tag, a colour profile and a comment.
Bytes Photo(int w, int h, int tag) {
  Bytes jpeg = fixtures::WithIccChunks(fixtures::WithExif(fixtures::QuarterJpeg(w, h), fixtures::OrientationTiff(tag)),
                                       fixtures::IccProfile(fixtures::IccSpace::Srgb));
  const std::string comment = "taken by hand";
  // The length counts its own two bytes: 13 characters give 15. The high byte is fixed at 0, so
  // the comment must stay at 253 characters or fewer. The block goes in right after the start
  // marker, ahead of the others.
  Bytes com{0xFF, 0xFE, 0, static_cast<std::uint8_t>(comment.size() + 2)};
  com.insert(com.end(), comment.begin(), comment.end());
  jpeg.insert(jpeg.begin() + 2, com.begin(), com.end());
  return jpeg;
}

struct SaveCase {
  const char* label;
  int tag;
  std::vector<Cmd> cmds;
  const wchar_t* jpegtran;  // the same turn of the file as stored
};
// The jpegtran arguments join the tag's own turn with the commands, since the saved file holds the
// picture upright without the tag's help. Tag 6 is a quarter turn right, so one more makes 180
// degrees. Left on tag 6 cancels it: the pixels stay as stored and only the tag changes. Tag 8
// mirrored comes out as {Y, G, B, R}, the transverse of the stored picture.
const SaveCase kSaves[] = {
    {"right", 1, {Cmd::Right}, L"-rotate 90"},
    {"left", 1, {Cmd::Left}, L"-rotate 270"},
    {"mirrored", 1, {Cmd::FlipH}, L"-flip horizontal"},
    {"flipped", 1, {Cmd::FlipV}, L"-flip vertical"},
    {"right twice", 1, {Cmd::Right, Cmd::Right}, L"-rotate 180"},
    {"right on a tag of 6", 6, {Cmd::Right}, L"-rotate 180"},
    {"left on a tag of 6", 6, {Cmd::Left}, L""},
    {"right on a tag of 3", 3, {Cmd::Right}, L"-rotate 270"},
    {"mirrored on a tag of 8", 8, {Cmd::FlipH}, L"-transverse"},
    {"right, then mirrored", 1, {Cmd::Right, Cmd::FlipH}, L"-transpose"},
};

TEST_F(Turning, ASavedTurnIsJpegtransTurnWithTheTagAsStoredAndEveryOtherBlockKept) {
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(c.label);
    // Both sides are multiples of 16, so there are no part blocks at the edges and the save has
    // nothing to ask about.
    const Bytes original = Photo(64, 48, c.tag);
    const std::wstring path = Open(L"s.jpg", original);
    FILETIME writtenBefore{};
    {
      WIN32_FILE_ATTRIBUTE_DATA data{};
      GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
      writtenBefore = data.ftLastWriteTime;
    }
    // Starts from what the tag shows and applies the commands in order. It serves after the save,
    // when the reloaded file must look just as the turned picture did.
    const Quarters shown = [&] {
      Quarters q = kByTag[c.tag];
      for (Cmd cmd : c.cmds) q = Apply(cmd, q);
      return q;
    }();
    for (Cmd cmd : c.cmds) Do(cmd);
    ASSERT_TRUE(form_->SaveTurn1->Enabled());
    tavik_test::BoxSentry sentry;
    form_->SaveTurn1Click(form_);
    tavik_test::PumpPending();
    EXPECT_TRUE(sentry.Stop().empty()) << "a whole number of blocks asks nothing";
    const Bytes saved = tavik_test::ReadBytes(path);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(formats::JpegOrientation({saved.data(), saved.size()}), formats::kAsStored);

    // Made from the original bytes under another name, because the file at the first path has
    // already been turned by now.
    const Bytes reference = Jpegtran(folder_.Write(L"ref.jpg", original), c.jpegtran);
    ASSERT_FALSE(reference.empty()) << "jpegtran ran";
    SIZE savedSize{}, referenceSize{};
    const Bytes savedPixels = StoredPixels(saved, savedSize), referencePixels = StoredPixels(reference, referenceSize);
    EXPECT_EQ(savedSize.cx, referenceSize.cx);
    EXPECT_EQ(savedSize.cy, referenceSize.cy);
    EXPECT_TRUE(savedPixels == referencePixels) << "pixel for pixel as jpegtran turns it";

    // The blocks as they were, but for the tag's value in the Exif block.
    const std::vector<Block> before = Copied(original), after = Copied(saved);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].marker, before[i].marker) << "block " << i;
      ASSERT_EQ(after[i].body.size(), before[i].body.size()) << "block " << i;
      std::size_t differ = 0;
      for (std::size_t k = 0; k < before[i].body.size(); ++k) differ += after[i].body[k] != before[i].body[k];
      const bool exif = before[i].marker == 0xE1;
      // Setting the tag back to 1 changes one byte of the Exif block when it held something else,
      // such as 6. A photo tagged 1 to begin with must keep all of its blocks byte for byte.
      EXPECT_EQ(differ, exif && c.tag != 1 ? 1u : 0u) << "block " << i << " (the tag's one byte alone changes)";
    }
    // Shown again from the new file, as it was shown turned, and its times kept.
    EXPECT_EQ(OnScreen(), shown) << Text(OnScreen());
    EXPECT_FALSE(form_->SaveTurn1->Enabled());
    WIN32_FILE_ATTRIBUTE_DATA now{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now);
    EXPECT_EQ(CompareFileTime(&now.ftLastWriteTime, &writtenBefore), 0) << "the write time is kept";
    EXPECT_EQ(folder_.Names(), (std::vector<std::wstring>{L"ref.jpg", L"s.jpg"})) << "nothing left beside it";
    DeleteFileW((folder_.Path() + L"\\ref.jpg").c_str());
  }
}

// Presses the button of the one question that comes, and says what it asked.
std::wstring AnswerTheQuestion(int button, const std::function<void()>& act) {
  std::wstring text;
  tavik_test::Watcher watcher([&] {
    HWND box = tavik_test::WaitForOwnWindow(L"#32770", L"Tavik", tavik_test::kHungMs);
    // If no box comes in time the text stays empty, and a caller that looks for words in it fails.
    if (!box) return;
    text = tavik_test::ReadMessageBox(box).text;
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
    tavik_test::WaitFor([box] { return !IsWindow(box); });
  });
  act();
  EXPECT_TRUE(watcher.Join()) << "the question did not go";
  return text;
}

TEST_F(Turning, APictureOfPartBlocksAsksBeforeTrimmingAndNoLeavesTheFileAlone) {
  // Neither 60 nor 44 is a multiple of 16, so the last column and the last row of blocks are only
  // partly filled.
  const Bytes original = Photo(60, 44, 1);
  const std::wstring path = Open(L"t.jpg", original);
  Do(Cmd::Right);
  const std::wstring asked = AnswerTheQuestion(IDNO, [&] { form_->SaveTurn1Click(form_); });
  EXPECT_NE(asked.find(L"обрезав крайние"), std::wstring::npos) << "it says the edges would be trimmed";
  EXPECT_TRUE(tavik_test::ReadBytes(path) == original) << "No: nothing written";
  EXPECT_EQ(folder_.Names(), std::vector<std::wstring>{L"t.jpg"});

  // The first answer was No, so the turn is still pending and the command can be given again
  // without turning the picture anew.
  AnswerTheQuestion(IDYES, [&] { form_->SaveTurn1Click(form_); });
  tavik_test::PumpPending();
  const Bytes saved = tavik_test::ReadBytes(path);
  const Bytes reference = Jpegtran(folder_.Write(L"ref.jpg", original), L"-rotate 90 -trim");
  SIZE a{}, b{};
  EXPECT_TRUE(StoredPixels(saved, a) == StoredPixels(reference, b)) << "Yes: trimmed as jpegtran -trim does";
  // Turned right, the old bottom edge becomes the left one, where a part block cannot stand, so 44
  // rows are cut to 2 * 16 = 32. The old right edge becomes the bottom, where a part block is
  // allowed, so all 60 columns stay.
  EXPECT_EQ(a.cx, 32);  // 44 trimmed to 32 rows, turned
  EXPECT_EQ(a.cy, 60);
}

// ---- failures

std::atomic<int> writesLeft{0};
// A disk with room for one write.
BOOL WINAPI FillingDisk(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED) {
  // The first write succeeds but takes only half of the bytes it was given, and the ones after it
  // fail with a full disk. The counter may go below zero, which still counts as no room left.
  if (writesLeft-- > 0) return WriteFile(file, data, size / 2, written, nullptr);
  SetLastError(ERROR_DISK_FULL);
  *written = 0;
  return FALSE;
}

struct FaultCase {
  const char* label;
  // Done to the file (or its folder) after it was shown; returns what undoes it.
  std::function<std::function<void()>(const std::wstring& path, Folder& folder)> fault;
  std::wstring saysSystem;  // the system's text the message holds
  // Set when the fault itself alters the file. The save must then leave the altered bytes in
  // place, so the comparison uses what was on disk after the fault.
  bool changesTheFile = false;
};

TEST_F(Turning, EveryFailureOfTheSaveLeavesTheFileByteForByteAndNothingBesideIt) {
  const std::vector<FaultCase> cases = {
      {"read-only",
       [](const std::wstring& path, Folder&) {
         SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
         return std::function<void()>([path] { SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); });
       },
       ui::SysErrorMessage(ERROR_ACCESS_DENIED)},
      {"held open, sharing nothing",
       [](const std::wstring& path, Folder&) {
         // Opened with no sharing at all, so another attempt to open the file fails until the undo
         // closes this handle.
         HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         EXPECT_NE(held, INVALID_HANDLE_VALUE);
         return std::function<void()>([held] { CloseHandle(held); });
       },
       ui::SysErrorMessage(ERROR_SHARING_VIOLATION)},
      {"a full disk",
       [](const std::wstring&, Folder&) {
         writesLeft = 1;
         ui::SetWriteFileSource(&FillingDisk);
         return std::function<void()>([] { ui::SetWriteFileSource(nullptr); });
       },
       ui::SysErrorMessage(ERROR_DISK_FULL)},
      {"changed on disk since it was shown, size and time the same",
       [](const std::wstring& path, Folder&) {
         HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         FILETIME created, accessed, written;
         // The times are noted before the write and set again after it, and one byte is
         // overwritten in place, so size and times give nothing away. Only the contents can show
         // that this is no longer the file that was read.
         GetFileTime(file, &created, &accessed, &written);
         SetFilePointer(file, -3, nullptr, FILE_END);
         DWORD done = 0;
         const std::uint8_t other = 0x55;
         WriteFile(file, &other, 1, &done, nullptr);
         SetFileTime(file, &created, &accessed, &written);
         CloseHandle(file);
         return std::function<void()>([] {});
       },
       L"changed since it was read", true},
      {"its folder gone",
       [](const std::wstring&, Folder& folder) {
         const std::wstring away = folder.Path() + L"-away";
         EXPECT_TRUE(MoveFileW(folder.Path().c_str(), away.c_str()));
         return std::function<void()>([away, &folder] { MoveFileW(away.c_str(), folder.Path().c_str()); });
       },
       ui::SysErrorMessage(ERROR_PATH_NOT_FOUND)},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty text is found in every message, so without this check the search further down would
    // prove nothing.
    ASSERT_FALSE(c.saysSystem.empty()) << "the system has words for it";
    const std::wstring path = Open(L"f.jpg", Photo(64, 48, 6));
    Do(Cmd::Left);
    SetCurrentDirectoryW(L"C:\\");  // the browser's folder may have to move
    // Read before the fault is made, because with the file held open or its folder moved away it
    // could not be read.
    const Bytes before = tavik_test::ReadBytes(path);
    const std::function<void()> undo = c.fault(path, folder_);
    const Bytes faulted = c.changesTheFile ? tavik_test::ReadBytes(path) : before;
    std::wstring message;
    // The handler is called directly, so its exception arrives here and not in an error box. If
    // nothing is thrown the message stays empty and the checks on it fail.
    try {
      form_->SaveTurn1Click(form_);
    } catch (const ui::Exception& e) {
      message = e.Message();
    }
    // Undone before anything is read back: the file must be open to reading and its folder in
    // place for the comparison and the listing below.
    undo();
    EXPECT_NE(message.find(c.saysSystem), std::wstring::npos) << "message: " << std::string(message.begin(), message.end());
    EXPECT_NE(message.find(path), std::wstring::npos) << "it names the file";
    EXPECT_TRUE(tavik_test::ReadBytes(path) == faulted) << "the file as it was";
    EXPECT_EQ(folder_.Names(), std::vector<std::wstring>{L"f.jpg"}) << "nothing beside it";
    tavik_test::PumpPending();
  }
}

}  // namespace
