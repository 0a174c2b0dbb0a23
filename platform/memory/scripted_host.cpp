#include "platform/memory/scripted_host.h"

#include "platform/emulated/machine.h"
#include "platform/pace.h"
#include "platform/pc_keys.h"

namespace platform {

void ScriptedHost::Type(Machine& machine, const ScriptKey& key) {
  if (key.isBreak) {
    RaiseBreak(machine);
  } else {
    machine.keys.Push(key.stroke);
  }
}

void ScriptedHost::WaitForKey(Machine& machine) {
  if (nextPlain_ < script_.plain.size()) {
    Type(machine, script_.plain[nextPlain_++]);
  } else {
    machine.keys.Push(pc_keys::kSpace);
  }
}

void ScriptedHost::FileReadWaiting(Machine& machine, std::chrono::milliseconds waited) {
  if (waited >= kPatience) WaitForKey(machine);
}

void ScriptedHost::KeyReadStarting(Machine& machine) {
  if (onKeyRead) onKeyRead(machine);
}

void ScriptedHost::Poll(Machine& machine) {
  if (nextClocked_ < script_.clocked.size()) TypeClockedKeys(machine);
  if (onPoll) onPoll(machine);
}

void ScriptedHost::TypeClockedKeys(Machine& machine) {
  // The old machine's own time, not sped up or slowed by the pace's
  // factor: a key comes at the same point of the drawing at any pace.
  Pace unscaled = machine.pace;
  unscaled.factor = 1;
  const std::chrono::nanoseconds now = VirtualTime(machine.services, unscaled);
  while (nextClocked_ < script_.clocked.size() && script_.clocked[nextClocked_].at <= now) {
    Type(machine, script_.clocked[nextClocked_++].key);
  }
}

void ScriptedHost::ProgramEnded(Machine& machine) {
  if (onProgramEnded) onProgramEnded(machine);
}

void ScriptedHost::FileCharacterRead(Machine& machine, uint64_t count, uint8_t /*character*/) {
  if (nextTimed_ < script_.timed.size() && script_.timed[nextTimed_].afterRead <= count) TypeTimedKeys(machine, count);
}

void ScriptedHost::TypeTimedKeys(Machine& machine, uint64_t count) {
  while (nextTimed_ < script_.timed.size() && script_.timed[nextTimed_].afterRead <= count) {
    Type(machine, script_.timed[nextTimed_++].key);
  }
}

}  // namespace platform
