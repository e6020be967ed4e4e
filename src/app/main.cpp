#include <windows.h>

#include "app/command_line.h"
#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  return RunTavik(showCommand, StartPathFromCommandLine(GetCommandLineW()));
}
