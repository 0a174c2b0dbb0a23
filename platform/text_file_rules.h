#pragma once
// The text file's rules, the same on every machine: the 128-byte buffer read
// strictly forward, refilled once used up; the end of the file at the end of
// its bytes or at a 26; a failed read taken as an error left pending, while
// which nothing more is read. A machine keeps only where the bytes come from
// (the file's ByteSource) and where its pending error is held.

#include <cstdint>

#include "platform/dos_errors.h"
#include "platform/text_file.h"

namespace platform {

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
