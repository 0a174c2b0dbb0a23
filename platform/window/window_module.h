#pragma once
// The window display is a module of its own (wello-window.so) with SDL and
// the window system's libraries behind it, loaded only when the window is
// chosen: a run in the terminal or without a display loads none of them.
// A program run from its build tree loads the module built beside it; any
// other (an installed one, or a copy of it) loads it from the library folder
// of the prefix it is installed in, never from beside the program. The
// module's code runs as the user, so a module that another user could have
// put there is refused.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/host/host.h"
#include "platform/host/settings.h"

namespace platform {

// The function that the module exports: it makes the window display, which
// the caller owns.
inline constexpr char kMakeWindowDisplaySymbol[] = "WelloMakeWindowDisplay";
using MakeWindowDisplayFunction = Host* (*)(const Settings& settings);

// Why the module at path (absolute, without symbolic links) may not be
// loaded for user, or empty when it may: it must be a regular file, and it
// and every folder above it must be owned by root or the user and writable
// by their owner alone, except a folder with the sticky bit (as /tmp),
// where others may add names but not replace those of root or the user.
std::string ModuleRefusal(const std::filesystem::path& module, uid_t user);

}  // namespace platform
