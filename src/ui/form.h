// Forms: top-level windows built from their window description, which is
// a resource named after the form class (TForm1 -> "TFORM1").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

class TMainMenu;

enum class TBorderStyle { bsSizeable, bsDialog };

struct HandlerBinding {
  const wchar_t* name;
  TNotifyEvent handler;
};

class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;
  const wchar_t* ClassName() const override { return L"TForm"; }

  // Loads the description named after ClassName(), builds the window
  // and every component, binds fields and handlers, then runs OnCreate.
  void Create();

  // The screen scale the form is laid out for: the system's at first, the
  // one of the form's screen once it is made or moved to another.
  const TScreenScale& FormScaling() const { return scale_; }

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& text);
  TMainMenu* Menu() const { return menu_; }

  void Show();
  // Shows with a ShowWindow command (maximised, minimised...).
  void ShowState(int showCommand);
  void Hide();
  // A close request: ends a modal run with result 2, hides otherwise; the
  // main form's close ends the application.
  void Close();
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }
  bool Modal() const { return modal_; }

  void SetDefaultButton(TControl* button) { defaultButton_ = button; }
  // The focus moves to the next (or previous) enabled tab stop.
  void SelectNext(bool forward);
  std::vector<TControl*> TabOrderList() const;
  // Controls report here when they take the focus, so it can come back.
  void NoteFocus(TControl* control);

  // Key handling the message loop offers the active form first.
  bool PreTranslateKey(const MSG& m);
  // Sees a key press before the focused control does; true takes it.
  std::function<bool(const MSG&)> OnKeyPreview;

  TNotifyEvent OnCreate;
  // Non-visual components (menus, dialogs) sit directly in the form.
  bool AddChild(TComponent* child) override;
  const PropertyTable& Properties() const override;

 protected:
  // What a form class offers its description, by name.
  virtual std::vector<HandlerBinding> Handlers() { return {}; }

  template <class F>
  HandlerBinding Handler(const wchar_t* name, void (F::*method)(TObject*)) {
    F* self = static_cast<F*>(this);
    return {name, [self, method](TObject* sender) { (self->*method)(sender); }};
  }
  // A form class declares each component it uses as
  //   ui::TLabel* Label1 = Field(L"Label1", Label1);
  // so that no field can be left out of the binding: Create() fills it with
  // the component of that name, and fails if the description has none or
  // one of another kind.
  template <class T>
  T* Field(const wchar_t* name, T*& slot) {
    fields_.push_back({name, [&slot](TComponent* c) {
                         slot = dynamic_cast<T*>(c);
                         return slot != nullptr;
                       }});
    return nullptr;
  }

  void FillCreateParams(CreateParams& p) override;
  void InitHandle() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void BindFields();
  static TDesignScale DesignScaleFor(const TScreenScale& scale);
  // Every described size, font and glyph at this dpi, windows or not.
  void RescaleTo(int dpi);
  void DpiChanged(int dpi, const RECT& suggested);
  void CenterOnScreen();
  void FocusFirstOrRemembered();

  struct FieldBinding {
    const wchar_t* name;
    // Stores the component in the form's field; false if its kind does not fit.
    std::function<bool(TComponent*)> bind;
  };
  std::vector<FieldBinding> fields_;
  int clientWidth_ = 0, clientHeight_ = 0;
  long long describedClientWidth_ = 0, describedClientHeight_ = 0;
  TScreenScale scale_;
  TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
  bool sysMenu_ = true, minimize_ = true, maximize_ = true;
  bool screenCenter_ = false;
  bool shownOnce_ = false;
  TMainMenu* menu_ = nullptr;
  TControl* defaultButton_ = nullptr;
  TControl* activeControl_ = nullptr;
  int modalResult_ = 0;
  bool modal_ = false;
};

}  // namespace ui
