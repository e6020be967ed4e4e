#include <windows.h>

#include "command_line.h"
#include "startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  return RunTavik(showCommand, StartPathFromCommandLine(GetCommandLineW()));
}
