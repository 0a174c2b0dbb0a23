#include "viewer/usage.h"

#include "platform/palette.h"
#include "platform/program.h"
#include "platform/screen.h"

void ShowUsage() {
  using namespace platform;
  WriteLine();
  WriteText("WELLO, der etwas andere Text-Viewer !!      ");
  // The byline's line end is written in its colours too: when the screen
  // scrolls, it brings in a line of blue blanks.
  SetTextColour(kLightGreen);
  SetBackgroundColour(kBlue);
  WriteLine(" (c) WELLO ");
  SetTextColour(kLightGrey);
  SetBackgroundColour(kBlack);
  WriteLine();
  WriteLine();
  WriteLine("    Syntax:");
  WriteLine();
  WriteLine("         WELLO Filename.ext");
  for (int i = 0; i < 4; ++i) WriteLine();
  EndProgram(kUsageStatus);
}
