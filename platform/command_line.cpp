#include "platform/command_line.h"

#include "platform/machine.h"

namespace platform {
namespace {

bool IsSeparator(char character) { return static_cast<unsigned char>(character) <= 32; }

}  // namespace

std::string FirstWord(std::string_view commandTail) {
  std::size_t start = 0;
  while (start < commandTail.size() && IsSeparator(commandTail[start])) ++start;
  std::size_t end = start;
  while (end < commandTail.size() && !IsSeparator(commandTail[end])) ++end;
  return std::string(commandTail.substr(start, std::min(end - start, kMaxFileNameLength)));
}

std::string FirstArgument() { return FirstWord(TheMachine().commandTail); }

std::string CommandTailFromArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace platform
