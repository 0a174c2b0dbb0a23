#include "platform/text_file.h"

#include "platform/dos_errors.h"
#include "platform/host/host.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Fills the used-up buffer from the file; a failed read leaves the buffer
// empty and its error pending.
void Refill(TextFile& file) {
  file.position = 0;
  file.end = 0;
  if (!file.source) {
    TheMachine().pendingIoError = kDosInvalidHandle;
    return;
  }
  if (TheMachine().pace.keepsTime) ++TheMachine().services.bufferRefills;
  const ByteSource::Result result = file.source->Read(file.buffer);
  if (result.dosError != 0) {
    TheMachine().pendingIoError = result.dosError;
    return;
  }
  file.end = result.count;
}

}  // namespace

void OpenForReading(TextFile& file, std::string_view name) {
  Machine& machine = TheMachine();
  file.position = 0;
  file.end = 0;
  int dosError = 0;
  file.source = machine.openFile(std::string(name), dosError);
  if (!file.source) machine.pendingIoError = dosError != 0 ? dosError : kDosFileNotFound;
}

int TakeIoResult() {
  Machine& machine = TheMachine();
  const int error = machine.pendingIoError;
  machine.pendingIoError = 0;
  return error;
}

uint8_t ReadCharacter(TextFile& file) {
  Machine& machine = TheMachine();
  uint8_t character = kEndOfFileMark;
  if (machine.pendingIoError == 0) {
    if (file.position >= file.end) Refill(file);
    if (file.position < file.end) character = file.buffer[file.position++];
  }
  machine.host->FileCharacterRead(machine, ++machine.fileCharactersRead, character);
  return character;
}

bool AtEndOfFile(TextFile& file) {
  Machine& machine = TheMachine();
  if (machine.pendingIoError != 0) return false;
  if (file.position >= file.end) Refill(file);
  // A failed refill leaves nothing to read.
  machine.fileEndFound = machine.pendingIoError != 0 || file.position >= file.end ||
                         file.buffer[file.position] == kEndOfFileMark;
  return machine.fileEndFound;
}

}  // namespace platform
