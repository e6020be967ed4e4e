/*
 * Wraps the native static, edit, combo, list and button controls, plus a panel that paints itself,
 * as controls that can be filled from a description. The property tables write plain fields;
 * FillCreateParams turns these into window styles, and InitHandle sends what only an existing
 * window accepts, such as items and heights. Text and items set before the window exists wait in
 * the fields until then. The combo and list boxes keep the described item height beside the scaled
 * one, so a rescale starts from the original number. User actions come back through CommandNotify,
 * where the combo box and the button turn them into Click.
 */
#include "ui/std_controls.h"

#include <uxtheme.h>
#include <vssym32.h>

#include "ui/form.h"

namespace ui {

// ---- TPanel

TPanel::TPanel() { caption_.clear(); }

const PropertyTable& TPanel::Properties() const {
  using V = const DescValue&;
  // Built on the first call and shared by all panels. The setters only store values; nothing here
  // repaints or resizes a window.
  static const PropertyTableOf<TPanel> table(
      &TControl::Properties(),
      {
          {L"BevelWidth", [](TPanel& c, V v, LoadContext&) { c.bevelWidth_ = static_cast<int>(DescInt(v)); }},
          {L"BevelOuter",
           [](TPanel& c, V v, LoadContext&) {
             c.bevelRaised_ = DescEnum<bool>(v, {{L"bvNone", false}, {L"bvRaised", true}});
           }},
      });
  return table;
}

void TPanel::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"TavikPanel";
  p.ownClass = true;
  // Redrawing on any change of width or height matters for the bevel: without it a grown panel
  // would keep the old edge inside its new area.
  p.classStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
}

LRESULT TPanel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area itself, so erasing first would only make the panel
      // flicker.
      return 1;
    case WM_PAINT: {
      PaintScope paint(Handle());
      RECT r;
      GetClientRect(Handle(), &r);
      FillBackground(paint.Dc(), r);
      if (bevelRaised_)
        for (int i = 0; i < bevelWidth_; ++i) {
          // Each turn draws an edge one pixel wide and steps inside it, so a bevel width of 2
          // gives two nested edges and 0 gives none.
          DrawEdge(paint.Dc(), &r, BDR_RAISEDINNER, BF_RECT);
          InflateRect(&r, -1, -1);
        }
      return 0;
    }
    default:
      return TControl::WndProc(msg, wp, lp);
  }
}

// ---- TLabel

void TLabel::SetCaption(const std::wstring& text) {
  caption_ = text;
  if (HandleAllocated()) SetWindowTextW(Handle(), caption_.c_str());
  // Measured from caption_, so the new text must be stored before this call.
  AdjustSize();
}

const PropertyTable& TLabel::Properties() const {
  static const PropertyTableOf<TLabel> table(
      &TControl::Properties(),
      {{L"AutoSize", [](TLabel& c, const DescValue& v, LoadContext&) { c.autoSize_ = DescBool(v); }}});
  return table;
}

void TLabel::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"STATIC";
  p.caption = caption_.c_str();
  // Ampersands are shown as typed. AdjustSize measures with DT_NOPREFIX to match; if only one of
  // the two had it, the label's width would be off.
  p.style |= SS_LEFT | SS_NOPREFIX;
}

void TLabel::FontChanged() { AdjustSize(); }

