/*
 * Gives each control a Win32 window and keeps the two in step. Setters store their value and touch
 * the window only if it exists, so a control can be filled in first. CreateHandle then makes the
 * window, hooks its procedure and goes on to the children. Messages arrive in SubclassProc, which
 * finds the object in a locked map and runs WndProc behind the barrier; WndProc hands
 * notifications to the child concerned, records moves, lays out children and leaves the rest to
 * the class's own procedure.
 */
#include "ui/control.h"

#include <commctrl.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "ui/barrier.h"
#include "ui/exceptions.h"
#include "ui/form.h"
#include "ui/messages.h"

namespace ui {

namespace {
// Each window's object, found without asking the window: under Wine a
// window property, and so the common controls' subclassing, which keeps
// its chain in one, costs a trip to the server for every message.
std::mutex& ControlsLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<HWND, TControl*>& Windows() {
  static std::unordered_map<HWND, TControl*> controls;
  return controls;
}
// A null control takes the window out of the map.
void Register(HWND wnd, TControl* control) {
  std::lock_guard<std::mutex> hold(ControlsLock());
  if (control) Windows()[wnd] = control;
  else Windows().erase(wnd);
}
}  // namespace

void SetProgramIcons(WNDCLASSEXW& wc) {
  // A class given only the large icon gets a small one scaled from it at
  // every registration; made here once, the same way, all classes share it.
  static const HICON largeIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  // LR_COPYFROMRESOURCE has the small size loaded from the icon's resource where it can be,
  // instead of stretching the large image.
  static const HICON smallIcon = static_cast<HICON>(CopyImage(largeIcon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                              GetSystemMetrics(SM_CYSMICON), LR_COPYFROMRESOURCE));
  wc.hIcon = largeIcon;
  wc.hIconSm = smallIcon;
}

namespace {
void RegisterOwnClass(const wchar_t* name, UINT style, HCURSOR cursor) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // A class can be registered only once per module, and each window of an own class comes through
  // here.
  if (GetClassInfoExW(inst, name, &wc)) return;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof(wc);
  wc.style = style;
  // Messages sent while CreateWindowExW runs go here, not to WndProc; CreateHandle hooks the
  // window afterwards and keeps this procedure as classProc_.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = inst;
  wc.hCursor = cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  SetProgramIcons(wc);
  if (!RegisterClassExW(&wc)) RaiseLastOSError();
}
}  // namespace

TControl::TControl() = default;

TControl::~TControl() {
  // Children are not owned through controls_ and may outlive this control, so they must not keep a
  // pointer to it.
  for (TControl* c : controls_) c->parent_ = nullptr;
  if (parent_) {
    auto& sib = parent_->controls_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  if (handle_) {
    // The derived parts are already gone, so the hook comes off first: otherwise the messages
    // DestroyWindow sends would reach WndProc on a half-destroyed object.
    Unhook();
    DestroyWindow(handle_);
  }
}

// Null when the topmost control is not a form.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// Only the object tree changes here. CreateHandle reads parent_ when it makes the window, so the
// parent is set before that. Setting the same parent again moves the control to the end of its
// list, which is the order of creation and alignment.
void TControl::SetParent(TControl* parent) {
  if (parent_) {
    auto& sib = parent_->controls_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
}

// Ownership stays where it was; the child only gains a parent. A component that is not a control
// is refused.
bool TControl::AddChild(TComponent* child) {
  auto* control = dynamic_cast<TControl*>(child);
  if (!control) return false;
  control->SetParent(this);
  return true;
}

int TControl::ClientWidth() const {
  // Before there is a window the whole width stands in for the client width.
  if (!handle_) return width_;
  RECT r;
  GetClientRect(handle_, &r);
  return r.right;
}

int TControl::ClientHeight() const {
  if (!handle_) return height_;
  RECT r;
  GetClientRect(handle_, &r);
  return r.bottom;
}

// Moves the control without telling the parent. When the rectangle changes, MoveWindow sends
// WM_WINDOWPOSCHANGED before it returns, and WndProc replaces these fields with the window's real
// bounds.
void TControl::SetBoundsQuiet(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_) MoveWindow(handle_, left, top, width, WindowHeight(height), TRUE);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Unchanged bounds end here, so repeating a layout moves nothing and tells the parent nothing.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  SetBoundsQuiet(left, top, width, height);
  if (parent_) parent_->ChildBoundsChanged(this);
}

void TControl::SetEnabled(bool on) {
  enabled_ = on;
  if (handle_) EnableWindow(handle_, on);
}

void TControl::SetVisible(bool on) {
  visible_ = on;
  if (handle_) ShowWindow(handle_, on ? SW_SHOWNA : SW_HIDE);
}

// Climbs until a control has its own setting or has no parent.
bool TControl::ShowHintEffective() const {
  if (!parentShowHint_ || !parent_) return showHint_;
  return parent_->ShowHintEffective();
}

bool TControl::CanFocus() const {
  // Every ancestor is asked, since IsWindowEnabled speaks only for the window itself and a
  // disabled parent blocks its children too.
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->handle_ || !IsWindowVisible(c->handle_) || !IsWindowEnabled(c->handle_)) return false;
  return true;
}

