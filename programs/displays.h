#pragma once
// The table of displays this build of wello can show its pages in, in the
// order of the automatic choice. The build links one table: the native
// programs' (the window, the terminal) or the web page's.

#include <span>

#include "platform/host/display_choice.h"

std::span<const platform::DisplayRow> Displays();