void TLabel::AdjustSize() {
  // Measuring needs the window's device context, so before the window exists the label keeps the
  // bounds it has.
  if (!autoSize_ || !HandleAllocated()) return;
  WindowDC dc(Handle());
  // A window's device context starts with the system font, so the label's own font has to be
  // selected before measuring.
  SelectObjectScope font(dc.Get(), FontHandle());
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT draws nothing and only extends r. As r starts at 0, 0, its right and bottom are
  // the text's width and height.
  DrawTextW(dc.Get(), caption_.c_str(), static_cast<int>(caption_.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
  SetBounds(Left(), Top(), r.right, r.bottom);
}

// ---- TComboBox

TComboBox::TComboBox() {
  tabStop_ = true;
  parentColor_ = false;
  SetColor(clWindow);
}

// Once the window exists, new items clear the selection, in the box and in itemIndex_ alike.
// Before that only the list is stored, and an index already described survives for InitHandle.
void TComboBox::SetItems(std::vector<std::wstring> items) {
  items_ = std::move(items);
  if (!HandleAllocated()) return;
  SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
  for (auto& s : items_) SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  itemIndex_ = -1;
}

// An index out of range is ignored. The native box cannot change an item's text in place, so the
// item is deleted and inserted again at the same position. That can drop the selection, which is
// why it is read first and set again afterwards; itemIndex_ stays right without being touched.
void TComboBox::SetItem(int index, std::wstring text) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const auto at = static_cast<size_t>(index);
  items_[at] = std::move(text);
  if (!HandleAllocated()) return;
  HWND wnd = Handle();
  const LRESULT selected = SendMessageW(wnd, CB_GETCURSEL, 0, 0);
  SendMessageW(wnd, CB_DELETESTRING, at, 0);
  SendMessageW(wnd, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(items_[at].c_str()));
  SendMessageW(wnd, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Kept here, as the box's own selection changes only through SetItemIndex
// and the user, whose picks it reports: asking the box costs a message to
// it and one on to its list, several times a step through the pictures.
int TComboBox::ItemIndex() const { return itemIndex_; }

// Without a window the index is stored unchecked; InitHandle later passes it to the box, which may
// refuse it. With three items, asking for 5 is refused and the index is read back from the box.
void TComboBox::SetItemIndex(int index) {
  if (!HandleAllocated()) {
    itemIndex_ = index;
    return;
  }
  if (index == itemIndex_) return;
  // Refused (-1 too is answered so), the box says what it kept.
  if (SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) ReadItemIndex();
  else itemIndex_ = index;
}

// With nothing selected the box answers CB_ERR, which is -1, the same value itemIndex_ uses for no
// selection.
void TComboBox::ReadItemIndex() { itemIndex_ = static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

const PropertyTable& TComboBox::Properties() const {
  using V = const DescValue&;
  static const PropertyTableOf<TComboBox> table(
      &TControl::Properties(),
      {
          {L"Items", [](TComboBox& c, V v, LoadContext&) { c.items_ = DescStrings(v); }},
          {L"ItemHeight",
           [](TComboBox& c, V v, LoadContext& ctx) {
             // Both values are kept: the unscaled one is what ScaleDescribed starts from, so
             // repeated rescaling does not add up rounding errors.
             c.itemHeight_ = ctx.Scale(c.describedItemHeight_ = DescInt(v));
           }},
          // Only the drop-down list is built; anything else is a description error.
          {L"Style", [](TComboBox&, V v, LoadContext&) { DescEnum<bool>(v, {{L"csDropDownList", true}}); }},
          {L"ItemIndex", [](TComboBox& c, V v, LoadContext&) { c.itemIndex_ = static_cast<int>(DescInt(v)); }},
      });
  return table;
}

void TComboBox::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"COMBOBOX";
  p.style |= CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL;
  if (ownerDraw_) p.style |= CBS_OWNERDRAWFIXED;
  // The window height given at creation is that of the dropped-down list.
  p.height = WindowHeight(Height());
  fieldHeight_ = Height();
}

void TComboBox::InitHandle() {
  // SetItems resets itemIndex_ to -1, so the described choice is saved first and applied once the
  // items are there. FitHeight comes last, after the item height is settled.
  const int chosen = itemIndex_;
  SetItems(items_);
  ChooseItemHeight();
  SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, itemHeight_);
  SetItemIndex(chosen);
  FitHeight();
}

void TComboBox::ScaleDescribed(const TDesignScale& s) {
  // With no described height, itemHeight_ keeps its present value. ChooseItemHeight can still
  // change it in Rescaled.
  if (describedItemHeight_) itemHeight_ = s.Scale(describedItemHeight_);
  fieldHeight_ = Height();
}

void TComboBox::Rescaled() {
  ChooseItemHeight();
  SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, itemHeight_);
  FitHeight();
}

void TComboBox::FontChanged() { FitHeight(); }

// Brings the closed box to fieldHeight_ by setting the height of its field, since the box derives
// its outer height from that. If a field set to 16 makes a box 22 high, the frame is 6, and a
// wanted height of 24 needs a field of 18. Nothing is sent when the height is already right or
// none has been noted.
void TComboBox::FitHeight() {
  auto actual = [this] {
    RECT r;
    GetWindowRect(Handle(), &r);
    return static_cast<int>(r.bottom - r.top);
  };
  if (!fieldHeight_ || actual() == fieldHeight_) return;
  // The height reported for the field need not be the one it takes (Wine
  // reports 2 more), so the frame around a field we set ourselves is
  // measured, once per kind of box: every resize of a box costs.
  static int frames[2] = {-1, -1};
  // Owner-drawn and plain boxes have separate entries, each shared by all boxes of that kind; -1
  // means not measured yet.
  int& frame = frames[ownerDraw_ ? 1 : 0];
  if (frame < 0) {
    LRESULT field = SendMessageW(Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (field == CB_ERR) return;
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    frame = actual() - static_cast<int>(field);
  }
  SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), fieldHeight_ - frame);
}

