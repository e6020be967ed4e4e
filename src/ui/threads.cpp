/*
 * Hands the body to a new system thread in a heap block, owned by the starter until CreateThread
 * succeeds and by the thread from then on.
 */
#include "ui/threads.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "ui/barrier.h"

namespace ui {

void StartDetached(std::function<void()> body, int priority) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  const auto entry = [](void* param) -> DWORD {
    std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(param));
    Barrier([&] { (*run)(); }, Answer());
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, 0, entry, owned.get(), 0, nullptr);
  if (!thread) return;
  // The thread may have deleted the block by now, so it is let go untouched.
  owned.release();
  if (priority != THREAD_PRIORITY_NORMAL) SetThreadPriority(thread, priority);
  CloseHandle(thread);
}

}  // namespace ui
