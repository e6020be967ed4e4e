/*
 * Replaces the owner's window procedure while a ListFill lives and puts the old one back in the
 * destructor.
 */
#include "browser/list_fill.h"

namespace browser {

ListFill::ListFill(HWND list)
    : list_(list), listProc_(reinterpret_cast<WNDPROC>(GetClassLongPtrW(list, GCLP_WNDPROC))) {
  HWND owner = GetParent(list);
  // With no parent, or another fill already running, owner_ stays null, so the destructor restores
  // nothing; Send works all the same.
  if (!owner || ownerProc_) return;
  ownerProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListFill::OwnerProc)));
  if (ownerProc_) owner_ = owner;
}

ListFill::~ListFill() {
  if (!owner_) return;
  SetWindowLongPtrW(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ownerProc_));
  ownerProc_ = nullptr;
}

LRESULT CALLBACK ListFill::OwnerProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DELETEITEM) return TRUE;
  return CallWindowProcW(ownerProc_, wnd, msg, wp, lp);
}

}  // namespace browser
