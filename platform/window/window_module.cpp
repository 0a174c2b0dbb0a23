#include "platform/window/window_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/none/missing_display.h"
#include "platform/window/window_display.h"
#include "platform/window/window_systems.h"

namespace platform {
namespace {

constexpr char kModuleName[] = "wello-window.so";

// Next to the program when it runs from its build; else in the installed
// library folder, which the build gives relative to the program's folder.
std::filesystem::path ModulePath(std::string& problem) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    problem = "cannot find the window display: /proc/self/exe: " + error.message();
    return {};
  }
  const std::filesystem::path local = program.parent_path() / kModuleName;
  if (std::filesystem::exists(local, error)) return local;
  return (program.parent_path() / MODULE_DIR_FROM_PROGRAM / kModuleName).lexically_normal();
}

}  // namespace

bool WindowSystemNamed() { return !WindowSystemsOfEnvironment().videoDrivers.empty(); }

std::unique_ptr<Host> MakeWindowDisplay(const Settings& settings) {
  std::string problem;
  const std::filesystem::path module = ModulePath(problem);
  if (module.empty()) return MakeMissingDisplay(problem);
  // Never closed: the display's code runs to the program's very end.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return MakeMissingDisplay(std::string("cannot load the window display: ") + dlerror());
  const auto make = reinterpret_cast<MakeWindowDisplayFunction>(dlsym(handle, kMakeWindowDisplaySymbol));
  if (!make) return MakeMissingDisplay(std::string("cannot load the window display: ") + dlerror());
  return std::unique_ptr<Host>(make(settings));
}

}  // namespace platform
