#pragma once
// The window display is a module of its own (wello-window.so) with SDL and
// the window system's libraries behind it, loaded only when the window is
// chosen: a run in the terminal or without a display loads none of them.
// The module is looked for next to the program (a build), then in the
// library folder of the prefix the program is installed in.

#include "platform/host/host.h"
#include "platform/host/settings.h"

namespace platform {

// The function that the module exports: it makes the window display, which
// the caller owns.
inline constexpr char kMakeWindowDisplaySymbol[] = "WelloMakeWindowDisplay";
using MakeWindowDisplayFunction = Host* (*)(const Settings& settings);

}  // namespace platform
