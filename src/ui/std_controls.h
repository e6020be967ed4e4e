// The standard controls the windows are made of.
#pragma once

#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/handles.h"

namespace ui {

// A container with a raised 1-pixel bevel.
class TPanel : public TControl {
 public:
  TPanel();
  const wchar_t* ClassName() const override { return L"TPanel"; }
  const PropertyTable& Properties() const override;

 protected:
  void FillCreateParams(CreateParams& p) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  int bevelWidth_ = 1;
  bool bevelRaised_ = true;
};

// A line of text, sized to it when AutoSize is on.
class TLabel : public TControl {
 public:
  const wchar_t* ClassName() const override { return L"TLabel"; }
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& text);
  const PropertyTable& Properties() const override;

 protected:
  void FillCreateParams(CreateParams& p) override;
  void FontChanged() override;

 private:
  void AdjustSize();
  bool autoSize_ = true;
};

// A drop-down list. OnClick runs only when the user picks an item.
class TComboBox : public TControl {
 public:
  TComboBox();
  const wchar_t* ClassName() const override { return L"TComboBox"; }
  const std::vector<std::wstring>& Items() const { return items_; }
  void SetItems(std::vector<std::wstring> items);
  // Replaces one item's text; the selection stays.
  void SetItem(int index, std::wstring text);
  int ItemIndex() const;
  // Changes the shown selection only; no handler runs.
  void SetItemIndex(int index);
  const PropertyTable& Properties() const override;

 protected:
  void FillCreateParams(CreateParams& p) override;
  void InitHandle() override;
  void FontChanged() override;
  void CommandNotify(WORD code) override;
  void ScaleDescribed(const TDesignScale& s) override;
  void Rescaled() override;
  // Keeps the closed box at its described height.
  void FitHeight();
  int WindowHeight(int height) const override { return height + 8 * itemHeight_ + 2; }
  // An owner-drawn list may need more room than described, for its font.
  virtual void ChooseItemHeight() {}
  bool ownerDraw_ = false;
  int itemHeight_ = 16;

 private:
  void ReadItemIndex();
  std::vector<std::wstring> items_;
  int itemIndex_ = -1;
  // The described height: the box resizes itself to its font, which
  // overwrites Height() before FitHeight can restore it.
  int fieldHeight_ = 0;
  long long describedItemHeight_ = 0;  // 0: none described
};

// A single-line text field; read-only ones double as selectable labels.
class TEdit : public TControl {
 public:
  TEdit();
  const wchar_t* ClassName() const override { return L"TEdit"; }
  std::wstring Text() const;
  void SetText(const std::wstring& text);
  // What entering the field selects, from start up to end (-1: its end):
  // the whole text unless set otherwise.
  void SetEntrySelection(int start, int end);
  bool ReadOnly() const { return readOnly_; }
  const PropertyTable& Properties() const override;

 protected:
  void FillCreateParams(CreateParams& p) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool readOnly_ = false;
  int entryStart_ = 0, entryEnd_ = -1;
  bool border_ = true;
  bool ctl3d_ = true;
};

// A list of text items.
class TListBox : public TControl {
 public:
  TListBox();
  const wchar_t* ClassName() const override { return L"TListBox"; }
  const PropertyTable& Properties() const override;

 protected:
  void FillCreateParams(CreateParams& p) override;
  void InitHandle() override;
  void ScaleDescribed(const TDesignScale& s) override;
  void Rescaled() override;
  // An owner-drawn list may need more room than described, for its font.
  virtual void ChooseItemHeight() {}
  bool ownerDraw_ = false;
  int itemHeight_ = 13;

 private:
  long long describedItemHeight_ = 0;  // 0: none described
};

enum class TBitBtnKind { bkCustom, bkOK };

// A push button with a glyph beside its caption; bkOK makes it the
// window's default button with modal result 1.
class TBitBtn : public TControl {
 public:
  TBitBtn();
  const wchar_t* ClassName() const override { return L"TBitBtn"; }
  const std::wstring& Caption() const { return caption_; }
  int ModalResult() const { return modalResult_; }
  bool Default() const { return default_; }
  void Click() override;
  const PropertyTable& Properties() const override;
  void Loaded() override;

 protected:
  void FillCreateParams(CreateParams& p) override;
  void InitHandle() override;
  void CommandNotify(WORD code) override;
  bool DrawItem(DRAWITEMSTRUCT& dis) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void DrawGlyph(HDC dc, int x, int y, bool disabled) const;
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
  int modalResult_ = 0;
  bool default_ = false;
  UniqueBitmap glyph_;
  int glyphWidth_ = 0, glyphHeight_ = 0;
};

}  // namespace ui
