// The View menu: fitting, zooming and full screen, and the keys that move
// around a picture and walk the pictures without taking the lists' keys away.
#include <windows.h>

#include "app/unit1.h"
#include "browser/browser_list_box.h"
#include "browser/file_list_box.h"
#include "view/image.h"
#include "view/jpeg_image.h"

void TForm1::ChangeZoom(const std::function<void()>& change) {
  const bool wasActual = Image1->ZoomMode() == view::TZoomMode::ActualSize;
  if (wasActual) userScale_ = Scale->ItemIndex();
  change();
  const bool isActual = Image1->ZoomMode() == view::TZoomMode::ActualSize;
  if (!wasActual && isActual) Scale->SetItemIndex(userScale_);
  SetJPEGOptions(this);
}

void TForm1::ShowChosenScale() {
  if (Image1->ZoomMode() == view::TZoomMode::ActualSize) return;
  if (auto* jpeg = dynamic_cast<view::TJPEGImage*>(Image1->Picture()->Graphic()))
    Scale->SetItemIndex(static_cast<int>(jpeg->Scale()));  // the box lists the scales in order
}

void TForm1::FitToWindow1Click(ui::TObject*) {
  ChangeZoom([this] { Image1->SetZoomMode(view::TZoomMode::Fit); });
}

void TForm1::ActualSize1Click(ui::TObject*) {
  ChangeZoom([this] { Image1->SetZoomMode(view::TZoomMode::ActualSize); });
}

void TForm1::ZoomIn1Click(ui::TObject*) {
  ChangeZoom([this] { Image1->ZoomStep(true); });
}

void TForm1::ZoomOut1Click(ui::TObject*) {
  ChangeZoom([this] { Image1->ZoomStep(false); });
}

void TForm1::FullScreen1Click(ui::TObject*) {
  if (fullScreen_.on) LeaveFullScreen();
  else EnterFullScreen();
}

void TForm1::WalkFiles(WPARAM key) { SendMessageW(FileListBox1->Handle(), WM_KEYDOWN, key, 0); }

bool TForm1::FullScreenKey(unsigned vk) {
  if (vk == VK_ESCAPE) {
    LeaveFullScreen();
    return true;
  }
  // The file list is hidden but still walks on: right is next, left previous.
  WPARAM key = vk;
  if (vk == VK_RIGHT) key = VK_DOWN;
  else if (vk == VK_LEFT) key = VK_UP;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      WalkFiles(key);
      return true;
    default:
      return false;
  }
}

bool TForm1::NameBeingTyped() const {
  const auto* list = dynamic_cast<const browser::TBrowserListBox*>(ui::TControl::FromHandle(GetFocus()));
  return list && list->Typing();
}

bool TForm1::KeyPreview(const MSG& m) {
  const unsigned vk = static_cast<unsigned>(m.wParam);
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  if (alt) return false;
  // Space and Backspace walk the pictures wherever the focus is, but for a
  // name half typed into one of the lists.
  if (!ctrl && (vk == VK_SPACE || vk == VK_BACK) && !NameBeingTyped()) {
    WalkFiles(vk == VK_SPACE ? VK_DOWN : VK_UP);
    return true;
  }
  if (FileCommandKey(vk, shift, ctrl)) return true;
  if (fullScreen_.on && !ctrl && FullScreenKey(vk)) return true;
  if (!ctrl) return false;
  // "+" is Shift and "=" on a US keyboard: Ctrl with it zooms in as well.
  if (shift && vk == VK_OEM_PLUS) {
    ZoomIn1Click(this);
    return true;
  }
  // The number pad's plus and minus zoom as the menu's keys do.
  if (!shift && (vk == VK_ADD || vk == VK_SUBTRACT)) {
    if (vk == VK_ADD) ZoomIn1Click(this);
    else ZoomOut1Click(this);
    return true;
  }
  // Ctrl with the moving keys scrolls the picture; alone they stay the lists'.
  switch (vk) {
    case VK_UP: ScrollBox1->ScrollCommand(1, SB_LINEUP); return true;
    case VK_DOWN: ScrollBox1->ScrollCommand(1, SB_LINEDOWN); return true;
    case VK_LEFT: ScrollBox1->ScrollCommand(0, SB_LINEUP); return true;
    case VK_RIGHT: ScrollBox1->ScrollCommand(0, SB_LINEDOWN); return true;
    case VK_PRIOR: ScrollBox1->ScrollCommand(shift ? 0 : 1, SB_PAGEUP); return true;
    case VK_NEXT: ScrollBox1->ScrollCommand(shift ? 0 : 1, SB_PAGEDOWN); return true;
    case VK_HOME:
      ScrollBox1->ScrollCommand(0, SB_TOP);
      ScrollBox1->ScrollCommand(1, SB_TOP);
      return true;
    case VK_END:
      ScrollBox1->ScrollCommand(0, SB_BOTTOM);
      ScrollBox1->ScrollCommand(1, SB_BOTTOM);
      return true;
    default:
      return false;
  }
}

