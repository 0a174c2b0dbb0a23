// The file on the real machine: opened and read through DOS, 128 bytes a
// read, with the same buffer, end-of-file test and pending error as on the
// emulated machine. A disk error is reported by DOS's critical-error handler
// (startup.asm), which fails the call; its code becomes the error 150 + code.

#include "platform/text_file.h"

#include <algorithm>
#include <array>

#include "platform/command_line.h"
#include "platform/dos/dos_program.h"
#include "platform/dos/real_mode.h"
#include "platform/dos_errors.h"

namespace platform {
namespace {

constexpr uint16_t kOpenForReading = 0x3D00;
constexpr uint16_t kReadHandle = 0x3F00;

int pendingIoError = 0;

// A DOS error, or the disk error that its critical-error handler met.
int CallError(uint16_t dosError) {
  if (dos::dos_critical_error_seen) {
    dos::dos_critical_error_seen = 0;
    return kDosCriticalErrorBase + dos::dos_critical_error;
  }
  return dosError;
}

class DosFile final : public ByteSource {
 public:
  explicit DosFile(uint16_t handle) : handle_(handle) {}
  Result Read(std::span<uint8_t> into) override {
    const dos::InterruptResult result =
        dos::Dos(kReadHandle, handle_, static_cast<uint16_t>(into.size()), dos::NearAddress(into.data()));
    if (result.carry) return {0, CallError(result.ax)};
    return {result.ax, 0};
  }

 private:
  uint16_t handle_;
};

// Fills the used-up buffer from the file; a failed read leaves the buffer
// empty and its error pending.
void Refill(TextFile& file) {
  file.position = 0;
  file.end = 0;
  if (!file.source) {
    pendingIoError = kDosInvalidHandle;
    return;
  }
  const ByteSource::Result result = file.source->Read(file.buffer);
  if (result.dosError != 0) {
    pendingIoError = result.dosError;
    return;
  }
  file.end = result.count;
}

}  // namespace

int dos::PendingIoError() { return pendingIoError; }

void OpenForReading(TextFile& file, std::string_view name) {
  file.position = 0;
  file.end = 0;
  // DOS takes the name ended by a zero byte.
  std::array<char, kMaxFileNameLength + 1> path{};
  std::copy_n(name.begin(), std::min(name.size(), kMaxFileNameLength), path.begin());
  const dos::InterruptResult result = dos::Dos(kOpenForReading, 0, 0, dos::NearAddress(path.data()));
  if (result.carry) {
    pendingIoError = CallError(result.ax);
    return;
  }
  file.source.reset(new DosFile(result.ax));
}

int TakeIoResult() {
  const int error = pendingIoError;
  pendingIoError = 0;
  return error;
}

uint8_t ReadCharacter(TextFile& file) {
  if (pendingIoError != 0) return kEndOfFileMark;
  if (file.position >= file.end) Refill(file);
  return file.position < file.end ? file.buffer[file.position++] : kEndOfFileMark;
}

bool AtEndOfFile(TextFile& file) {
  if (pendingIoError != 0) return false;
  if (file.position >= file.end) Refill(file);
  if (pendingIoError != 0) return true;  // the failed refill left nothing to read
  return file.position >= file.end || file.buffer[file.position] == kEndOfFileMark;
}

}  // namespace platform
