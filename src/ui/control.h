// Visual components. Every control here is a real window: a standard
// Win32 control or one of our own classes, subclassed so that all its
// messages pass through Control::WndProc behind one exception barrier.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/graphics.h"

namespace ui {

enum class TAlign { alNone, alTop, alLeft };
enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class TForm;

// The program's icon (MAINICON) for a window class, in both sizes.
void SetProgramIcons(WNDCLASSEXW& wc);

class TControl : public TComponent {
 public:
  TControl();
  ~TControl() override;
  const wchar_t* ClassName() const override { return L"TControl"; }

  // Bounds in the parent's client coordinates.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  RECT BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  virtual void SetBounds(int left, int top, int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;

  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Controls() const { return controls_; }
  TForm* ParentForm() const;

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);

  const std::wstring& Hint() const { return hint_; }
  // Whether this control's hint may show: its own setting or its parent's.
  bool ShowHintEffective() const;

  int TabOrder() const { return tabOrder_; }
  bool TabStop() const { return tabStop_; }
  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  TColor Color() const { return color_; }
  void SetColor(TColor c);
  const TFont& Font() const { return font_; }
  HFONT FontHandle() const { return fontHandle_.Get(); }
  // The screen scale the control's form is laid out for.
  TScreenScale Scaling() const;

  TNotifyEvent OnClick;
  virtual void Click();

  // Window handle, made by CreateHandle; children are made after their
  // parent. A window made on demand is made, with its whole form, the
  // first time its handle is asked for on the form's own thread.
  HWND Handle() const { return handle_ ? handle_ : HandleNeeded(); }
  bool HandleAllocated() const { return handle_ != nullptr; }
  void CreateHandle();
  static TControl* FromHandle(HWND wnd);

  const PropertyTable& Properties() const override;
  bool AddChild(TComponent* child) override;

  void Invalidate();
  // Lays children out by their alignment and anchors.
  void AlignControls();
  void SetAnchors(unsigned anchors) { anchors_ = anchors; }
  // A control placed anew by code keeps its new distances to the parent's
  // right and bottom edges as the parent resizes.
  void AnchorAtBounds();

 protected:
  struct CreateParams {
    const wchar_t* className = nullptr;  // a system class, or ours (registered on demand)
    bool ownClass = false;               // register className with our defaults
    const wchar_t* caption = L"";
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    UINT classStyle = CS_DBLCLKS;
    HCURSOR cursor = nullptr;
  };
  virtual void FillCreateParams(CreateParams& p);
  // After the window exists, before its children: push state into it.
  virtual void InitHandle();
  // Every message of the window. The default hands it to the original procedure.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

  // Notifications that Windows sends to the parent, reflected here.
  virtual void CommandNotify(WORD code) { (void)code; }
  virtual bool DrawItem(DRAWITEMSTRUCT& dis) { (void)dis; return false; }
  virtual bool MeasureItem(MEASUREITEMSTRUCT& mis) { (void)mis; return false; }
  // Colours of a standard control: returns the background brush.
  virtual HBRUSH CtlColor(HDC dc);

  // A child's bounds changed (scroll boxes follow their content).
  virtual void ChildBoundsChanged(TControl* child) { (void)child; }
  // The parent's client area changed size.
  virtual void ParentResized() {}
  // The form is about to show for the first time, with this control on it
  // and visible: work that waits until the control is on screen can be
  // done now, while nothing paints yet.
  virtual void BeforeFirstShow() {}
  void TellBeforeFirstShow();
  void SetBoundsQuiet(int left, int top, int width, int height);
  // The window of this (top-level) control waits until it is first needed.
  void CreateHandleOnDemand();
  void UpdateFont();
  void FillBackground(HDC dc, const RECT& r);
  virtual void FontChanged() {}
  // The height to give Windows for a control of this height (drop-downs add their list).
  virtual int WindowHeight(int height) const { return height; }
  // A new dpi: the described sizes of the kind at the new scale, before
  // the window (if there is one yet) takes its new bounds and font...
  virtual void ScaleDescribed(const TDesignScale& s) { (void)s; }
  // ...and what the window must be told after that, as its creation would.
  virtual void Rescaled() {}

  std::wstring caption_;
  bool tabStop_ = false;
  bool parentColor_ = true;
  bool parentFont_ = true;
  bool parentShowHint_ = true;
  bool showHint_ = false;

 private:
  friend class TForm;
  static LRESULT CALLBACK SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  // The window's own procedure back, and the window no longer ours.
  void Unhook();
  void ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result, bool& handled);
  void InheritFromParent();
  // Margins to the far edges of the parent's client area of this size.
  void NoteAnchorMargins(SIZE parentArea);
  // The control and its children laid out again as made at this scale.
  void Rescale(const TDesignScale& s, SIZE parentArea);
  // Keeps a described position or size; returns it.
  long long DescribeBound(long long& slot, const DescValue& v);
  HWND HandleNeeded() const;
  TFont& OwnFont();

  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;
  HWND handle_ = nullptr;
  WNDPROC classProc_ = nullptr;  // the window's procedure before ours
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int marginRight_ = 0, marginBottom_ = 0;
  // The description's values at 96 dpi, for laying out again at another.
  struct Described {
    bool bounds = false, font = false;
    long long left = 0, top = 0, width = 0, height = 0, fontHeight = 0;
  } described_;
  bool enabled_ = true;
  bool visible_ = true;
  std::wstring hint_;
  int tabOrder_ = -1;
  TColor color_ = clBtnFace;
  TFont font_;
  UniqueFont fontHandle_;
  CachedBrush brush_;
  TAlign align_ = TAlign::alNone;
  unsigned anchors_ = akLeft | akTop;
  bool aligning_ = false;
  bool handleOnDemand_ = false;
  DWORD ownerThread_ = 0;
};

}  // namespace ui
