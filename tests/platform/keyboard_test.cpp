// The keyboard buffer of the in-memory machine: its type-ahead, extended
// keys, and Ctrl-Break at a read.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/memory/scripted_host.h"
#include "platform/program.h"

namespace {

TEST(Keyboard, TypeAheadHoldsFifteenKeysAndReadsThemInOrder) {
  platform::Machine machine;
  platform::ScriptedHost host;
  machine.host = &host;
  for (uint8_t code = 'a'; code < 'a' + 16; ++code) machine.keys.Push({code, 0});
  std::string read;
  platform::RunProgram(machine, [&] {
    while (platform::KeyWaiting()) read += static_cast<char>(platform::ReadKey());
  });
  EXPECT_EQ(read, "abcdefghijklmno");
}

TEST(Keyboard, KeyWithoutACharacterCodeIsReadAsZeroThenItsScanCode) {
  platform::Machine machine;
  platform::ScriptedHost host;
  machine.host = &host;
  machine.keys.Push({0, 0x48});
  platform::RunProgram(machine, [&] {
    EXPECT_EQ(platform::ReadKey(), 0);
    EXPECT_TRUE(platform::KeyWaiting());
    EXPECT_EQ(platform::ReadKey(), 0x48);
    EXPECT_FALSE(platform::KeyWaiting());
  });
}

TEST(Keyboard, KeyTestDoesNotActOnBreakButTheReadDoes) {
  platform::Machine machine;
  platform::ScriptedHost host;
  machine.host = &host;
  machine.keys.Push({'a', 0});
  platform::RaiseBreak(machine);
  bool readReturned = false;
  const int status = platform::RunProgram(machine, [&] {
    EXPECT_TRUE(platform::KeyWaiting());
    EXPECT_TRUE(platform::KeyWaiting());
    platform::ReadKey();
    readReturned = true;
  });
  EXPECT_EQ(status, 255);
  EXPECT_FALSE(readReturned);
  EXPECT_TRUE(machine.keys.Empty()) << "waiting keys are discarded";
  EXPECT_EQ(machine.text[0].character, '^');
  EXPECT_EQ(machine.text[1].character, 'C');
}

}  // namespace
