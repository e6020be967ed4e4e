// Filling a list box with thousands of names at the speed of the list
// itself. Under Wine every message that passes a window subclass costs two
// calls into the Wine server, about 90 us each message: seconds for a
// folder of 20,000 names. For the scope of a fill the list's own messages
// go straight to its class's window procedure (the class library handles
// none of them), and its owner's WM_DELETEITEM, one per entry removed, is
// answered at once: the lists that fill this way keep no item data.
#pragma once

#include <windows.h>

namespace browser {

class ListFill {
 public:
  explicit ListFill(HWND list);
  ListFill(const ListFill&) = delete;
  ListFill& operator=(const ListFill&) = delete;
  ~ListFill();
  // A message to the list, past every subclass.
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) const { return CallWindowProcW(listProc_, list_, msg, wp, lp); }

 private:
  static LRESULT CALLBACK OwnerProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND list_;
  WNDPROC listProc_;
  HWND owner_ = nullptr;
  // One fill at a time: the GUI thread fills one list and sends nothing
  // else meanwhile; a fill inside another just takes the slow road.
  static inline WNDPROC ownerProc_ = nullptr;
};

}  // namespace browser
