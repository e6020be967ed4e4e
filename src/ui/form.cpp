#include "ui/form.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/barrier.h"
#include "ui/exceptions.h"
#include "ui/form_loader.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/std_controls.h"
#include "ui/system_facts.h"

namespace ui {

namespace {
// Where a window of this outer size stands centred on the screen.
POINT CentredOrigin(int width, int height) {
  return {std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2),
          std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2)};
}
}  // namespace

TForm::TForm() {
  parentColor_ = false;
  parentFont_ = false;
  SetVisible(false);
}

TForm::~TForm() {
  // The window would destroy the menu bar with itself; the menu owns it.
  if (HandleAllocated() && menu_) SetMenu(Handle(), nullptr);
}

void TForm::Create() {
  LoadContext ctx(*this, [this](std::wstring_view name) {
    for (auto& h : Handlers())
      if (name == h.name) return h.handler;
    return TNotifyEvent{};
  });
  scale_ = ScreenScale();
  static_cast<TDesignScale&>(ctx) = DesignScaleFor(scale_);
  LoadDescription(*this, ClassName(), ctx);
  BindFields();
  // A form other than the main one starts hidden: its window is made when
  // it is first shown (or its handle first asked for), not at start-up.
  TForm* main = Application ? Application->MainForm() : nullptr;
  if (main && main != this) CreateHandleOnDemand();
  else CreateHandle();
  // A failing handler is shown; the form is made all the same.
  if (OnCreate) Barrier([this] { OnCreate(this); }, Report());
}

TDesignScale TForm::DesignScaleFor(const TScreenScale& s) {
  // Descriptions are laid out for 96 dpi, where the text is 13 pixels high,
  // in the Cyrillic bitmap face; a wider face widens them even at 96 dpi.
  TDesignScale d;
  if (s.dpi != 96 && s.dpi > 0) {
    d.FontMul = s.dpi;
    d.FontDiv = 96;
  }
  d.ScaleMul = s.layoutMul;
  d.ScaleDiv = s.layoutDiv;
  return d;
}

void TForm::RescaleTo(int dpi) {
  scale_ = ScaleForDpi(dpi);
  const TDesignScale s = DesignScaleFor(scale_);
  clientWidth_ = s.Scale(describedClientWidth_);
  clientHeight_ = s.Scale(describedClientHeight_);
  if (described_.font) font_.Height = s.ScaleFont(described_.fontHeight);
  if (HandleAllocated()) UpdateFont();
  // Children are anchored to the client area a start at this dpi gives.
  for (TControl* c : Controls()) c->Rescale(s, {clientWidth_, clientHeight_});
}