void TComboBox::CommandNotify(WORD code) {
  switch (code) {
    case CBN_SELCHANGE:
      // The index is refreshed before Click, so that a handler asking for ItemIndex gets the new
      // pick. The other notifications refresh it without a click.
      ReadItemIndex();
      Click();
      break;
    // A list dropped down and closed again may end on another item.
    case CBN_SELENDOK:
    case CBN_SELENDCANCEL:
    case CBN_CLOSEUP:
      ReadItemIndex();
      break;
    default:
      break;
  }
}

// ---- TEdit

TEdit::TEdit() {
  tabStop_ = true;
  parentColor_ = false;
  SetColor(clWindow);
}

std::wstring TEdit::Text() const {
  if (!HandleAllocated()) return caption_;
  // The user may have typed since caption_ was set, so the window is asked. The extra character is
  // room for the terminating null, and the resize cuts the string to what was really copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()))));
  return text;
}

void TEdit::SetText(const std::wstring& text) {
  caption_ = text;
  if (HandleAllocated()) SetWindowTextW(Handle(), caption_.c_str());
}

// Only stored here; it takes effect the next time the field gets the focus.
void TEdit::SetEntrySelection(int start, int end) {
  entryStart_ = start;
  entryEnd_ = end;
}

const PropertyTable& TEdit::Properties() const {
  using V = const DescValue&;
  static const PropertyTableOf<TEdit> table(
      &TControl::Properties(),
      {
          {L"Text", [](TEdit& c, V v, LoadContext&) { c.caption_ = DescString(v); }},
          {L"ReadOnly", [](TEdit& c, V v, LoadContext&) { c.readOnly_ = DescBool(v); }},
          {L"BorderStyle",
           [](TEdit& c, V v, LoadContext&) {
             c.border_ = DescEnum<bool>(v, {{L"bsNone", false}, {L"bsSingle", true}});
           }},
          {L"Ctl3D", [](TEdit& c, V v, LoadContext&) { c.ctl3d_ = DescBool(v); }},
      });
  return table;
}

void TEdit::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"EDIT";
  p.caption = caption_.c_str();
  p.style |= ES_AUTOHSCROLL | ES_LEFT;
  if (readOnly_) p.style |= ES_READONLY;
  if (border_) {
    // Ctl3D only chooses how the border looks, sunken or a plain line; without a border it has no
    // effect.
    if (ctl3d_) p.exStyle |= WS_EX_CLIENTEDGE;
    else p.style |= WS_BORDER;
  }
}

