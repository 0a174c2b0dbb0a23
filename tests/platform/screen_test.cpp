// Text attributes of the in-memory machine.

#include <gtest/gtest.h>

#include "platform/memory/scripted_host.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace {

uint8_t AttributeAfter(uint8_t start, void (*set)(uint8_t), uint8_t colour) {
  platform::Machine machine;
  platform::ScriptedHost host;
  machine.host = &host;
  machine.attribute = start;
  platform::RunProgram(machine, [&] { set(colour); });
  return machine.attribute;
}

TEST(TextAttribute, ColoursSetTheirBitsAndLeaveTheOthers) {
  struct Case {
    uint8_t start;
    void (*set)(uint8_t);
    uint8_t colour;
    uint8_t expected;
  };
  const Case cases[] = {
      {0x07, platform::SetTextColour, 10, 0x0A},
      {0x17, platform::SetTextColour, 10, 0x1A},
      {0x07, platform::SetTextColour, 15, 0x0F},
      {0x07, platform::SetTextColour, 16, 0x80},  // above 15: blink, colour mod 16
      {0x07, platform::SetTextColour, 17, 0x81},
      {0x87, platform::SetTextColour, 3, 0x03},
      {0x0A, platform::SetBackgroundColour, 1, 0x1A},
      {0x8A, platform::SetBackgroundColour, 9, 0x9A},  // mod 8, blink kept
      {0x0A, platform::SetBackgroundColour, 9, 0x1A},  // mod 8, no blink from it
      {0x7F, platform::SetBackgroundColour, 0, 0x0F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributeAfter(c.start, c.set, c.colour), c.expected)
        << std::hex << int{c.start} << " colour " << std::dec << int{c.colour};
  }
}

}  // namespace
