/*
 * Builds a Win32 menu from the item tree and leads command ids and shortcuts back to the items.
 * Loading fills the fields through Properties and AddChild; the first call of TMainMenu::Handle
 * then walks the tree with AppendTo, which gives every item its id and the menu it sits in. From
 * then on SetEnabled and SetChecked update that menu too, and the Find methods search the same
 * tree depth first.
 */
#include "ui/menus.h"

namespace ui {

std::wstring TMenuItem::MenuText() const {
  std::wstring text = caption_;
  if (shortCut_) text += L"\t" + ShortCutToText(shortCut_);
  return text;
}

void TMenuItem::SetEnabled(bool on) {
  enabled_ = on;
  // Before AppendTo has set owner_ there is no menu to change; the field alone is enough, as
  // AppendTo reads it when it builds the item.
  if (owner_) EnableMenuItem(owner_, id_, MF_BYCOMMAND | (on ? UINT{MF_ENABLED} : UINT{MF_GRAYED}));
}

void TMenuItem::SetChecked(bool on) {
  checked_ = on;
  if (owner_) CheckMenuItem(owner_, id_, MF_BYCOMMAND | (on ? UINT{MF_CHECKED} : UINT{MF_UNCHECKED}));
}

void TMenuItem::Click() {
  // The Find methods return disabled items too, so a shortcut for a greyed item has to be stopped
  // here.
  if (enabled_ && OnClick) OnClick(this);
}

const PropertyTable& TMenuItem::Properties() const {
  using V = const DescValue&;
  // Built once and shared by all items. The setters write the fields without touching a menu, so
  // properties must be read before Handle builds it.
  static const PropertyTableOf<TMenuItem> table(
      &TComponent::Properties(),
      {
          {L"Caption", [](TMenuItem& m, V v, LoadContext&) { m.caption_ = DescString(v); }},
          {L"ShortCut", [](TMenuItem& m, V v, LoadContext&) { m.shortCut_ = static_cast<TShortCut>(DescInt(v)); }},
          {L"Enabled", [](TMenuItem& m, V v, LoadContext&) { m.enabled_ = DescBool(v); }},
          {L"Checked", [](TMenuItem& m, V v, LoadContext&) { m.checked_ = DescBool(v); }},
          {L"RadioItem", [](TMenuItem& m, V v, LoadContext&) { m.radioItem_ = DescBool(v); }},
          {L"OnClick", [](TMenuItem& m, V v, LoadContext& ctx) { m.OnClick = ctx.Handler(m, L"OnClick", v); }},
      });
  return table;
}

bool TMenuItem::AddChild(TComponent* child) {
  auto* item = dynamic_cast<TMenuItem*>(child);
  if (!item) return false;
  items_.push_back(item);
  return true;
}

void TMenuItem::AppendTo(HMENU menu, UINT& nextId) {
  owner_ = menu;
  // The counter is shared by reference across the whole tree, and a parent is numbered before its
  // children: File 1, Open 2, Exit 3, then Help 4.
  id_ = nextId++;
  if (IsSeparator()) {
    AppendMenuW(menu, MF_SEPARATOR, id_, nullptr);
    return;
  }
  UINT flags = MF_STRING | (enabled_ ? UINT{MF_ENABLED} : UINT{MF_GRAYED}) | (checked_ ? UINT{MF_CHECKED} : UINT{MF_UNCHECKED});
  if (items_.empty()) {
    AppendMenuW(menu, flags, id_, MenuText().c_str());
    if (radioItem_) {
      // The item must exist before its type can be changed by id. MIIM_FTYPE limits the change to
      // the type, so text and check state stay.
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE;
      info.fType = MFT_STRING | MFT_RADIOCHECK;
      SetMenuItemInfoW(menu, id_, FALSE, &info);
    }
    return;
  }
  HMENU popup = CreatePopupMenu();
  for (TMenuItem* item : items_) item->AppendTo(popup, nextId);
  // The parent menu owns the popup from here on.
  AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), MenuText().c_str());
}

TMenuItem* TMenuItem::FindById(UINT id) {
  // Items with children are passed over: they open a popup and send no command of their own.
  if (id_ == id && items_.empty()) return this;
  for (TMenuItem* item : items_)
    if (TMenuItem* found = item->FindById(id)) return found;
  return nullptr;
}

TMenuItem* TMenuItem::FindByShortCut(TShortCut sc) {
  if (shortCut_ == sc && items_.empty()) return this;
  for (TMenuItem* item : items_)
    if (TMenuItem* found = item->FindByShortCut(sc)) return found;
  return nullptr;
}

bool TMainMenu::AddChild(TComponent* child) {
  auto* item = dynamic_cast<TMenuItem*>(child);
  if (!item) return false;
  items_.push_back(item);
  return true;
}

HMENU TMainMenu::Handle() {
  if (!menu_) {
    menu_.Reset(CreateMenu());
    // Starting at 1 leaves 0 to items that have not been put in a menu.
    UINT nextId = 1;
    for (TMenuItem* item : items_) item->AppendTo(menu_.Get(), nextId);
  }
  return menu_.Get();
}

TMenuItem* TMainMenu::FindById(UINT id) {
  for (TMenuItem* item : items_)
    if (TMenuItem* found = item->FindById(id)) return found;
  return nullptr;
}

TMenuItem* TMainMenu::FindByShortCut(TShortCut sc) {
  // Zero means no shortcut; without this test it would match the first childless item that has
  // none.
  if (!sc) return nullptr;
  for (TMenuItem* item : items_)
    if (TMenuItem* found = item->FindByShortCut(sc)) return found;
  return nullptr;
}

}  // namespace ui
