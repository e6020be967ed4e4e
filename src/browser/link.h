// The links between the browser's lists (a drive box's DirList, a folder
// list's FileList) are one way: the list that links asks to hear when its
// target goes, and stops asking when it links elsewhere.
#pragma once

#include "ui/component.h"

namespace browser {

template <class T>
void Relink(ui::TComponent* self, T*& slot, T* target) {
  if (slot) slot->RemoveFreeNotification(self);
  slot = target;
  if (slot) slot->FreeNotification(self);
}

}  // namespace browser
