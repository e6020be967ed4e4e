// What the process settles before anything else runs: where system
// libraries come from, and that the system's own error boxes stay away.
#pragma once

#include <windows.h>

#include <delayimp.h>

namespace ui {

// Call first. Then no drive without a disk (a card reader, an optical
// drive) brings up the system's "no disk" box: the program's own message
// is the only one. And library searches start no longer in the program's
// own folder, where a DLL planted beside it (in a Downloads folder) would
// run with the user's rights.
void SetUpProcess();
// The same for a thread of ours: the system keeps a mode per thread too.
void NoSystemErrorBoxesOnThisThread();

// The second half: restricts every later DLL search to System32 where the
// system can (Windows 8, and 7 with its update), has the delay-load helper
// load our late libraries by their full System32 path everywhere, and
// turns a library or function it cannot find into an EOSError at the call
// instead of a crash.
void LoadSystemLibrariesFromTheSystemFolder();

// The delay-load helper's hooks, for the tests.
FARPROC WINAPI DelayLoadNotify(unsigned notification, PDelayLoadInfo info);
FARPROC WINAPI DelayLoadFailure(unsigned notification, PDelayLoadInfo info);

}  // namespace ui
