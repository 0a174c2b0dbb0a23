#pragma once
// platform/memory: the in-memory display, for the headless renderer and the
// tests. Keys come from a written list, and the picture is handed to an
// observer each time the viewer reads a key. Needs no window and no
// terminal. The list stands for a user who presses its next plain key
// when the viewer waits for one, and also when the file has kept the viewer
// waiting for a second (a pipe that nobody writes to).

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/emulated/host.h"
#include "platform/memory/key_script.h"

namespace platform {

class ScriptedHost : public Host {
 public:
  explicit ScriptedHost(KeyScript script = {}) : script_(std::move(script)) {}

  // Called with the machine as it stands whenever the viewer reads a key.
  std::function<void(const Machine&)> onKeyRead;
  // Called at every key test and key read, after the keys due are typed.
  std::function<void(const Machine&)> onPoll;
  // Called once the program has ended.
  std::function<void(const Machine&)> onProgramEnded;
  // Called when a video mode has been set (the picture or the text cleared).
  std::function<void(const Machine&)> onVideoModeSet;

  int bells = 0;
  std::string errorReport;

  static constexpr std::chrono::milliseconds kPatience{1000};

  // Types the next plain key of the list, or Space once none is left.
  void WaitForKey(Machine& machine) override;
  // Types the next plain key, as WaitForKey, once the wait lasts kPatience.
  void FileReadWaiting(Machine& machine, std::chrono::milliseconds waited) override;
  void KeyReadStarting(Machine& machine) override;
  // Types the KEY@Tms keys whose time has come by the old machine's clock.
  void Poll(Machine& machine) override;
  void FileCharacterRead(Machine& machine, uint64_t count, uint8_t character) override;
  void ProgramEnded(Machine& machine) override;
  void VideoModeSet(Machine& machine) override {
    if (onVideoModeSet) onVideoModeSet(machine);
  }
  void Bell(Machine&) override { ++bells; }
  void ErrorReport(std::string_view line) override { errorReport += line; }

 private:
  static void Type(Machine& machine, const ScriptKey& key);
  // Apart from Poll and FileCharacterRead, which come at every character
  // and seldom have a key due.
  [[gnu::noinline]] void TypeClockedKeys(Machine& machine);
  [[gnu::noinline]] void TypeTimedKeys(Machine& machine, uint64_t count);

  KeyScript script_;
  std::size_t nextPlain_ = 0;
  std::size_t nextTimed_ = 0;
  std::size_t nextClocked_ = 0;
};

}  // namespace platform
