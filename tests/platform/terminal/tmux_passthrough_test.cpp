// Pictures passed through tmux to the terminal outside it.

#include <gtest/gtest.h>

#include "platform/terminal/tmux_passthrough.h"

namespace platform {
namespace {

TEST(WrapForTmux, DoublesEveryEscInsideOneDeviceControlString) {
  EXPECT_EQ(WrapForTmux("\x1bPq#1\x1b\\"), "\x1bPtmux;\x1b\x1bPq#1\x1b\x1b\\\x1b\\");
}

}  // namespace
}  // namespace platform
