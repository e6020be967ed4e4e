// Правка > Сведения о файле through the real main window: the strip's
// text for a photo and for a bitmap, after a step, scaled, in full screen;
// the command greyed with no picture; the display area's accessible name.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/bmp.h"
#include "fixtures/exif.h"
#include "fixtures/jpeg.h"
#include "fixtures/textures.h"
#include "fixtures/tiff.h"
#include "harness.h"
#include "tavik_process.h"
#include "test_files.h"

namespace {

using fixtures::CameraFields;

// Numbers the fixtures made in this process from 1, so that with the process id each test gets a
// folder name of its own and finds no files left by another.
int FolderNumber() {
  static int made = 0;
  return ++made;
}

// A 64 x 48 JPEG with the camera's block, padded after its end to 3584
// bytes (3,5 КБ) so its size reads the same whatever the encoder makes.
std::vector<std::uint8_t> Photo(const CameraFields& camera) {
  std::vector<std::uint8_t> bytes = fixtures::WithExif(fixtures::MakeJpeg({}), fixtures::MakeCameraTiff(camera).vector());
  // A longer file would be cut by the resize below instead of padded, which would damage the
  // picture. The padded length reads as 3584 / 1024 = 3,5.
  EXPECT_LT(bytes.size(), 3584u);
  bytes.resize(3584, 0);
  return bytes;
}

// Reads a window's text whole. A null window gives length 0 and so an empty string, which lets
// StripText be called before there is a panel.
std::wstring TextOf(HWND wnd) {
  const int length = GetWindowTextLengthW(wnd);
  // The length leaves out the terminator, so the buffer holds one character more. The second
  // resize keeps just the characters copied, without which the zero at the end would spoil every
  // comparison.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(wnd, text.data(), length + 1)));
  return text;
}

// IAccessible's interface id: the import library's IID_IAccessible is not
// the data but a jump into oleacc.
constexpr IID kIAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// What a screen reader asks of the display area: its accessible name,
// through the system's own accessibility object for the window.
std::wstring AccessibleName(HWND wnd) {
  CoInitialize(nullptr);
  // Balances CoInitialize on each of the returns below. The object is released by hand before the
  // function ends, so COM is still up when that happens.
  struct Uninitialize {
    ~Uninitialize() { CoUninitialize(); }
  } uninitialize;
  IAccessible* object = nullptr;
  const HRESULT made = AccessibleObjectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                                  reinterpret_cast<void**>(&object));
  // A failure comes back as text no file could be named, so a comparison fails with the code in
  // its message and isn't taken for an empty name.
  if (FAILED(made) || !object) return L"<no object: " + std::to_wstring(static_cast<unsigned long>(made)) + L">";
  VARIANT self;
  VariantInit(&self);
  // CHILDID_SELF asks for the name of the object itself and not of one of its children.
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT hr = object->get_accName(self, &name);
  object->Release();
  if (FAILED(hr)) return L"<failed>";
  // A window without a name may answer with success and a null string; that counts as an empty
  // name, which is what the tests expect when no picture is shown.
  std::wstring text = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
  SysFreeString(name);
  return text;
}

