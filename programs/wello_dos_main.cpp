// WELLO.COM's main function, called by its start (platform/dos/startup.asm):
// the run-time's handlers installed, the screen taken as it is found, the
// viewer run, and the end through DOS.

#include "platform/dos/dos_program.h"
#include "platform/program.h"
#include "viewer/wello.h"

extern "C" [[noreturn]] void DosMain();

void DosMain() {
  platform::dos::InstallHandlers();
  platform::dos::StartScreen();
  WelloProgram();
  platform::EndProgram(0);
}
