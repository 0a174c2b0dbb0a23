#pragma once
// The keyboard as the viewer sees it: a key test that never waits, and a key
// read that waits. A key without a character code (function and cursor keys,
// Alt combinations) is read as two codes: 0, then its scan code.

#include <cstdint>

namespace platform {

// True when a key can be read without waiting. Does not act on Ctrl-Break.
bool KeyWaiting();

// The next key's code, waiting for one if none is there; then acts on a
// pending Ctrl-Break.
uint8_t ReadKey();

}  // namespace platform
