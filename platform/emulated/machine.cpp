/*
 * Keeps the type-ahead ring, joins arguments into the command tail and records a break in the
 * machine's state.
 */
#include "platform/emulated/machine.h"

#include "platform/command_line.h"
#include "platform/text_file.h"

namespace platform {

constinit thread_local Machine* activeMachine = nullptr;

Machine::Machine() = default;
Machine::~Machine() = default;

bool KeyBuffer::Push(KeyStroke key) {
  if (count_ == kTypeAheadKeys) return false;
  // With head_ 13 and 4 keys held, 17 % 15 gives place 2.
  keys_[(head_ + count_) % kTypeAheadKeys] = key;
  ++count_;
  return true;
}

KeyStroke KeyBuffer::Pop() {
  // Callers must check Empty() first, or count_ falls to -1.
  const KeyStroke key = keys_[head_];
  head_ = (head_ + 1) % kTypeAheadKeys;
  --count_;
  return key;
}

std::string CommandTailFromArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string_view FirstArgument() { return FirstWord(TheMachine().commandTail); }

void RaiseBreak(Machine& machine) {
  machine.breakPressed = true;
  // Ends a wait for a key; a full ring drops it, leaving only the flag.
  machine.keys.Push(KeyStroke{0, 0});
}

}  // namespace platform
