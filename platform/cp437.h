#pragma once
// The PC character set (code page 437), with the PC's pictures for the
// control codes 1-31 and 127.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that the PC shows for a code; 0 for code 0.
char32_t Cp437ToUnicode(uint8_t code);

// The PC code that shows a Unicode character, where code page 437 has one.
// Control characters below 32 and 127 map to themselves.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// The UTF-8 form of a character into out, which holds kMostUtf8Bytes; how
// many bytes it takes.
inline constexpr std::size_t kMostUtf8Bytes = 4;
std::size_t EncodeUtf8(char32_t character, char* out) noexcept;
// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t character);

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One character from the front of UTF-8 bytes.
struct Utf8Character {
  char32_t character = kReplacementCharacter;
  std::size_t length = 0;  // bytes taken; 0 when the bytes end inside the character
  friend bool operator==(const Utf8Character&, const Utf8Character&) = default;
};

// Decodes the character at the front of bytes. Bytes that are no UTF-8 give
// U+FFFD, taking the bytes up to the first that cannot belong (at least
// one): a byte that starts no character, a character broken off, an
// overlong form, a surrogate, a value beyond U+10FFFF.
Utf8Character DecodeUtf8(std::string_view bytes);

// Whether decoded, the character at the front of bytes, stands for bytes
// that are no UTF-8, not for a U+FFFD written in them.
bool IsInvalidUtf8(const Utf8Character& decoded, std::string_view bytes);

}  // namespace platform
