#include "platform/command_line.h"

#include <algorithm>

namespace platform {
namespace {

bool IsSeparator(char character) { return static_cast<unsigned char>(character) <= 32; }

}  // namespace

std::string_view FirstWord(std::string_view commandTail) {
  std::size_t start = 0;
  while (start < commandTail.size() && IsSeparator(commandTail[start])) ++start;
  std::size_t end = start;
  while (end < commandTail.size() && !IsSeparator(commandTail[end])) ++end;
  return commandTail.substr(start, std::min(end - start, kMaxFileNameLength));
}

}  // namespace platform
