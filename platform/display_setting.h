#pragma once
// WELLO_DISPLAY: which display shows the pages when the automatic choice is
// not wanted. A setting of the platform; the viewer's command line is not
// touched by it.

#include <optional>
#include <string>

namespace platform {

enum class DisplaySetting { kAutomatic, kWindow, kTerminal };

// The status for a WELLO_DISPLAY value that names no display.
inline constexpr int kBadDisplaySettingStatus = 201;

// The setting for WELLO_DISPLAY's value (null when it is not set; empty
// counts as not set). An unknown value gives nothing, and error says why.
std::optional<DisplaySetting> ParseDisplaySetting(const char* value, std::string& error);

}  // namespace platform
