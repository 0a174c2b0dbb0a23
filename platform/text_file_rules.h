#pragma once
// The text file as every machine holds it, and the rules of its reading,
// the same on every machine: the 128-byte buffer read strictly forward,
// refilled once used up; the end of the file at the end of its bytes or at a
// 26; a failed read taken as an error left pending, while which nothing more
// is read. A machine keeps only where the bytes come from (the file's
// ByteSource) and where its pending error is held.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/dos_errors.h"

namespace platform {

inline constexpr uint8_t kEndOfFileMark = 26;
inline constexpr std::size_t kFileBufferSize = 128;

// Where a file's bytes come from. A read fills at most the span and returns
// how many bytes it gave (0 at the end), or an error as a DOS error number.
class ByteSource {
 public:
  struct Result {
    std::size_t count = 0;
    int dosError = 0;
  };
  virtual ~ByteSource() = default;
  virtual Result Read(std::span<uint8_t> into) = 0;
};

struct TextFile {
  std::unique_ptr<ByteSource> source;
  std::array<uint8_t, kFileBufferSize> buffer{};
  std::size_t position = 0;
  std::size_t end = 0;
};

// What the rules act on beside the file: the machine's pending I/O error, and
// the count of the buffer's refills where the machine keeps one.
struct FileReading {
  int& pendingIoError;
  uint64_t* refills = nullptr;
};

// Fills the used-up buffer from the file; a failed read leaves the buffer
// empty and its error pending.
inline void RefillBuffer(TextFile& file, FileReading reading) {
  file.position = 0;
  file.end = 0;
  if (!file.source) {
    reading.pendingIoError = kDosInvalidHandle;
    return;
  }
  if (reading.refills) ++*reading.refills;
  const ByteSource::Result result = file.source->Read(file.buffer);
  if (result.dosError != 0) {
    reading.pendingIoError = result.dosError;
    return;
  }
  file.end = result.count;
}

// The start of a file just opened, or of one that could not be: nothing read.
inline void StartReading(TextFile& file) {
  file.position = 0;
  file.end = 0;
}

inline int TakePendingIoError(int& pendingIoError) {
  const int error = pendingIoError;
  pendingIoError = 0;
  return error;
}

inline uint8_t NextCharacter(TextFile& file, FileReading reading) {
  if (reading.pendingIoError != 0) return kEndOfFileMark;
  if (file.position >= file.end) RefillBuffer(file, reading);
  return file.position < file.end ? file.buffer[file.position++] : kEndOfFileMark;
}

inline bool EndOfFileReached(TextFile& file, FileReading reading) {
  if (reading.pendingIoError != 0) return false;
  if (file.position >= file.end) RefillBuffer(file, reading);
  if (reading.pendingIoError != 0) return true;  // the failed refill left nothing to read
  return file.position >= file.end || file.buffer[file.position] == kEndOfFileMark;
}

}  // namespace platform
