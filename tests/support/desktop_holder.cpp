// Kept running by scripts/test.sh for the whole run. Wine closes a desktop
// a second after the last program on it has ended, and a program that
// starts while it closes may be ended with it, before its first window
// shows. Each end-to-end case is a process of its own, and on a busy machine
// the gap between two cases lasts that second.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Asked for the desktop, the process is one of its users until it ends.
  GetDesktopWindow();
  // It ends with the run's Wine server.
  for (;;) Sleep(INFINITE);
}
