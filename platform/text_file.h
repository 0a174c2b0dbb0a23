#pragma once
// Buffered text-file input: a file read strictly forward through a 128-byte
// buffer, with an end-of-file test and a pending I/O error number.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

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
