/*
 * Walks one small table to find the window systems that are named, building the message text and
 * the driver list in the same pass, so that both follow the table's order.
 */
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
    // A variable set to nothing counts as unset: an empty DISPLAY beside WAYLAND_DISPLAY=wayland-0
    // yields wayland alone.
    if (!value || !*value) continue;
    if (!named.description.empty()) named.description += ", ";
    named.description += std::string(system.variable) + '=' + value;
    named.systems.push_back({system.videoDriver, value});
  }
  return named;
}

std::string VideoDrivers(const std::vector<NamedWindowSystem>& systems) {
  std::string drivers;
  for (const NamedWindowSystem& system : systems) {
    if (!drivers.empty()) drivers += ',';
    drivers += system.videoDriver;
  }
  return drivers;
}

}  // namespace platform
