#pragma once
// WELLO_SCALE: how the window scales the picture. Unset or empty, or
// "sharp": every picture pixel a block of pure colour, blended only where
// two meet, so that every line is equally thick. "nearest": each window
// pixel shows the picture pixel under its centre, so that lines differ by a
// window pixel.

#include <optional>
#include <string>
#include <string_view>

#include "platform/picture/sharp_scale.h"

namespace platform {

// The filter for WELLO_SCALE's value (empty when it is not set). An unknown
// value gives nothing, and error says why.
std::optional<ScaleFilter> ParseScaleSetting(std::string_view value, std::string& error);

}  // namespace platform