// Drives the main window that the suites share, so whatever a test changes in it (full screen,
// zoom, JPEG scale, the strip, the window's size) has to be undone in TearDown.
class Info : public tavik_test::DisplayTest {
 protected:
  Info()
      : folder_(L"tavik-info-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(FolderNumber())) {}
  void TearDown() override {
    tavik_test::CloseEverything();
    tavik_test::PumpPending();
    if (form_->FullScreen()) form_->FullScreen1Click(form_);
    form_->ActualSize1Click(form_);
    // Choosing the index alone is not enough: as in the scaling test, SetJPEGOptions is called
    // after it to put the choice into effect.
    form_->Scale->SetItemIndex(0);
    form_->SetJPEGOptions(form_);
    // The strip off for the suites that follow, which know nothing of it.
    Open(L"last.bmp", fixtures::SolidBmp24(8, 8, RGB(1, 2, 3)));
    // The tick tells whether the strip is wanted just while a picture is shown: with none it is
    // off even if the strip will return. Hence the bitmap opened first, since some tests end on a
    // broken file.
    if (form_->Info1->Checked()) form_->Info1Click(form_);
    RestoreWindowRect();
    tavik_test::PumpPending();
    // Windows won't remove a directory that is a process's current one, and folder_ is destroyed
    // after TearDown.
    SetCurrentDirectoryW(L"C:\\");
  }
  // Writes the file into the test's folder and opens it there, then lets the window handle its
  // pending messages, so the strip can be read as soon as this returns.
  std::wstring Open(const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
    const std::wstring path = folder_.Write(name, bytes);
    form_->OpenPath(path);
    tavik_test::PumpPending();
    return path;
  }
  // Goes through the keyboard, so it covers the shortcut too and depends on where the focus is;
  // tests that call Info1Click skip that path.
  void PressCtrlI() {
    tavik_test::PressKeys({VK_CONTROL, 'I'});
    tavik_test::PumpPending();
  }
  // Null while the form has no panel. IsWindowVisible is false for a null window, so "not visible"
  // holds both before the panel is made and while it is hidden.
  HWND Strip() const { return form_->InfoPanel() ? form_->InfoPanel()->Handle() : nullptr; }
  std::wstring StripText() const { return TextOf(Strip()); }
  // The first of the strip's lines. The second holds size, type, dimensions and zoom, and the
  // third, for photos with camera facts, the camera's values.
  std::wstring FileLine(const std::wstring& name) const { return L"Файл: " + name + L"; Папка: " + folder_.Path(); }

  tavik_test::TempDir folder_;
};

// What the strip's last line reads for a photo made with TypicalCamera.
const wchar_t* const kCanonLine =
    L"Дата съёмки: 14.07.2023 18:05:09; Камера: Canon EOS 5D Mark IV; Выдержка: 1/250 с; Диафрагма: f/2,8; "
    L"ISO: 400; Фокусное расстояние: 50 мм";

TEST_F(Info, CtrlIShowsWhatThePictureIsUnderItAndTheStripFollowsAStep) {
  // Written before the photo is opened so that the list has it, next after photo.jpg by name, for
  // the Down key further on.
  folder_.Write(L"plain.bmp", fixtures::SolidBmp24(300, 200, RGB(0, 120, 0)));
  Open(L"photo.jpg", Photo(fixtures::TypicalCamera()));
  form_->FileListBox1->SetFocus();
  // Taken with the strip hidden: the box and the strip together must later fill exactly this
  // height.
  const RECT boxBefore = tavik_test::RectInParent(box_->Handle());
  ASSERT_TRUE(form_->Info1->Enabled());
  EXPECT_FALSE(form_->Info1->Checked());
  EXPECT_FALSE(IsWindowVisible(Strip()));

  PressCtrlI();
  ASSERT_TRUE(IsWindowVisible(Strip()));
  EXPECT_TRUE(form_->Info1->Checked());
  // Turned a quarter by its tag: 48 wide and 64 high as shown.
  EXPECT_EQ(StripText(), FileLine(L"photo.jpg") +
                             L"\r\nРазмер файла: 3,5 КБ; Тип: JPEG Image File; Размеры: 48 x 64; Масштаб: 100%\r\n" +
                             kCanonLine);
  // Under the picture's box, bars and all, which gave up the strip's height.
  const RECT box = tavik_test::RectInParent(box_->Handle());
  const RECT strip = tavik_test::RectInParent(Strip());
  EXPECT_EQ(box.top, boxBefore.top);
  EXPECT_EQ(strip.top, box.bottom);
  EXPECT_EQ(strip.bottom, boxBefore.bottom);
  EXPECT_EQ(strip.left, box.left);
  EXPECT_EQ(strip.right, box.right);
  EXPECT_GT(strip.bottom - strip.top, 0);
  // The strip must not take the focus, or the Down key would no longer reach the list.
  EXPECT_NE(GetFocus(), Strip());

  // Down still walks the list, and the strip follows the picture shown.
  tavik_test::PostKey(form_->FileListBox1->Handle(), VK_DOWN);
  tavik_test::PumpPending();
  // A row is 300 x 3 = 900 bytes, so 200 rows make 180000 bytes, about 175,8 КБ, shown rounded to
  // 176. A bitmap has no camera line, so the text ends with the zoom.
  EXPECT_EQ(StripText(), FileLine(L"plain.bmp") + L"\r\nРазмер файла: 176 КБ; Тип: Bitmaps; Размеры: 300 x 200; Масштаб: 100%");
  EXPECT_EQ(AccessibleName(image_->Handle()), L"plain.bmp");

  // The window resized: the strip stays under the box.
  RECT window;
  GetWindowRect(form_->Handle(), &window);
  SetWindowPos(form_->Handle(), nullptr, 0, 0, window.right - window.left + 40, window.bottom - window.top + 30,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  tavik_test::PumpPending();
  const RECT grownBox = tavik_test::RectInParent(box_->Handle());
  const RECT grownStrip = tavik_test::RectInParent(Strip());
  EXPECT_EQ(grownStrip.top, grownBox.bottom);
  // The strip keeps its height when the window grows, so all 30 added pixels go to the box, as
  // checked below.
  EXPECT_EQ(grownStrip.bottom - grownStrip.top, strip.bottom - strip.top);
  EXPECT_EQ(grownStrip.right, grownBox.right);
  EXPECT_EQ(grownBox.bottom - grownBox.top, box.bottom - box.top + 30);

  PressCtrlI();
  EXPECT_FALSE(IsWindowVisible(Strip()));
  EXPECT_FALSE(form_->Info1->Checked());
  const RECT boxAfter = tavik_test::RectInParent(box_->Handle());
  // With the strip hidden the box reaches down to where the strip ended.
  EXPECT_EQ(boxAfter.bottom, grownStrip.bottom);
}

TEST_F(Info, AScaledJpegSaysItsDecodedSizeAndTheZoom) {
  Open(L"photo.jpg", Photo(fixtures::TypicalCamera()));
  form_->Info1Click(form_);
  // The second entry decodes at half size: 48 x 64 becomes 24 x 32, and the strip names both
  // sizes.
  form_->Scale->SetItemIndex(1);
  form_->SetJPEGOptions(form_);
  tavik_test::PumpPending();
  EXPECT_EQ(StripText(),
            FileLine(L"photo.jpg") +
                L"\r\nРазмер файла: 3,5 КБ; Тип: JPEG Image File; Размеры: 48 x 64 (декодировано 24 x 32); Масштаб: 50%\r\n" +
                kCanonLine);
  // One step up from the half shown: two thirds.
  form_->ZoomIn1Click(form_);
  tavik_test::PumpPending();
  const std::wstring zoomed = StripText();
  EXPECT_NE(zoomed.find(L"; Масштаб: 66,7%\r\n"), std::wstring::npos);
  // Turned by hand, the sides swap, and the strip is painted again to say so.
  tavik_test::PumpPending();
  // Clears any repaint already due, so that an update region found after the turn can come just
  // from the turn. It has to be looked for before messages are pumped, since painting would clear
  // it again.
  ValidateRect(Strip(), nullptr);
  form_->RotateRight1Click(form_);
  RECT dirty{};
  EXPECT_TRUE(GetUpdateRect(Strip(), &dirty, FALSE)) << "the strip is not painted again after a turn";
  tavik_test::PumpPending();
  const std::wstring turned = StripText();
  EXPECT_NE(turned.find(L"Размеры: 64 x 48"), std::wstring::npos)
      << "sides not swapped in: " << turned.size() << " characters";
}

TEST_F(Info, AMultiPageTiffSaysWhichPageShows) {
  // A page of one colour; the two pages differ in size, so the strip's dimensions show which of
  // them it describes.
  const auto page = [](int w, int h) {
    return fixtures::MakeImage(w, h, [](int, int) { return fixtures::Rgba{40, 80, 120, 255}; });
  };
  Open(L"pages.tif", fixtures::Tiff({page(30, 20), page(50, 40)}, true));
  form_->Info1Click(form_);
  tavik_test::PumpPending();
  EXPECT_NE(StripText().find(L"Размеры: 30 x 20; Масштаб: 100%; Страница: 1 из 2"), std::wstring::npos);
  // Same order as for the turn: clear, step, look for the update region, and only then pump.
  ValidateRect(Strip(), nullptr);
  form_->NextPage1Click(form_);
  RECT dirty{};
  EXPECT_TRUE(GetUpdateRect(Strip(), &dirty, FALSE)) << "the strip is not painted again for another page";
  tavik_test::PumpPending();
  EXPECT_NE(StripText().find(L"Размеры: 50 x 40; Масштаб: 100%; Страница: 2 из 2"), std::wstring::npos);
  // One page: no page named.
  Open(L"one.tif", fixtures::Tiff({page(30, 20)}, true));
  EXPECT_EQ(StripText().find(L"Страница"), std::wstring::npos);
}

// The camera's values as photographers write them.
TEST_F(Info, CameraValuesReadAsPhotographersWriteThem) {
  // Fills just the two tag lists and leaves the other fields at their defaults, so a case holds no
  // facts but those it names.
  auto camera = [](std::vector<fixtures::ExifTag> first, std::vector<fixtures::ExifTag> exif) {
    CameraFields f;
    f.first = std::move(first);
    f.exif = std::move(exif);
    return f;
  };
  // Each tag gives its number, its TIFF type (2 text, 3 short, 5 rational), its numbers and its
  // text. A rational is a numerator and a denominator: {10, 25000} is 1/2500.
  const struct {
    const char* name;
    CameraFields fields;
    // The whole camera line expected. 56/10 reads f/5,6 and 1800/10 reads 180 мм; 4/5 of a second
    // can't be written as 1/n and reads 0,8 с; 28/0 has no value, so the aperture is left out, as
    // are facts with no tag.
    std::wstring line;
  } cases[] = {
      {"a Nikon: the maker's first word in the model, a short time, tenths",
       camera({{0x010F, 2, {}, "NIKON CORPORATION"}, {0x0110, 2, {}, "NIKON D750"}},
              {{0x829A, 5, {10, 25000}, ""}, {0x829D, 5, {56, 10}, ""}, {0x8827, 3, {6400}, ""},
               {0x920A, 5, {1800, 10}, ""}}),
       L"Камера: NIKON D750; Выдержка: 1/2500 с; Диафрагма: f/5,6; ISO: 6400; Фокусное расстояние: 180 мм"},
      {"a phone: maker and model, a long time, a whole aperture, a fraction of a millimetre",
       camera({{0x010F, 2, {}, "Apple"}, {0x0110, 2, {}, "iPhone 12"}},
              {{0x829A, 5, {30, 1}, ""}, {0x829D, 5, {8, 1}, ""}, {0x920A, 5, {42, 10}, ""}}),
       L"Камера: Apple iPhone 12; Выдержка: 30 с; Диафрагма: f/8; Фокусное расстояние: 4,2 мм"},
      {"a time that is no fraction of one, the date alone",
       camera({}, {{0x829A, 5, {4, 5}, ""}, {0x9003, 2, {}, "2001:02:03 04:05:06"}}),
       L"Дата съёмки: 03.02.2001 04:05:06; Выдержка: 0,8 с"},
      {"a model alone, an aperture over 0", camera({{0x0110, 2, {}, "DMC-GF1"}}, {{0x829D, 5, {28, 0}, ""}}),
       L"Камера: DMC-GF1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::wstring name = L"shot" + std::to_wstring(++n) + L".jpg";
    Open(name, Photo(c.fields));
    // The command is a toggle and stays on from one file to the next, so a click in every round
    // would hide the strip in the second.
    if (!form_->Info1->Checked()) form_->Info1Click(form_);
    const std::wstring text = StripText();
    const std::size_t last = text.rfind(L"\r\n");
    // Stops here because npos + 2 wraps round to 1, and substr would then return most of the text.
    ASSERT_NE(last, std::wstring::npos) << c.name;
    EXPECT_EQ(text.substr(last + 2), c.line) << c.name;
  }
  // A photo without any of the camera's facts has no line for them.
  Open(L"bare.jpg", Photo(camera({}, {})));
  // No tag turns this one, so it reads 64 x 48 where the typical camera's photo reads 48 x 64.
  EXPECT_EQ(StripText(),
            FileLine(L"bare.jpg") + L"\r\nРазмер файла: 3,5 КБ; Тип: JPEG Image File; Размеры: 64 x 48; Масштаб: 100%");
}

TEST_F(Info, InFullScreenTheStripIsLightOnBlackUnderThePictureAndComesBackToTheWindow) {
  Open(L"photo.jpg", Photo(fixtures::TypicalCamera()));
  form_->FileListBox1->SetFocus();
  PressCtrlI();
  ASSERT_TRUE(IsWindowVisible(Strip()));
  // Kept to compare with the layout after full screen, which must match to the pixel.
  const RECT windowStrip = tavik_test::RectInParent(Strip());
  const RECT windowBox = tavik_test::RectInParent(box_->Handle());
  const std::wstring text = StripText();

  tavik_test::PostKey(form_->FileListBox1->Handle(), VK_F11);
  tavik_test::PumpPending();
  ASSERT_TRUE(form_->FullScreen());
  ASSERT_TRUE(IsWindowVisible(Strip()));
  EXPECT_TRUE(form_->InfoPanel()->Dark());
  RECT client;
  GetClientRect(form_->Handle(), &client);
  const RECT strip = tavik_test::RectInParent(Strip());
  const RECT box = tavik_test::RectInParent(box_->Handle());
  // The strip takes the full width at the bottom and the box everything above it, with no gap
  // between them.
  EXPECT_EQ(strip.bottom, client.bottom);
  EXPECT_EQ(strip.left, 0);
  EXPECT_EQ(strip.right, client.right);
  EXPECT_EQ(box.bottom, strip.top);
  EXPECT_EQ(box.top, 0);
  // The picture is small: shown at its own size, as in the window.
  EXPECT_EQ(StripText(), text);
  // Black where no letter is: the strip's left margin.
  tavik_test::PumpPending();
  POINT corner{1, strip.top + 2};
  ClientToScreen(form_->Handle(), &corner);
  // CaptureScreen takes screen coordinates, hence the conversion above; two pixels a side are
  // enough for one colour.
  const tavik_test::Shot shot = tavik_test::CaptureScreen({corner.x, corner.y, corner.x + 2, corner.y + 2});
  EXPECT_EQ(shot.At(0, 0), RGB(0, 0, 0));

  // Ctrl+I works here too, and the picture takes the whole screen back.
  PressCtrlI();
  EXPECT_FALSE(IsWindowVisible(Strip()));
  EXPECT_EQ(tavik_test::RectInParent(box_->Handle()).bottom, client.bottom);
  PressCtrlI();
  EXPECT_TRUE(IsWindowVisible(Strip()));

  tavik_test::PostKey(form_->Handle(), VK_ESCAPE);
  tavik_test::PumpPending();
  ASSERT_FALSE(form_->FullScreen());
  // The window may need more than one round of messages to settle. The wait ends when the strip is
  // back in place, and the checks below decide whether it got there.
  tavik_test::WaitFor([&] {
    const RECT r = tavik_test::RectInParent(Strip());
    return EqualRect(&r, &windowStrip) != FALSE;
  });
  const RECT backStrip = tavik_test::RectInParent(Strip());
  const RECT backBox = tavik_test::RectInParent(box_->Handle());
  EXPECT_TRUE(EqualRect(&backStrip, &windowStrip));
  EXPECT_TRUE(EqualRect(&backBox, &windowBox));
  EXPECT_FALSE(form_->InfoPanel()->Dark());
}

TEST_F(Info, WithNoPictureShownTheCommandIsGreyedAndTheStripGoesUntilOneIs) {
  Open(L"photo.jpg", Photo(fixtures::TypicalCamera()));
  form_->FileListBox1->SetFocus();
  PressCtrlI();
  ASSERT_TRUE(IsWindowVisible(Strip()));
  const RECT box = tavik_test::RectInParent(box_->Handle());
  const RECT strip = tavik_test::RectInParent(Strip());

  // Not a picture: the viewer empties without a word.
  Open(L"broken.jpg", std::vector<std::uint8_t>(100, 0x55));
  ASSERT_EQ(image_->Picture()->Graphic(), nullptr);
  EXPECT_FALSE(form_->Info1->Enabled());
  EXPECT_FALSE(form_->Info1->Checked());
  // Positions count from 0, so 3 is the fourth menu, Правка, as the menu test below confirms.
  HMENU edit = GetSubMenu(GetMenu(form_->Handle()), 3);
  ASSERT_NE(edit, nullptr);
  // The command is the menu's last item.
  const UINT info = static_cast<UINT>(GetMenuItemCount(edit) - 1);
  EXPECT_NE(GetMenuState(edit, info, MF_BYPOSITION) & MF_GRAYED, 0u);
  EXPECT_FALSE(IsWindowVisible(Strip()));
  EXPECT_EQ(tavik_test::RectInParent(box_->Handle()).bottom, strip.bottom);
  EXPECT_EQ(AccessibleName(image_->Handle()), L"");
  // Ctrl+I does nothing then.
  PressCtrlI();
  // The press must not change the remembered choice either: the next picture has to bring the
  // strip back ticked.
  EXPECT_FALSE(IsWindowVisible(Strip()));

  Open(L"photo2.jpg", Photo(fixtures::TypicalCamera()));
  EXPECT_TRUE(form_->Info1->Enabled());
  EXPECT_TRUE(form_->Info1->Checked());
  EXPECT_EQ(GetMenuState(edit, info, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), 0u);
  EXPECT_NE(GetMenuState(edit, info, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_TRUE(IsWindowVisible(Strip()));
  const RECT boxAgain = tavik_test::RectInParent(box_->Handle());
  // The strip returns at the same height, so the box is exactly as it was before the broken file.
  EXPECT_TRUE(EqualRect(&boxAgain, &box));
}

TEST_F(Info, TheMenuEntryComesAfterTheOthersWithItsShortcut) {
  HMENU bar = GetMenu(form_->Handle());
  // The positions used below, here and in the test before, rest on this count, so a different menu
  // bar stops the test.
  ASSERT_EQ(GetMenuItemCount(bar), 4);
  wchar_t text[128] = {};
  GetMenuStringW(bar, 2, text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Вид");
  GetMenuStringW(bar, 3, text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Правка");
  HMENU edit = GetSubMenu(bar, 3);
  const int last = GetMenuItemCount(edit) - 1;
  // The item just before the last is a separator, which sets the command apart from the others.
  EXPECT_NE(GetMenuState(edit, static_cast<UINT>(last - 1), MF_BYPOSITION) & MF_SEPARATOR, 0u);
  GetMenuStringW(edit, static_cast<UINT>(last), text, 128, MF_BYPOSITION);
  // The tab divides the caption from the shortcut, which Windows draws in a column of its own.
  EXPECT_STREQ(text, L"Сведения о файле\tCtrl+I");
}

TEST_F(Info, TheDisplayAreasAccessibleNameIsTheFileShown) {
  // An ampersand in a window's text usually marks an access key and is dropped from the accessible
  // name; a file's name must come through with it.
  for (const std::wstring name : {L"photo.jpg", L"Tom & Jerry.bmp"}) {
    Open(name, name == L"photo.jpg" ? Photo(fixtures::TypicalCamera()) : fixtures::SolidBmp24(20, 10, RGB(9, 9, 9)));
    EXPECT_EQ(AccessibleName(image_->Handle()), name);
  }
  Open(L"broken.jpg", std::vector<std::uint8_t>(100, 0x55));
  // The name of the picture shown before must not linger once the display area is empty.
  EXPECT_EQ(AccessibleName(image_->Handle()), L"");
}

}  // namespace