LRESULT TEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETFOCUS) {
    // Entering the field selects its text, by keyboard or on opening.
    LRESULT r = TControl::WndProc(msg, wp, lp);
    // Sent after the control has handled the focus itself, so that this selection is the one that
    // stays. The default 0 and -1 select the whole text.
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(entryStart_), entryEnd_);
    return r;
  }
  return TControl::WndProc(msg, wp, lp);
}

// ---- TListBox

TListBox::TListBox() {
  tabStop_ = true;
  parentColor_ = false;
  SetColor(clWindow);
}

const PropertyTable& TListBox::Properties() const {
  static const PropertyTableOf<TListBox> table(
      &TControl::Properties(), {{L"ItemHeight", [](TListBox& c, const DescValue& v, LoadContext& ctx) {
                                   c.itemHeight_ = ctx.Scale(c.describedItemHeight_ = DescInt(v));
                                 }}});
  return table;
}

void TListBox::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"LISTBOX";
  // LBS_NOINTEGRALHEIGHT keeps the described window height; otherwise the list would shrink to a
  // whole number of items.
  p.style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | WS_VSCROLL;
  if (ownerDraw_) p.style |= LBS_OWNERDRAWFIXED;
  p.exStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::InitHandle() {
  ChooseItemHeight();
  // Items have one common height, so setting it for index 0 sets it for the whole list.
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, itemHeight_);
}

void TListBox::ScaleDescribed(const TDesignScale& s) {
  if (describedItemHeight_) itemHeight_ = s.Scale(describedItemHeight_);
}

void TListBox::Rescaled() {
  ChooseItemHeight();
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, itemHeight_);
  Invalidate();
}

// ---- TBitBtn

TBitBtn::TBitBtn() { tabStop_ = true; }

const PropertyTable& TBitBtn::Properties() const {
  using V = const DescValue&;
  static const PropertyTableOf<TBitBtn> table(
      &TControl::Properties(),
      {
          {L"Kind",
           [](TBitBtn& c, V v, LoadContext&) {
             c.kind_ = DescEnum<TBitBtnKind>(v, {{L"bkOK", TBitBtnKind::bkOK}, {L"bkCustom", TBitBtnKind::bkCustom}});
           }},
          {L"ModalResult", [](TBitBtn& c, V v, LoadContext&) { c.modalResult_ = static_cast<int>(DescInt(v)); }},
          {L"Default", [](TBitBtn& c, V v, LoadContext&) { c.default_ = DescBool(v); }},
      });
  return table;
}

// For bkOK this overrides a described ModalResult or Default, while a described caption is kept.
void TBitBtn::Loaded() {
  if (kind_ != TBitBtnKind::bkOK) return;
  if (caption_.empty()) caption_ = L"OK";
  modalResult_ = 1;
  default_ = true;
}

void TBitBtn::FillCreateParams(CreateParams& p) {
  TControl::FillCreateParams(p);
  p.className = L"BUTTON";
  p.caption = caption_.c_str();
  p.style |= BS_OWNERDRAW;
}

void TBitBtn::InitHandle() {
  if (kind_ == TBitBtnKind::bkOK) {
    glyph_.Reset(static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), L"BBOK", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP bm{};
    if (glyph_ && GetObjectW(glyph_.Get(), sizeof(bm), &bm)) {
      glyphHeight_ = bm.bmHeight;
      // The bitmap holds square images side by side: one 36 wide and 18 high gives 36 / (36 / 18)
      // = 18 for a single image.
      glyphWidth_ = bm.bmHeight ? bm.bmWidth / (bm.bmWidth / bm.bmHeight) : 0;
    }
  }
  if (default_)
    if (TForm* form = ParentForm()) form->SetDefaultButton(this);
}

