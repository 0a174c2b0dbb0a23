// The DOS program's run-time: its handlers installed, and the end through
// DOS with the exit status (the vector of INT 1Bh put back first: DOS
// restores only its own ones).

#include "platform/program.h"

#include <string_view>

#include "platform/command_line.h"
#include "platform/display_adapter.h"
#include "platform/dos/dos_program.h"
#include "platform/dos/real_mode.h"

extern "C" {
void DosBreakHandler();
void DosCriticalErrorHandler();
// The command tail in the program segment prefix: its length, then its
// characters (see dos.ld).
extern const uint8_t dos_command_tail[128];
}

namespace platform {
namespace {

constexpr uint8_t kBiosBreakVector = 0x1B;
constexpr uint8_t kDosBreakVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint16_t kWriteHandle = 0x4000;
constexpr uint16_t kExit = 0x4C00;
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kStandardError = 2;
// The status of a run on a card that is not an ET4000 (without mode 2Dh, or
// with another card's): a status of its own, so that a batch file can tell
// a missing super-VGA card from every other end.
constexpr int kNoGraphicsModeStatus = 202;

dos::FarPointer biosBreakVector;

dos::FarPointer OwnHandler(void (*handler)()) { return {dos::NearAddress(reinterpret_cast<const void*>(handler)), dos::CodeSegment()}; }

void WriteToHandle(uint16_t handle, std::string_view text) {
  dos::Dos(kWriteHandle, handle, static_cast<uint16_t>(text.size()), dos::NearAddress(text.data()));
}

}  // namespace

void dos::InstallHandlers() {
  biosBreakVector = InterruptVector(kBiosBreakVector);
  SetInterruptVector(kBiosBreakVector, OwnHandler(DosBreakHandler));
  SetInterruptVector(kDosBreakVector, OwnHandler(DosBreakHandler));
  SetInterruptVector(kCriticalErrorVector, OwnHandler(DosCriticalErrorHandler));
}

void EndProgram(int status) {
  dos::SetInterruptVector(kBiosBreakVector, biosBreakVector);
  dos::Dos(static_cast<uint16_t>(kExit | (status & 0xFF)));
  __builtin_unreachable();
}

void RuntimeError(int errorNumber) {
  // The address names no real code, as on every display: a fixed one is
  // shown.
  char line[] = "Runtime error 000 at 0000:0000.\r\n";
  line[14] = static_cast<char>('0' + errorNumber / 100 % 10);
  line[15] = static_cast<char>('0' + errorNumber / 10 % 10);
  line[16] = static_cast<char>('0' + errorNumber % 10);
  WriteToHandle(kStandardOutput, std::string_view(line, sizeof line - 1));
  EndProgram(errorNumber);
}

void dos::EndWithoutGraphicsMode() {
  BiosSetVideoMode(kColourTextMode);
  WriteToHandle(kStandardError,
                "WELLO needs mode 2Dh (640 x 350, 256 colours) of an ET4000-class super-VGA card; "
                "this card is not one.\r\n");
  EndProgram(kNoGraphicsModeStatus);
}

std::string_view FirstArgument() {
  return FirstWord(std::string_view(reinterpret_cast<const char*>(dos_command_tail + 1), dos_command_tail[0]));
}

}  // namespace platform
