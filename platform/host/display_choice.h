#pragma once
// The table of displays and the choice among them. Every display offers the
// same two things: whether it can run here, and how to make it. WELLO_DISPLAY
// names one; unset or empty, the first row that can run here is taken. The
// messages about the choice are built from the rows.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/emulated/host.h"
#include "platform/host/settings.h"

namespace platform {

struct DisplayRow {
  std::string_view name;  // its WELLO_DISPLAY value
  bool (*usable)();       // it can run in this process's environment
  std::unique_ptr<Host> (*make)(const Settings& settings);
  // Why it cannot run, when asked for by name: "WELLO_DISPLAY=NAME, but WHY".
  std::string_view whyNot;
  // What is missing for it, when no row can run: "no display to show the
  // pages in: MISSING and MISSING".
  std::string_view missing;
};

struct DisplayChoice {
  const DisplayRow* row = nullptr;  // null when the display cannot run here
  bool badSetting = false;          // WELLO_DISPLAY names no row (see settings.h)
  std::string problem;              // without a row: what is missing, or what is wrong with the setting
};

// The choice for WELLO_DISPLAY's value (empty when unset).
DisplayChoice ChooseDisplay(std::span<const DisplayRow> table, std::string_view setting);

}  // namespace platform