bool TControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TControl::SetFocus() {
  if (handle_) ::SetFocus(handle_);
}

void TControl::SetColor(TColor c) {
  color_ = c;
  // Without this, InheritFromParent would put the parent's colour back at creation or at the next
  // rescale.
  parentColor_ = false;
  Invalidate();
}

void TControl::UpdateFont() {
  if (!handle_) return;
  fontHandle_ = font_.Create();
  // WM_SETFONT hands over no ownership: fontHandle_ must keep the font alive while the window
  // draws with it.
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle_.Get()), TRUE);
  FontChanged();
}

// A parent is told before its children, and everything beneath a hidden child is passed over.
void TControl::TellBeforeFirstShow() {
  for (TControl* c : controls_)
    if (c->visible_) {
      c->BeforeFirstShow();
      c->TellBeforeFirstShow();
    }
}

void TControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::FillCreateParams(CreateParams& p) {
  p.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (tabStop_) p.style |= WS_TABSTOP;
}

void TControl::InitHandle() {}

// Copies what the parent has now, so the parent must have inherited first; CreateHandle and
// Rescale both work from the top down.
void TControl::InheritFromParent() {
  if (!parent_) return;
  if (parentFont_) font_ = parent_->font_;
  if (parentColor_) color_ = parent_->color_;
}

void TControl::CreateHandle() {
  if (handle_) return;
  InheritFromParent();
  CreateParams p;
  p.x = left_;
  p.y = top_;
  p.width = width_;
  p.height = height_;
  p.parent = parent_ ? parent_->handle_ : nullptr;
  FillCreateParams(p);
  // A window without a parent is created hidden, whatever visible_ says, and is shown by a later
  // call.
  if (visible_ && parent_) p.style |= WS_VISIBLE;
  if (!enabled_) p.style |= WS_DISABLED;
  if (p.ownClass) RegisterOwnClass(p.className, p.classStyle, p.cursor);
  // Child ids must be unique per parent for WM_MEASUREITEM, which names only the id.
  static INT_PTR nextId = 100;
  if (parent_ && !p.menu) p.menu = reinterpret_cast<HMENU>(nextId++);
  HWND wnd = CreateWindowExW(p.exStyle, p.className, p.caption, p.style, p.x, p.y, p.width, p.height, p.parent,
                             p.menu, GetModuleHandleW(nullptr), nullptr);
  if (!wnd) throw EOSError(msg::WindowCreate, {Name()});
  handle_ = wnd;
  // Entered before the hook goes in, because SubclassProc sends a window it can't find to
  // DefWindowProcW, past the class's own procedure.
  Register(wnd, this);
  classProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::SubclassProc)));
  // A new child goes below its siblings; the later one lies on top where
  // they overlap. Only the order changes, so the window is not asked first.
  if (parent_) SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  UpdateFont();
  InitHandle();
  // Taken from the bounds as created, before the parent's AlignControls runs; that layout then
  // keeps these distances.
  if (parent_) NoteAnchorMargins({parent_->ClientWidth(), parent_->ClientHeight()});
  // The children's windows need this one as their parent, so they come after it.
  for (TControl* c : controls_) c->CreateHandle();
  AlignControls();
}

void TControl::Rescale(const TDesignScale& s, SIZE parentArea) {
  // What creation does, in its order, so that the layout is a start's at this scale.
  if (described_.bounds && parent_) {
    left_ = s.Scale(described_.left);
    top_ = s.Scale(described_.top);
    width_ = s.Scale(described_.width);
    height_ = s.Scale(described_.height);
  }
  if (described_.font) font_.Height = s.ScaleFont(described_.fontHeight);
  ScaleDescribed(s);
  if (handle_) {
    // The parent has already taken its new font height, so a control that follows it picks that up
    // here.
    InheritFromParent();
    if (parent_) SetBoundsQuiet(left_, top_, width_, height_);
    UpdateFont();
    Rescaled();
    if (parent_) NoteAnchorMargins(parentArea);
  }
  // Read once, before any child moves, so that all children measure their margins against the same
  // area.
  const SIZE area{ClientWidth(), ClientHeight()};
  for (TControl* c : controls_) c->Rescale(s, area);
  AlignControls();
}

