/*
 * Tests for and reads keys from the machine's key buffer, which both calls share, along with the
 * scan code that one read leaves for the next.
 */
#include "platform/keyboard.h"

#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/machine_clock.h"
#include "platform/screen.h"

namespace platform {

bool KeyWaiting() {
  Machine& machine = TheMachine();
  if (machine.pace.keepsTime) ++machine.services.keyTests;
  TakeHostTurn(machine);
  return KeyInBuffer(machine);
}

uint8_t ReadKey() {
  Machine& machine = TheMachine();
  machine.host->KeyReadStarting(machine);
  uint8_t code;
  // A key whose code is 0 takes two reads: the first returns 0 and stores the scan code, the
  // second returns that without waiting. Negative means none is held, so -1 must be put back.
  if (machine.pendingScanCode >= 0) {
    code = static_cast<uint8_t>(machine.pendingScanCode);
    machine.pendingScanCode = -1;
  } else {
    TakeHostTurn(machine);
    WaitForKeyFromHost(machine);
    const KeyStroke key = machine.keys.Pop();
    code = key.code;
    if (code == 0) machine.pendingScanCode = key.scan;
  }
  ActOnBreak(machine);
  return code;
}

}  // namespace platform