void TBitBtn::Click() {
  // The base class's click runs first, and the form gets its modal result only afterwards. A
  // result of 0 leaves the form alone.
  TControl::Click();
  if (modalResult_)
    if (TForm* form = ParentForm()) form->SetModalResult(modalResult_);
}

void TBitBtn::CommandNotify(WORD code) {
  if (code == BN_CLICKED || code == BN_DOUBLECLICKED) Click();
}

LRESULT TBitBtn::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDBLCLK) msg = WM_LBUTTONDOWN;  // a quick second click is a click too
  return TControl::WndProc(msg, wp, lp);
}

void TBitBtn::DrawGlyph(HDC dc, int x, int y, bool disabled) const {
  UniqueDC mem(CreateCompatibleDC(dc));
  SelectObjectScope bmp(mem.Get(), glyph_.Get());
  // The bottom-left pixel names the transparent colour.
  COLORREF transparent = GetPixel(mem.Get(), 0, glyphHeight_ - 1);
  int srcX = disabled ? glyphWidth_ : 0;  // the second image is the disabled one
  const TScreenScale scale = Scaling();
  // The source stays in bitmap pixels while the target is scaled, so the glyph is stretched here
  // and glyphWidth_ and glyphHeight_ must remain unscaled.
  TransparentBlt(dc, x, y, scale.Apply(glyphWidth_), scale.Apply(glyphHeight_), mem.Get(), srcX, 0, glyphWidth_,
                 glyphHeight_, transparent);
}

bool TBitBtn::DrawItem(DRAWITEMSTRUCT& dis) {
  HDC dc = dis.hDC;
  RECT r = dis.rcItem;
  const bool pressed = dis.itemState & ODS_SELECTED;
  const bool disabled = dis.itemState & ODS_DISABLED;
  const bool focused = dis.itemState & ODS_FOCUS;

  HTHEME theme = OpenThemeData(Handle(), L"BUTTON");
  if (theme) {
    // The first match wins: a disabled button never looks pressed, and a pressed default button
    // shows as pressed.
    int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : default_ ? PBS_DEFAULTED : PBS_NORMAL;
    DrawThemeParentBackground(Handle(), dc, &r);
    DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &r, nullptr);
    CloseThemeData(theme);
  } else {
    if (default_ || focused) {
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED | DFCS_FLAT : 0));
    // The frame above may have shrunk r; the caption and glyph are laid out in the full rectangle
    // on either path.
    r = dis.rcItem;
  }

  SelectObjectScope font(dc, FontHandle());
  SIZE text{};
  GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &text);
  // The glyph grows with the text, as the rest of the window does.
  const TScreenScale scale = Scaling();
  const int glyphWidth = scale.Apply(glyphWidth_), glyphHeight = scale.Apply(glyphHeight_);
  const int gap = glyph_ ? scale.Apply(4) : 0;
  // Glyph, gap and text are centred as one block. In a button 75 wide, 18 + 4 + 20 = 42 starts at
  // (75 - 42) / 2 = 16, with the text at 38. Without a glyph its width and the gap are 0, so the
  // text alone is centred. A pressed button moves both by one pixel right and down.
  const int total = glyphWidth + gap + text.cx;
  const int shift = pressed ? 1 : 0;
  int x = (r.right - r.left - total) / 2 + r.left + shift;
  const int height = r.bottom - r.top;
  if (glyph_) DrawGlyph(dc, x, r.top + (height - glyphHeight) / 2 + shift, disabled);
  x += glyphWidth + gap;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : ColorToRGB(Font().Color));
  TextOutW(dc, x, r.top + (height - text.cy) / 2 + shift, caption_.c_str(), static_cast<int>(caption_.size()));

  if (focused && !(dis.itemState & ODS_NOFOCUSRECT)) {
    RECT f = dis.rcItem;
    InflateRect(&f, -4, -4);
    DrawFocusRect(dc, &f);
  }
  return true;
}

}  // namespace ui