void TForm::DpiChanged(int dpi, const RECT& suggested) {
  RescaleTo(dpi);
  // The system's rectangle keeps the window where the user put it, at the new size.
  SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  AlignControls();
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TForm::BindFields() {
  for (auto& f : fields_) {
    TComponent* c = FindComponent(f.name);
    if (!c) throw EResNotFound(msg::MissingField, {f.name, ClassName()});
    if (!f.bind(c)) throw EInvalidOperation(msg::FieldMismatch, {ClassName(), f.name, c->Name(), c->ClassName()});
  }
}

bool TForm::AddChild(TComponent* child) {
  return TControl::AddChild(child) || dynamic_cast<TControl*>(child) == nullptr;
}

const PropertyTable& TForm::Properties() const {
  using V = const DescValue&;
  using C = LoadContext&;
  static const PropertyTableOf<TForm> table(
      &TControl::Properties(),
      {
          {L"ClientWidth",
           [](TForm& f, V v, C ctx) { f.clientWidth_ = ctx.Scale(f.describedClientWidth_ = DescInt(v)); }},
          {L"ClientHeight",
           [](TForm& f, V v, C ctx) { f.clientHeight_ = ctx.Scale(f.describedClientHeight_ = DescInt(v)); }},
          {L"OnCreate", [](TForm& f, V v, C ctx) { f.OnCreate = ctx.Handler(f, L"OnCreate", v); }},
          // Forms never scroll here.
          {L"AutoScroll", &IgnoredBool<TForm>},
          {L"Position",
           [](TForm& f, V v, C) {
             f.screenCenter_ = DescEnum<bool>(v, {{L"poDesigned", false}, {L"poScreenCenter", true}});
           }},
          {L"BorderStyle",
           [](TForm& f, V v, C) {
             f.borderStyle_ = DescEnum<TBorderStyle>(
                 v, {{L"bsDialog", TBorderStyle::bsDialog}, {L"bsSizeable", TBorderStyle::bsSizeable}});
           }},
          {L"BorderIcons",
           [](TForm& f, V v, C) {
             enum : unsigned { kSystemMenu = 1, kMinimize = 2, kMaximize = 4 };
             const unsigned icons =
                 DescFlags(v, {{L"biSystemMenu", kSystemMenu}, {L"biMinimize", kMinimize}, {L"biMaximize", kMaximize}});
             f.sysMenu_ = icons & kSystemMenu;
             f.minimize_ = icons & kMinimize;
             f.maximize_ = icons & kMaximize;
           }},
          {L"Menu",
           [](TForm& f, V v, C ctx) {
             ctx.Reference<TMainMenu>(f, L"Menu", v, [&f](TMainMenu* menu) { f.menu_ = menu; });
           }},
      });
  return table;
}

void TForm::FillCreateParams(CreateParams& p) {
  p.className = L"TavikForm";
  p.ownClass = true;
  p.caption = caption_.c_str();
  if (borderStyle_ == TBorderStyle::bsDialog) {
    p.style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
    p.exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  } else {
    p.style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
    if (minimize_) p.style |= WS_MINIMIZEBOX;
    if (maximize_) p.style |= WS_MAXIMIZEBOX;
  }
  if (sysMenu_) p.style |= WS_SYSMENU;
  RECT r{0, 0, clientWidth_, clientHeight_};
  AdjustWindowRectEx(&r, p.style, menu_ != nullptr, p.exStyle);
  p.width = r.right - r.left;
  p.height = r.bottom - r.top;
  // Made where its first showing will centre it, it need not move then.
  const POINT at = screenCenter_ && !shownOnce_ ? CentredOrigin(p.width, p.height) : POINT{0, 0};
  p.x = at.x;
  p.y = at.y;
  TForm* main = Application ? Application->MainForm() : nullptr;
  p.parent = main && main != this ? main->Handle() : nullptr;
  // The menu bar comes with the window: set afterwards, it would lay out
  // the frame and size the window a second time.
  if (menu_) p.menu = menu_->Handle();
}

void TForm::InitHandle() {
  // Made on a screen of another dpi than the system's, the form takes that
  // one before its children are made.
  const int dpi = ScreenDpi(Handle());
  if (dpi != scale_.dpi) RescaleTo(dpi);
  // A menu bar that wraps takes more room than estimated: keep the client size exact.
  RECT cr, wr;
  GetClientRect(Handle(), &cr);
  GetWindowRect(Handle(), &wr);
  int dw = clientWidth_ - cr.right, dh = clientHeight_ - cr.bottom;
  if (dw || dh) {
    SetWindowPos(Handle(), nullptr, 0, 0, wr.right - wr.left + dw, wr.bottom - wr.top + dh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(Handle(), &wr);
  }
  // The window is where it is: only our record of its bounds follows.
  left_ = wr.left;
  top_ = wr.top;
  width_ = wr.right - wr.left;
  height_ = wr.bottom - wr.top;
}

void TForm::SetCaption(const std::wstring& text) {
  caption_ = text;
  if (HandleAllocated()) SetWindowTextW(Handle(), caption_.c_str());
}

void TForm::CenterOnScreen() {
  RECT wr;
  GetWindowRect(Handle(), &wr);
  const POINT at = CentredOrigin(wr.right - wr.left, wr.bottom - wr.top);
  if (at.x == wr.left && at.y == wr.top) return;
  SetWindowPos(Handle(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() { ShowState(SW_SHOWNORMAL); }

void TForm::ShowState(int showCommand) {
  // A form made on demand gets its windows here, before the first showing.
  HWND wnd = Handle();
  if (!shownOnce_) {
    shownOnce_ = true;
    if (screenCenter_) CenterOnScreen();
    if (showCommand != SW_SHOWMINNOACTIVE) TellBeforeFirstShow();
  }
  visible_ = true;
  ShowWindow(wnd, showCommand);
  if (showCommand != SW_SHOWMINNOACTIVE) SetForegroundWindow(wnd);
}

void TForm::Hide() {
  SetVisible(false);
}

void TForm::Close() {
  if (modal_) {
    modalResult_ = 2;
    return;
  }
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  Hide();
}

int TForm::ShowModal() {
  if (IsWindowVisible(Handle()) || !IsWindowEnabled(Handle())) throw EInvalidOperation(msg::CannotShowModal);
  ReleaseCapture();
  HCURSOR oldCursor = SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  HWND previous = GetActiveWindow();
  {
    TaskWindowsDisabled others(Handle());
    modal_ = true;
    modalResult_ = 0;
    Show();
    while (modalResult_ == 0) {
      Application->HandleMessage();
      if (Application->Terminated()) modalResult_ = 2;
    }
    Hide();
  }
  SetCursor(oldCursor);
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  modal_ = false;
  return modalResult_;
}

std::vector<TControl*> TForm::TabOrderList() const {
  std::vector<TControl*> out;
  std::function<void(const TControl*)> collect = [&](const TControl* parent) {
    std::vector<TControl*> kids = parent->Controls();
    std::stable_sort(kids.begin(), kids.end(), [](TControl* a, TControl* b) {
      // Controls without a tab order go after those with one.
      unsigned ka = static_cast<unsigned>(a->TabOrder()), kb = static_cast<unsigned>(b->TabOrder());
      return ka < kb;
    });
    for (TControl* c : kids) {
      if (c->TabStop()) out.push_back(c);
      collect(c);
    }
  };
  collect(this);
  return out;
}

void TForm::SelectNext(bool forward) {
  std::vector<TControl*> list = TabOrderList();
  list.erase(std::remove_if(list.begin(), list.end(), [](TControl* c) { return !c->CanFocus(); }), list.end());
  if (list.empty()) return;
  TControl* current = FromHandle(GetFocus());
  auto it = std::find(list.begin(), list.end(), current);
  size_t n = list.size();
  size_t index = it == list.end() ? (forward ? n - 1 : 0) : static_cast<size_t>(it - list.begin());
  index = forward ? (index + 1) % n : (index + n - 1) % n;
  list[index]->SetFocus();
}

void TForm::FocusFirstOrRemembered() {
  if (activeControl_ && activeControl_->CanFocus()) {
    activeControl_->SetFocus();
    return;
  }
  for (TControl* c : TabOrderList())
    if (c->CanFocus()) {
      c->SetFocus();
      return;
    }
  ::SetFocus(Handle());
}

void TForm::NoteFocus(TControl* control) { activeControl_ = control; }

bool TForm::PreTranslateKey(const MSG& m) {
  if (m.message != WM_KEYDOWN) return false;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0,
             alt = GetKeyState(VK_MENU) < 0;
  TControl* focused = FromHandle(GetFocus());
  if (auto* combo = dynamic_cast<TComboBox*>(focused))
    if (SendMessageW(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0)) return false;
  if (OnKeyPreview && OnKeyPreview(m)) return true;
  if (m.wParam == VK_TAB && !ctrl && !alt) {
    SelectNext(!shift);
    return true;
  }
  if (m.wParam == VK_RETURN && !shift && !ctrl && !alt && defaultButton_ && defaultButton_->CanFocus()) {
    // Enter presses the default button unless the focus is on another button.
    if (focused != defaultButton_ && dynamic_cast<TBitBtn*>(focused)) return false;
    defaultButton_->Click();
    return true;
  }
  return false;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_COMMAND:
      if (lp == 0 && HIWORD(wp) == 0 && menu_) {
        if (TMenuItem* item = menu_->FindById(LOWORD(wp))) item->Click();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) {
        FocusFirstOrRemembered();
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(Handle(), &r);
      FillBackground(reinterpret_cast<HDC>(wp), r);
      return 1;
    }
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_DISPLAYCHANGE:
      DisplayModeChanged();
      break;
    default:
      break;
  }
  return TControl::WndProc(msg, wp, lp);
}

}  // namespace ui
