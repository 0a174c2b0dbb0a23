#include "platform/host/quoted_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/command_line.h"
#include "platform/cp437.h"

namespace platform {
namespace {

// prefix and the byte's two hex digits: \x1b, \u009b.
void AppendHex(std::string& out, std::string_view prefix, unsigned byte) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  out.append(prefix);
  out += kHexDigits[(byte >> 4) & 15];
  out += kHexDigits[byte & 15];
}

// A character a terminal may act on: C0, DEL and the C1 controls.
bool IsControl(char32_t character) { return character < 0x20 || (character >= 0x7F && character < 0xA0); }

// The text in quotes, escaped; cut after shownCharacters with its length.
std::string Quoted(std::string_view text, std::size_t shownCharacters) {
  std::string shown = "\"";
  const auto hex = [&shown](std::string_view prefix, unsigned value) { AppendHex(shown, prefix, value); };
  std::string_view rest = text;
  for (std::size_t characters = 0; !rest.empty() && characters < shownCharacters; ++characters) {
    const Utf8Character decoded = DecodeUtf8(rest);
    const char32_t character = decoded.character;
    if (IsInvalidUtf8(decoded, rest)) {
      hex("\\x", static_cast<uint8_t>(rest[0]));
      rest.remove_prefix(1);
      continue;
    }
    if (character == '\\' || character == '"') {
      shown += '\\';
      shown += static_cast<char>(character);
    } else if (character == '\n') {
      shown += "\\n";
    } else if (character == '\t') {
      shown += "\\t";
    } else if (character == '\r') {
      shown += "\\r";
    } else if (character == 0x1B) {
      shown += "\\e";
    } else if (character < 0x20 || character == 0x7F) {
      hex("\\x", character);
    } else if (character >= 0x80 && character < 0xA0) {
      // The C1 controls, which a terminal may act on as ESC and a letter.
      hex("\\u00", character);
    } else {
      shown.append(rest.substr(0, decoded.length));
    }
    rest.remove_prefix(decoded.length);
  }
  if (rest.empty()) return shown + "\"";
  return shown + "...\" (" + std::to_string(text.size()) + " bytes)";
}

// The name without a character that the cut to the longest name broke off.
std::string_view WholeCharacters(std::string_view name) {
  if (name.size() < kMaxFileNameLength) return name;
  std::string_view rest = name;
  while (!rest.empty()) {
    const Utf8Character decoded = DecodeUtf8(rest);
    if (decoded.length == 0) return name.substr(0, name.size() - rest.size());
    rest.remove_prefix(IsInvalidUtf8(decoded, rest) ? 1 : decoded.length);
  }
  return name;
}

}  // namespace

std::string QuotedValue(std::string_view value) { return Quoted(value, 60); }

std::string QuotedName(std::string_view name) {
  return Quoted(WholeCharacters(name), std::numeric_limits<std::size_t>::max());
}

std::string ShellWord(std::string_view word) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
  };
  if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return std::string(word);
  bool controls = false;
  for (std::string_view rest = word; !rest.empty();) {
    const Utf8Character decoded = DecodeUtf8(rest);
    const bool invalid = IsInvalidUtf8(decoded, rest);
    controls = controls || invalid || IsControl(decoded.character);
    rest.remove_prefix(invalid ? 1 : decoded.length);
  }
  if (!controls) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  std::string quoted = "$'";
  for (std::string_view rest = word; !rest.empty();) {
    const Utf8Character decoded = DecodeUtf8(rest);
    const bool invalid = IsInvalidUtf8(decoded, rest);
    const std::size_t length = invalid ? 1 : decoded.length;
    if (invalid || IsControl(decoded.character)) {
      for (const char byte : rest.substr(0, length)) AppendHex(quoted, "\\x", static_cast<uint8_t>(byte));
    } else if (decoded.character == '\'' || decoded.character == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(decoded.character);
    } else {
      quoted.append(rest.substr(0, length));
    }
    rest.remove_prefix(length);
  }
  return quoted + "'";
}

}  // namespace platform
