#pragma once
// The window display is a module of its own (wello-window.so) with SDL and
// the window system's libraries behind it, loaded only when the window is
// chosen: a run in the terminal or without a display loads none of them.
// A program run from its build tree loads the module built beside it; any
// other (an installed one, or a copy of it) loads it from the library folder
// of the prefix it is installed in, never from beside the program. The
// module's code runs as the user, so a module that another user could have
// put there, or could change, is refused. Both the program's place and the
// loading of the file checked go through /proc: without it there is no
// window display (the line says why).

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/emulated/host.h"
#include "platform/host/settings.h"

namespace platform {

// The function that the module exports: it makes the window display, which
// the caller owns.
inline constexpr char kMakeWindowDisplaySymbol[] = "WelloMakeWindowDisplay";
using MakeWindowDisplayFunction = Host* (*)(const Settings& settings);

// Opens the module at path (absolute) for user to load, walking it a part
// at a time and checking each part as opened, so that nothing checked can be
// put in another's place before it is loaded. The module must be a regular
// file; it, every folder on the way and every symbolic link followed must
// belong to root or the user, and no one else may write the module or a
// folder, except a folder above the module's own with the sticky bit (as
// /tmp), where others may add names but not replace those of root or the
// user. Gives a
// descriptor that names the file (O_PATH), to load as /proc/self/fd/N, or
// -1 and the line that says why not in problem.
int OpenModule(const std::filesystem::path& module, uid_t user, std::string& problem);

}  // namespace platform
