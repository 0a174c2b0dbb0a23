// The file on the real machine: opened and read through DOS, 128 bytes a
// read, by the same rules as on every machine. A disk error is reported by
// DOS's critical-error handler (startup.asm), which fails the call; its code
// becomes the error 150 + code.
// A character device is read only as far as it has input ready, so that the
// keys still reach the viewer while it has none; the console's input is the
// keyboard, whose keys are the viewer's, so the console gives the file none.

#include "platform/text_file.h"

#include <algorithm>
#include <array>

#include "platform/command_line.h"
#include "platform/dos/dos_program.h"
#include "platform/dos/real_mode.h"
#include "platform/dos_errors.h"
#include "platform/keyboard.h"
#include "platform/text_file_rules.h"

namespace platform {
namespace {

constexpr uint16_t kOpenForReading = 0x3D00;
constexpr uint16_t kReadHandle = 0x3F00;
constexpr uint16_t kGetDeviceInformation = 0x4400;
constexpr uint16_t kSetDeviceInformation = 0x4401;
constexpr uint16_t kGetInputStatus = 0x4406;
constexpr uint16_t kCharacterDevice = 0x80;
constexpr uint16_t kConsoleInput = 0x01;
constexpr uint16_t kBinaryMode = 0x20;  // no line editing, no Ctrl-C or Ctrl-Z of DOS's own
constexpr uint8_t kInputReady = 0xFF;

int pendingIoError = 0;

// A DOS error, or the disk error that its critical-error handler met.
int CallError(uint16_t dosError) {
  if (dos::dos_critical_error_seen) {
    dos::dos_critical_error_seen = 0;
    return kDosCriticalErrorBase + dos::dos_critical_error;
  }
  return dosError;
}

ByteSource::Result ReadHandle(uint16_t handle, std::span<uint8_t> into) {
  const dos::InterruptResult result =
      dos::Dos(kReadHandle, handle, static_cast<uint16_t>(into.size()), dos::NearAddress(into.data()));
  if (result.carry) return {0, CallError(result.ax)};
  return {result.ax, 0};
}

class DiskFile final : public ByteSource {
 public:
  explicit DiskFile(uint16_t handle) : handle_(handle) {}
  Result Read(std::span<uint8_t> into) override { return ReadHandle(handle_, into); }

 private:
  uint16_t handle_;
};

class CharacterDevice final : public ByteSource {
 public:
  CharacterDevice(uint16_t handle, uint16_t information)
      : handle_(handle), console_((information & kConsoleInput) != 0) {
    if (!console_) dos::Dos(kSetDeviceInformation, handle_, 0, (information & 0xFF) | kBinaryMode);
  }

  // The bytes the device has ready. With none the read gives none, which
  // the viewer takes as the end of the file: at once when a key is already
  // waiting (the page is about to end on it anyway, and a later read waits
  // again), else once a key or Ctrl-Break comes, and from then on for good,
  // so that the key ends the viewing there.
  Result Read(std::span<uint8_t> into) override {
    if (InputReady()) return ReadReady(into);
    if (endedByKey_ || KeyOrBreakWaiting()) return {0, 0};
    while (!InputReady()) {
      if (KeyOrBreakWaiting()) {
        endedByKey_ = true;
        return {0, 0};
      }
    }
    return ReadReady(into);
  }

 private:
  static bool KeyOrBreakWaiting() { return KeyWaiting() || dos::dos_break_pressed; }

  bool InputReady() const {
    if (console_) return false;
    const dos::InterruptResult status = dos::Dos(kGetInputStatus, handle_);
    return !status.carry && static_cast<uint8_t>(status.ax) == kInputReady;
  }

  // One byte a DOS call, each while the device says it has one, so that no
  // call waits. An error after some bytes is left for the next read to meet.
  Result ReadReady(std::span<uint8_t> into) {
    std::size_t count = 0;
    while (count < into.size() && (count == 0 || InputReady())) {
      const Result result = ReadHandle(handle_, into.subspan(count, 1));
      if (result.dosError != 0) return count == 0 ? result : Result{count, 0};
      if (result.count == 0) break;
      ++count;
    }
    return {count, 0};
  }

  uint16_t handle_;
  bool console_;
  bool endedByKey_ = false;
};

}  // namespace

int dos::PendingIoError() { return pendingIoError; }

void OpenForReading(TextFile& file, std::string_view name) {
  StartReading(file);
  // DOS takes the name ended by a zero byte.
  std::array<char, kMaxFileNameLength + 1> path{};
  std::copy_n(name.begin(), std::min(name.size(), kMaxFileNameLength), path.begin());
  const dos::InterruptResult result = dos::Dos(kOpenForReading, 0, 0, dos::NearAddress(path.data()));
  if (result.carry) {
    pendingIoError = CallError(result.ax);
    return;
  }
  const uint16_t handle = result.ax;
  const dos::InterruptResult information = dos::Dos(kGetDeviceInformation, handle);
  if (!information.carry && (information.dx & kCharacterDevice) != 0) {
    file.source.reset(new CharacterDevice(handle, information.dx));
  } else {
    file.source.reset(new DiskFile(handle));
  }
}

int TakeIoResult() { return TakePendingIoError(pendingIoError); }

uint8_t ReadCharacter(TextFile& file) { return NextCharacter(file, {pendingIoError}); }

bool AtEndOfFile(TextFile& file) { return EndOfFileReached(file, {pendingIoError}); }

}  // namespace platform
