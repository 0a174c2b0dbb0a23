#include "platform/window/window_module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/none/missing_display.h"
#include "platform/window/window_display.h"
#include "platform/window/window_systems.h"

namespace platform {
namespace {

constexpr char kModuleName[] = "wello-window.so";

// The build tree's module when the program is the one built there; else
// the installed library folder, which the build gives relative to the
// program's folder.
std::filesystem::path ModulePath(std::string& problem) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    problem = "cannot find the window display: /proc/self/exe: " + error.message();
    return {};
  }
  const std::filesystem::path folder = program.parent_path();
  const std::filesystem::path buildFolder = std::filesystem::weakly_canonical(MODULE_BUILD_DIR, error);
  if (!error && std::filesystem::equivalent(folder, buildFolder, error)) return buildFolder / kModuleName;
  return (folder / MODULE_DIR_FROM_PROGRAM / kModuleName).lexically_normal();
}

}  // namespace

std::string ModuleRefusal(const std::filesystem::path& module, uid_t user) {
  for (std::filesystem::path path = module;; path = path.parent_path()) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return path.string() + ": " + std::strerror(errno);
    const bool isFolder = S_ISDIR(status.st_mode);
    if (path == module && !S_ISREG(status.st_mode)) return path.string() + " is not a regular file";
    if (path != module && !isFolder) return path.string() + " is not a folder";
    if (status.st_uid != 0 && status.st_uid != user) {
      return path.string() + " belongs to user " + std::to_string(status.st_uid) +
             ", neither root nor the user running wello";
    }
    const bool othersMayWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersMayWrite && !(isFolder && (status.st_mode & S_ISVTX))) {
      return path.string() + " may be written by others than its owner";
    }
    if (path == path.root_path()) return {};
  }
}

bool WindowSystemNamed() { return !WindowSystemsOfEnvironment().systems.empty(); }

std::unique_ptr<Host> MakeWindowDisplay(const Settings& settings) {
  std::string problem;
  const std::filesystem::path module = ModulePath(problem);
  if (module.empty()) return MakeMissingDisplay(problem);
  // The path checked is the one loaded: no symbolic link on it can be
  // changed in between by whoever owns the link's folder.
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(module, error);
  if (error) return MakeMissingDisplay("cannot load the window display: " + module.string() + ": " + error.message());
  const std::string refusal = ModuleRefusal(resolved, ::geteuid());
  if (!refusal.empty()) return MakeMissingDisplay("will not load the window display: " + refusal);
  // Never closed: the display's code runs to the program's very end.
  void* handle = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return MakeMissingDisplay(std::string("cannot load the window display: ") + dlerror());
  const auto make = reinterpret_cast<MakeWindowDisplayFunction>(dlsym(handle, kMakeWindowDisplaySymbol));
  if (!make) return MakeMissingDisplay(std::string("cannot load the window display: ") + dlerror());
  return std::unique_ptr<Host>(make(settings));
}

}  // namespace platform
