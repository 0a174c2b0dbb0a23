#include "platform/window/window_systems.h"

#include <cstdlib>

namespace platform {
namespace {

struct WindowSystem {
  const char* variable;
  const char* videoDriver;
};

constexpr WindowSystem kWindowSystems[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};

}  // namespace

NamedWindowSystems WindowSystemsOfEnvironment() {
  NamedWindowSystems named;
  for (const WindowSystem& system : kWindowSystems) {
    const char* value = std::getenv(system.variable);
    if (!value || !*value) continue;
    if (!named.videoDrivers.empty()) {
      named.videoDrivers += ',';
      named.description += ", ";
    }
    named.videoDrivers += system.videoDriver;
    named.description += std::string(system.variable) + '=' + value;
    named.systems.push_back({system.videoDriver, value});
  }
  return named;
}

}  // namespace platform
