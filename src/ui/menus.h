// The main menu: items built from the window description into an HMENU,
// with shortcut texts at the items' right edge and shortcuts that the
// message loop fires without the menu being opened.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/handles.h"
#include "ui/shortcut.h"

namespace ui {

class TMenuItem : public TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TMenuItem"; }
  const std::wstring& Caption() const { return caption_; }
  TShortCut ShortCut() const { return shortCut_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // A check mark before the caption.
  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  // Checked shows as a dot: one choice of several.
  bool RadioItem() const { return radioItem_; }
  const std::vector<TMenuItem*>& Items() const { return items_; }
  bool IsSeparator() const { return caption_ == L"-"; }
  // "Caption", or "Caption<tab>ShortCut" when it has a shortcut.
  std::wstring MenuText() const;

  TNotifyEvent OnClick;
  void Click();

  const PropertyTable& Properties() const override;
  bool AddChild(TComponent* child) override;

 private:
  friend class TMainMenu;
  void AppendTo(HMENU menu, UINT& nextId);
  TMenuItem* FindById(UINT id);
  TMenuItem* FindByShortCut(TShortCut sc);

  std::wstring caption_;
  TShortCut shortCut_ = 0;
  bool enabled_ = true;
  bool checked_ = false;
  bool radioItem_ = false;
  UINT id_ = 0;
  HMENU owner_ = nullptr;
  std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TMainMenu"; }
  const std::vector<TMenuItem*>& Items() const { return items_; }
  bool AddChild(TComponent* child) override;

  // Builds the menu bar once; the window it is set on does not own it.
  HMENU Handle();
  TMenuItem* FindById(UINT id);
  TMenuItem* FindByShortCut(TShortCut sc);

 private:
  std::vector<TMenuItem*> items_;
  UniqueMenu menu_;
};

}  // namespace ui
