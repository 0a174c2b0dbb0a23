#pragma once
// The PC character set (code page 437), with the PC's pictures for the
// control codes 1-31 and 127.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The Unicode character that the PC shows for a code; 0 for code 0.
char32_t Cp437ToUnicode(uint8_t code);

// The PC code that shows a Unicode character, where code page 437 has one.
// Control characters below 32 and 127 map to themselves.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace platform