// Keeps the number as described, for Rescale, and returns it for the setter to scale.
long long TControl::DescribeBound(long long& slot, const DescValue& v) {
  described_.bounds = true;
  slot = DescInt(v);
  return slot;
}

TScreenScale TControl::Scaling() const {
  const TForm* form = ParentForm();
  return form ? form->FormScaling() : ScreenScale();
}

// Makes nothing yet: it marks this control for HandleNeeded and remembers the thread that may
// create it.
void TControl::CreateHandleOnDemand() {
  if (handle_) return;
  handleOnDemand_ = true;
  ownerThread_ = GetCurrentThreadId();
}

// Creation starts at the root, since a child's window needs its parent's and CreateHandle makes
// the whole tree. The answer can still be null, when the root was not marked or another thread
// asks.
HWND TControl::HandleNeeded() const {
  const TControl* root = this;
  while (root->parent_) root = root->parent_;
  // Another thread only looks: windows belong to the thread that makes them.
  if (root->handle_ || !root->handleOnDemand_ || GetCurrentThreadId() != root->ownerThread_) return handle_;
  auto* form = const_cast<TControl*>(root);
  // Cleared first, so that a call made while the windows are being created returns the handle as
  // it stands and does not start a second creation.
  form->handleOnDemand_ = false;
  form->CreateHandle();
  return handle_;
}

// Null for a window that is not one of ours, or whose control has been unhooked.
TControl* TControl::FromHandle(HWND wnd) {
  if (!wnd) return nullptr;
  std::lock_guard<std::mutex> hold(ControlsLock());
  const auto found = Windows().find(wnd);
  return found == Windows().end() ? nullptr : found->second;
}

void TControl::Unhook() {
  Register(handle_, nullptr);
  if (classProc_) SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc_));
}

// Makes the current bounds the ones that anchoring holds, for a control moved after its creation.
void TControl::AnchorAtBounds() {
  if (parent_) NoteAnchorMargins({parent_->ClientWidth(), parent_->ClientHeight()});
}

void TControl::NoteAnchorMargins(SIZE parentArea) {
  // In a parent 400 wide, a control at 300 with width 80 has a right margin of 20. The margin is
  // negative when the control reaches past the edge.
  marginRight_ = parentArea.cx - (left_ + width_);
  marginBottom_ = parentArea.cy - (top_ + height_);
}

void TControl::AlignControls() {
  // SetBounds below calls the parent's ChildBoundsChanged, which is this control; the flag stops a
  // layout started from there from running inside this one.
  if (!handle_ || aligning_) return;
  aligning_ = true;
  RECT area;
  GetClientRect(handle_, &area);
  const int cw = area.right, ch = area.bottom;
  // Top strips are cut off first, over the full width, and left strips share what remains: in 400
  // by 300, a top strip of 30 leaves the left ones 270 high from 30 down. Hidden controls keep
  // their strip too.
  for (TControl* c : controls_)
    if (c->align_ == TAlign::alTop) {
      c->SetBounds(area.left, area.top, area.right - area.left, c->height_);
      // Read after SetBounds, because the window may have settled on another height than the one
      // asked for.
      area.top += c->height_;
    }
  for (TControl* c : controls_)
    if (c->align_ == TAlign::alLeft) {
      c->SetBounds(area.left, area.top, c->width_, std::max<int>(0, area.bottom - area.top));
      area.left += c->width_;
    }
  for (TControl* c : controls_) {
    // A control anchored only left or top stays where it is. The others are measured against the
    // whole client area, not what the strips left.
    if (c->align_ != TAlign::alNone || (c->anchors_ & (akRight | akBottom)) == 0) continue;
    int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
    // With a margin of 20 and the parent grown from 400 to 500, a control at 300 with width 80
    // moves to 500 - 80 - 20 = 400; if it is anchored left as well, it stays and widens to 500 -
    // 300 - 20 = 180.
    if (c->anchors_ & akRight) {
      if (c->anchors_ & akLeft) w = std::max(0, cw - l - c->marginRight_);
      else l = cw - w - c->marginRight_;
    }
    if (c->anchors_ & akBottom) {
      if (c->anchors_ & akTop) h = std::max(0, ch - t - c->marginBottom_);
      else t = ch - h - c->marginBottom_;
    }
    c->SetBounds(l, t, w, h);
  }
  aligning_ = false;
}

