/*
 * Program entry: sets up the process, then runs the application with the command line's path.
 */
#include <windows.h>

#include "app/command_line.h"
#include "app/startup.h"
#include "ui/process_setup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  ui::SetUpProcess();
  return RunTavik(showCommand, StartPathFromCommandLine(GetCommandLineW()));
}
