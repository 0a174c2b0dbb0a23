#pragma once
// Buffered text-file input: a file read strictly forward through a 128-byte
// buffer, with an end-of-file test and a pending I/O error number.

#include <cstdint>
#include <string_view>

#include "platform/text_file_rules.h"

namespace platform {

// Opens a file for reading, never for writing. A failure leaves its error
// number pending.
void OpenForReading(TextFile& file, std::string_view name);

// The pending I/O error number, 0 for none; reading it clears it.
int TakeIoResult();

// The next byte, or 26 without advancing at the end, after a failed refill,
// or while an error is pending.
uint8_t ReadCharacter(TextFile& file);

// True when no byte is left or the next one is 26; false while an error is
// pending. Refills the buffer when it is used up.
bool AtEndOfFile(TextFile& file);

}  // namespace platform
