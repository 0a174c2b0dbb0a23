#include "platform/host/settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/machine.h"
#include "platform/program.h"

namespace platform {

std::string_view SettingValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void HoldBadSetting(Machine& machine, std::string message) {
  if (machine.badSetting.empty()) machine.badSetting = std::move(message);
}

void EndOnBadSetting(Machine& machine) {
  if (machine.badSetting.empty()) return;
  std::fprintf(stderr, "wello: %s\n", machine.badSetting.c_str());
  EndProgram(kBadSettingStatus);
}

}  // namespace platform