void TForm1::EnterFullScreen() {
  if (fullScreen_.on) return;
  InfoSetAside();
  HWND wnd = Handle();
  fullScreen_.placement.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(wnd, &fullScreen_.placement);
  fullScreen_.style = GetWindowLongW(wnd, GWL_STYLE);
  fullScreen_.boxExStyle = GetWindowLongW(ScrollBox1->Handle(), GWL_EXSTYLE);
  fullScreen_.boxBounds = ScrollBox1->BoundsRect();
  fullScreen_.boxColor = ScrollBox1->Color();
  fullScreen_.imageColor = Image1->Color();
  fullScreen_.mode = Image1->ZoomMode();
  fullScreen_.factor = Image1->Factor();
  fullScreen_.focus = GetFocus();
  fullScreen_.on = true;

  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& m = monitor.rcMonitor;
  Panel1->SetVisible(false);
  Panel3->SetVisible(false);
  SetMenu(wnd, nullptr);
  SetWindowLongW(wnd, GWL_STYLE, fullScreen_.style & ~(WS_CAPTION | WS_THICKFRAME));
  SetWindowPos(wnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  SetWindowLongW(ScrollBox1->Handle(), GWL_EXSTYLE, fullScreen_.boxExStyle & ~WS_EX_CLIENTEDGE);
  ScrollBox1->SetColor(ui::clBlack);
  Image1->SetColor(ui::clBlack);
  ScrollBox1->SetBounds(0, 0, ClientWidth(), ClientHeight());
  // Its client area grows by the edge it lost. Wine keeps the old pixels
  // even when all of them wait to be repainted, moves them up and left
  // with the client area and repaints where they were: two rows and
  // columns of the old grey would stay. None of them is wanted.
  SetWindowPos(ScrollBox1->Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOCOPYBITS);
  InfoLayOut();
  ChangeZoom([this] { Image1->SetZoomMode(view::TZoomMode::Fit); });
  ::SetFocus(wnd);
  InvalidateRect(wnd, nullptr, TRUE);
}

void TForm1::LeaveFullScreen() {
  if (!fullScreen_.on) return;
  InfoSetAside();
  fullScreen_.on = false;
  HWND wnd = Handle();
  SetWindowLongW(ScrollBox1->Handle(), GWL_EXSTYLE, fullScreen_.boxExStyle);
  ScrollBox1->SetColor(fullScreen_.boxColor);
  Image1->SetColor(fullScreen_.imageColor);
  const RECT& b = fullScreen_.boxBounds;
  ScrollBox1->SetBounds(b.left, b.top, b.right - b.left, b.bottom - b.top);
  SetWindowPos(ScrollBox1->Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  Panel1->SetVisible(true);
  Panel3->SetVisible(true);
  // Not yet maximised again, or putting the placement back would not maximise it.
  SetWindowLongW(wnd, GWL_STYLE, fullScreen_.style & ~WS_MAXIMIZE);
  SetMenu(wnd, MainMenu1->Handle());
  SetWindowPlacement(wnd, &fullScreen_.placement);
  SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  InfoLayOut();
  const view::TZoomMode mode = fullScreen_.mode;
  const view::TZoomFactor factor = fullScreen_.factor;
  ChangeZoom([this, mode, factor] {
    if (mode == view::TZoomMode::Factor) Image1->SetZoomFactor(factor);
    else Image1->SetZoomMode(mode);
  });
  if (fullScreen_.focus && IsWindow(fullScreen_.focus)) ::SetFocus(fullScreen_.focus);
  InvalidateRect(wnd, nullptr, TRUE);
}