// The system paints with the brush returned and does not free it, so it stays in brush_.
HBRUSH TControl::CtlColor(HDC dc) {
  SetTextColor(dc, ColorToRGB(font_.Color));
  SetBkColor(dc, ColorToRGB(color_));
  return brush_.Get(color_);
}

void TControl::FillBackground(HDC dc, const RECT& r) { FillRect(dc, &r, brush_.Get(color_)); }

LRESULT TControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  // What SetWindowLongPtrW returned may be a handle and not a plain address, so it is called only
  // through CallWindowProcW.
  return CallWindowProcW(classProc_, handle_, msg, wp, lp);
}

// Windows sends these messages to the parent, while the control they concern knows the answer.
// With handled false, WndProc carries on with the message, and result does not count.
void TControl::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result, bool& handled) {
  handled = false;
  switch (msg) {
    case WM_COMMAND:
      // A zero lp means a menu or accelerator, which has no control window.
      if (TControl* c = lp ? FromHandle(reinterpret_cast<HWND>(lp)) : nullptr) {
        c->CommandNotify(HIWORD(wp));
        handled = true;
        result = 0;
      }
      return;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      // For a menu item hwndItem holds a menu handle, which must not be looked up as a window.
      if (TControl* c = dis->CtlType == ODT_MENU ? nullptr : FromHandle(dis->hwndItem)) {
        handled = c->DrawItem(*dis);
        result = TRUE;
      }
      return;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // The message may come while the child is still being created and not yet in the map; it
      // then goes on to the default handling.
      if (TControl* c = mis->CtlType == ODT_MENU ? nullptr : FromHandle(GetDlgItem(handle_, static_cast<int>(mis->CtlID)))) {
        handled = c->MeasureItem(*mis);
        result = TRUE;
      }
      return;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (TControl* c = FromHandle(reinterpret_cast<HWND>(lp))) {
        result = reinterpret_cast<LRESULT>(c->CtlColor(reinterpret_cast<HDC>(wp)));
        handled = true;
      }
      return;
    default:
      return;
  }
}

LRESULT TControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  bool handled = false;
  ReflectToChild(msg, wp, lp, result, handled);
  if (handled) return result;
  // A minimised window is parked away from its real place, and those coordinates must not replace
  // the bounds.
  if (msg == WM_WINDOWPOSCHANGED && !IsIconic(handle_)) {
    // Windows moved us (the user, a scroll, a maximise): keep the bounds true.
    RECT r;
    GetWindowRect(handle_, &r);
    // Child bounds are in the parent's client coordinates; a top-level window's stay in screen
    // coordinates.
    if (parent_) MapWindowPoints(nullptr, parent_->handle_, reinterpret_cast<POINT*>(&r), 2);
    // Stored before DefaultProc runs, because the default handling of this message is what sends
    // WM_SIZE, and the layout done there reads these fields.
    left_ = r.left;
    top_ = r.top;
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
  }
  if (msg == WM_SETFOCUS && parent_)
    if (TForm* form = ParentForm()) form->NoteFocus(this);
  if (msg == WM_SIZE) {
    // The class's procedure adjusts itself to the new size first; the children are laid out after
    // it, and its answer is returned.
    LRESULT r = DefaultProc(msg, wp, lp);
    AlignControls();
    for (TControl* c : controls_) c->ParentResized();
    return r;
  }
  return DefaultProc(msg, wp, lp);
}

LRESULT CALLBACK TControl::SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  TControl* self = FromHandle(wnd);
  if (!self) return DefWindowProcW(wnd, msg, wp, lp);
  // The last message a window gets. The object lets go of the window before passing it on, so that
  // later setters and the destructor leave the dead handle alone. This also covers children
  // destroyed along with their parent's window.
  if (msg == WM_NCDESTROY) {
    const WNDPROC classProc = self->classProc_;
    self->Unhook();
    self->handle_ = nullptr;
    return CallWindowProcW(classProc, wnd, msg, wp, lp);
  }
  return Barrier([&] { return self->WndProc(msg, wp, lp); },
                 [&](std::exception_ptr e) noexcept {
                   // A paint that failed must not leave the region invalid, or it fails forever.
                   if (msg == WM_PAINT) ValidateRect(wnd, nullptr);
                   ReportException(std::move(e));
                   return LRESULT{0};
                 });
}

