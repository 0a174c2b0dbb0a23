#include "platform/text_file.h"

#include "platform/dos_errors.h"
#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"
#include "platform/text_file_rules.h"

namespace platform {
namespace {

// The machine's pending error; its refills counted while it keeps time.
FileReading ReadingOn(Machine& machine) {
  return {machine.pendingIoError, machine.pace.keepsTime ? &machine.services.bufferRefills : nullptr};
}

}  // namespace

void OpenForReading(TextFile& file, std::string_view name) {
  Machine& machine = TheMachine();
  StartReading(file);
  int dosError = 0;
  if (machine.openFile) file.source = machine.openFile(std::string(name), dosError);
  if (!file.source) machine.pendingIoError = dosError != 0 ? dosError : kDosFileNotFound;
}

int TakeIoResult() { return TakePendingIoError(TheMachine().pendingIoError); }

uint8_t ReadCharacter(TextFile& file) {
  Machine& machine = TheMachine();
  const uint8_t character = NextCharacter(file, ReadingOn(machine));
  machine.host->FileCharacterRead(machine, ++machine.fileCharactersRead, character);
  return character;
}

// The answer is kept for the title's [end]; a test while an error is pending
// gives none.
bool AtEndOfFile(TextFile& file) {
  Machine& machine = TheMachine();
  const bool errorPending = machine.pendingIoError != 0;
  const bool atEnd = EndOfFileReached(file, ReadingOn(machine));
  if (!errorPending) machine.fileEndFound = atEnd;
  return atEnd;
}

}  // namespace platform
