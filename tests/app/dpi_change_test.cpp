// A window moved to a monitor of another dpi (WM_DPICHANGED): it lays
// itself out as a start at that dpi would, takes the system's rectangle,
// keeps pictures at actual size one to one, and comes back without drift.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/bmp.h"
#include "harness.h"
#include "test_files.h"
#include "ui/system_facts.h"

namespace {

// What a control looks like laid out: its bounds as we keep them and as
// Windows has them, its font, its list's item heights and the scale its
// glyphs are drawn at.
struct ControlLayout {
  std::wstring name;
  RECT bounds{}, window{};
  LONG fontHeight = 0;
  int itemHeight = -1, fieldHeight = -1;
  int scaleMul = 0, scaleDiv = 0;
};

struct FormLayout {
  RECT client{};
  std::vector<ControlLayout> controls;
};

FormLayout LayoutOf(const ui::TForm& form) {
  FormLayout out;
  GetClientRect(form.Handle(), &out.client);
  for (size_t i = 0; i < form.ComponentCount(); ++i) {
    const auto* c = dynamic_cast<const ui::TControl*>(form.Component(i));
    if (!c) continue;
    ControlLayout l;
    l.name = c->Name();
    HWND wnd = c->Handle();
    l.bounds = c->BoundsRect();
    l.window = tavik_test::RectInParent(wnd);
    LOGFONTW lf{};
    if (GetObjectW(c->FontHandle(), sizeof(lf), &lf)) l.fontHeight = lf.lfHeight;
    const std::wstring cls = tavik_test::ClassOf(wnd);
    if (cls == L"ListBox") l.itemHeight = static_cast<int>(SendMessageW(wnd, LB_GETITEMHEIGHT, 0, 0));
    if (cls == L"ComboBox") {
      l.itemHeight = static_cast<int>(SendMessageW(wnd, CB_GETITEMHEIGHT, 0, 0));
      l.fieldHeight = static_cast<int>(SendMessageW(wnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    }
    l.scaleMul = c->Scaling().mul;
    l.scaleDiv = c->Scaling().div;
    out.controls.push_back(l);
  }
  return out;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

void ExpectSameLayout(const FormLayout& got, const FormLayout& want) {
  EXPECT_EQ(Text(got.client), Text(want.client)) << "client area";
  ASSERT_EQ(got.controls.size(), want.controls.size());
  for (size_t i = 0; i < got.controls.size(); ++i) {
    const ControlLayout &g = got.controls[i], &w = want.controls[i];
    SCOPED_TRACE(testing::Message() << std::string(w.name.begin(), w.name.end()));
    ASSERT_EQ(g.name, w.name);
    EXPECT_EQ(Text(g.bounds), Text(w.bounds));
    EXPECT_EQ(Text(g.window), Text(w.window));
    EXPECT_EQ(g.fontHeight, w.fontHeight);
    EXPECT_EQ(g.itemHeight, w.itemHeight);
    EXPECT_EQ(g.fieldHeight, w.fieldHeight);
    EXPECT_EQ(g.scaleMul * w.scaleDiv, w.scaleMul * g.scaleDiv) << g.scaleMul << "/" << g.scaleDiv;
  }
}

// A form of the kind made, windows and all, on screens of these dpis:
// `dpiOf(nullptr)` is the system's, `dpiOf(window)` the window's screen's.
template <class F>
std::unique_ptr<ui::TForm> MadeWith(std::function<int(HWND)> dpiOf) {
  ui::SetScreenDpiSource(std::move(dpiOf));
  auto form = std::make_unique<F>();
  try {
    form->Create();
    form->Handle();
  } catch (...) {
    ui::SetScreenDpiSource(nullptr);
    throw;
  }
  ui::SetScreenDpiSource(nullptr);
  return form;
}

// ... as if every screen had this dpi.
template <class F>
std::unique_ptr<ui::TForm> MadeAt(int dpi) {
  return MadeWith<F>([dpi](HWND) { return dpi; });
}

void SendDpiChanged(HWND wnd, int dpi, const RECT& suggested) {
  SendMessageW(wnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// The picture shown on both sides: one red column, the rest blue, so a
// picture stretched by the window's scale shows a wider red band.
constexpr int kPictureWidth = 130, kPictureHeight = 70;
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

class DpiChange : public testing::Test {
 protected:
  void SetUp() override {
    form_ = &tavik_test::App();
    if (form_->FullScreen()) form_->FullScreen1Click(nullptr);
    if (IsZoomed(form_->Handle())) ShowWindow(form_->Handle(), SW_RESTORE);
    picture_ = dir_.Write(L"column.bmp", fixtures::Bmp24(kPictureWidth, kPictureHeight, [](int x, int) {
                            return x == 0 ? kRed : kBlue;
                          }));
  }
  void TearDown() override { LoadPictureAccess::Load(*form_, L""); }

  // Shows the picture at actual size, as the user may have it when the window moves.
  void ShowPicture(TForm1& form) {
    form.Image1->SetZoomMode(view::TZoomMode::ActualSize);
    LoadPictureAccess::Load(form, picture_);
    tavik_test::PumpPending();
  }

  // The form, as it stands, moved to 144 dpi and back: at 144 it must be
  // laid out as the form made there, and back at 96 exactly as before.
  void MoveTo144AndBack(ui::TForm& live, const ui::TForm& at144) {
    HWND wnd = live.Handle();
    RECT before;
    GetWindowRect(wnd, &before);
    const FormLayout at96 = LayoutOf(live);
    const FormLayout fresh144 = LayoutOf(at144);
    ASSERT_GT(at144.FormScaling().mul * 10, at144.FormScaling().div * 12) << "144 dpi must give larger text here";
    ASSERT_GT(fresh144.client.right, at96.client.right);

    RECT made;
    GetWindowRect(at144.Handle(), &made);
    const RECT suggested{before.left + 7, before.top + 5, before.left + 7 + (made.right - made.left),
                         before.top + 5 + (made.bottom - made.top)};
    SendDpiChanged(wnd, 144, suggested);
    tavik_test::PumpPending();
    RECT now;
    GetWindowRect(wnd, &now);
    EXPECT_EQ(Text(now), Text(suggested)) << "the window takes the system's rectangle";
    {
      SCOPED_TRACE("at 144 dpi");
      ExpectSameLayout(LayoutOf(live), fresh144);
    }

    SendDpiChanged(wnd, 96, before);
    tavik_test::PumpPending();
    GetWindowRect(wnd, &now);
    EXPECT_EQ(Text(now), Text(before));
    SCOPED_TRACE("back at 96 dpi");
    ExpectSameLayout(LayoutOf(live), at96);
  }

  TForm1* form_ = nullptr;
  tavik_test::TempDir dir_;
  std::wstring picture_;
};

TEST_F(DpiChange, TheMainWindowIsLaidOutAsAStartAtTheNewDpiAndComesBackWithoutDrift) {
  ShowPicture(*form_);
  std::unique_ptr<ui::TForm> at144 = MadeAt<TForm1>(144);
  ShowPicture(static_cast<TForm1&>(*at144));
  MoveTo144AndBack(*form_, *at144);
}

TEST_F(DpiChange, TheHelpAndAboutWindowsAreLaidOutAsAStartAtTheNewDpiAndComeBackWithoutDrift) {
  struct Case {
    const char* name;
    ui::TForm* live;
    std::function<std::unique_ptr<ui::TForm>()> made144;
  };
  const Case cases[] = {
      {"Help", Form2, [] { return MadeAt<TForm2>(144); }},
      {"About", Form3, [] { return MadeAt<TForm3>(144); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ui::TForm> at144 = c.made144();
    MoveTo144AndBack(*c.live, *at144);
  }
}

// The system's dpi is the one read at sign-in; a monitor whose scale was
// changed since has another, and a window made there must follow it.
TEST_F(DpiChange, AWindowMadeOnAScreenOfAnotherDpiThanTheSystemsIsLaidOutForThatScreen) {
  const std::unique_ptr<ui::TForm> made = MadeWith<TForm3>([](HWND window) { return window ? 144 : 96; });
  EXPECT_EQ(made->FormScaling().dpi, 144);
  ExpectSameLayout(LayoutOf(*made), LayoutOf(*MadeAt<TForm3>(144)));
}

TEST_F(DpiChange, APictureAtActualSizeStaysOnePicturePixelToOneScreenPixel) {
  ShowPicture(*form_);
  HWND wnd = form_->Handle();
  RECT before;
  GetWindowRect(wnd, &before);
  const RECT suggested{before.left, before.top, before.left + (before.right - before.left) * 3 / 2,
                       before.top + (before.bottom - before.top) * 3 / 2};
  SendDpiChanged(wnd, 144, suggested);
  HWND image = form_->Image1->Handle();
  tavik_test::Shot shot;
  // Read once painted as expected, however long painting takes.
  tavik_test::WaitFor([&] {
    tavik_test::PumpPending();
    shot = tavik_test::CaptureClient(image);
    return shot.width == kPictureWidth && shot.height == kPictureHeight && shot.At(1, 1) == kBlue;
  });
  EXPECT_EQ(shot.width, kPictureWidth);
  EXPECT_EQ(shot.height, kPictureHeight);
  for (const int y : {0, kPictureHeight / 2, kPictureHeight - 1}) {
    EXPECT_EQ(shot.At(0, y), kRed) << y;
    EXPECT_EQ(shot.At(1, y), kBlue) << y;
    EXPECT_EQ(shot.At(kPictureWidth - 1, y), kBlue) << y;
  }
  SendDpiChanged(wnd, 96, before);
  tavik_test::PumpPending();
}

}  // namespace
