#pragma once
// The window systems that the environment names (DISPLAY, WAYLAND_DISPLAY):
// SDL's video drivers for them, and the names for a message.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct NamedWindowSystem {
  std::string_view videoDriver;  // SDL's name: "x11", "wayland"
  std::string display;           // the variable's value: ":0", "wayland-0"
};

struct NamedWindowSystems {
  std::string description;                 // "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0"
  std::vector<NamedWindowSystem> systems;  // in SDL's own order of preference
};

NamedWindowSystems WindowSystemsOfEnvironment();

// The systems' video drivers as SDL takes a list of them: "x11,wayland".
std::string VideoDrivers(const std::vector<NamedWindowSystem>& systems);

}  // namespace platform