TFont& TControl::OwnFont() {
  // A font property starts from the parent's font, then stops following it.
  if (parentFont_ && parent_) {
    font_ = parent_->font_;
    // The described height comes along with the font, so that Rescale can work out this control's
    // height when only its name, colour or style was described.
    described_.font = parent_->described_.font;
    described_.fontHeight = parent_->described_.fontHeight;
  }
  parentFont_ = false;
  return font_;
}

const PropertyTable& TControl::Properties() const {
  using V = const DescValue&;
  using C = LoadContext&;
  // Setters write the fields directly and leave windows alone; CreateHandle picks the values up.
  // Left 10 at 5/4 is kept as 10 in described_ and as 12 in left_.
  static const PropertyTableOf<TControl> table(
      &TComponent::Properties(),
      {
          {L"Left", [](TControl& c, V v, C ctx) { c.left_ = ctx.Scale(c.DescribeBound(c.described_.left, v)); }},
          {L"Top", [](TControl& c, V v, C ctx) { c.top_ = ctx.Scale(c.DescribeBound(c.described_.top, v)); }},
          {L"Width", [](TControl& c, V v, C ctx) { c.width_ = ctx.Scale(c.DescribeBound(c.described_.width, v)); }},
          {L"Height",
           [](TControl& c, V v, C ctx) { c.height_ = ctx.Scale(c.DescribeBound(c.described_.height, v)); }},
          {L"Enabled", [](TControl& c, V v, C) { c.enabled_ = DescBool(v); }},
          {L"Visible", [](TControl& c, V v, C) { c.visible_ = DescBool(v); }},
          {L"Hint", [](TControl& c, V v, C) { c.hint_ = DescString(v); }},
          {L"ShowHint",
           [](TControl& c, V v, C) {
             c.showHint_ = DescBool(v);
             // The later property wins: a ParentShowHint after this one in the description can
             // turn following back on.
             c.parentShowHint_ = false;
           }},
          {L"ParentShowHint", [](TControl& c, V v, C) { c.parentShowHint_ = DescBool(v); }},
          {L"TabOrder", [](TControl& c, V v, C) { c.tabOrder_ = static_cast<int>(DescInt(v)); }},
          {L"TabStop", [](TControl& c, V v, C) { c.tabStop_ = DescBool(v); }},
          {L"Caption", [](TControl& c, V v, C) { c.caption_ = DescString(v); }},
          {L"ParentColor", [](TControl& c, V v, C) { c.parentColor_ = DescBool(v); }},
          {L"ParentFont", [](TControl& c, V v, C) { c.parentFont_ = DescBool(v); }},
          {L"Color",
           [](TControl& c, V v, C) {
             if (!ColorFromIdent(DescIdent(v), c.color_)) InvalidPropertyValue();
             c.parentColor_ = false;
           }},
          {L"Font.Name", [](TControl& c, V v, C) { c.OwnFont().Name = DescString(v); }},
          {L"Font.Height",
           [](TControl& c, V v, C ctx) {
             // OwnFont comes first, since it may copy the parent's described height over this
             // control's; called later, it would undo the lines below.
             TFont& font = c.OwnFont();
             c.described_.font = true;
             c.described_.fontHeight = DescInt(v);
             font.Height = ctx.ScaleFont(c.described_.fontHeight);
           }},
          {L"Font.Color",
           [](TControl& c, V v, C) {
             if (!ColorFromIdent(DescIdent(v), c.OwnFont().Color)) InvalidPropertyValue();
           }},
          {L"Font.Style",
           [](TControl& c, V v, C) {
             // The set replaces the style: an empty one turns bold off, and a member other than
             // fsBold is an invalid value.
             c.OwnFont().Bold = DescFlags(v, {{L"fsBold", 1u}}) != 0;
           }},
          {L"Align",
           [](TControl& c, V v, C) {
             c.align_ = DescEnum<TAlign>(
                 v, {{L"alTop", TAlign::alTop}, {L"alLeft", TAlign::alLeft}, {L"alNone", TAlign::alNone}});
           }},
          {L"Anchors",
           [](TControl& c, V v, C) {
             // Replaces all the anchors, so a side left out of the set is no longer held.
             c.anchors_ = DescFlags(v, {{L"akLeft", akLeft}, {L"akTop", akTop}, {L"akRight", akRight},
                                        {L"akBottom", akBottom}});
           }},
          {L"OnClick", [](TControl& c, V v, C ctx) { c.OnClick = ctx.Handler(c, L"OnClick", v); }},
      });
  return table;
}

}  // namespace ui
