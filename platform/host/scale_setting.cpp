/*
 * Maps the setting's text to a filter by exact, case-sensitive match; error is written only when
 * no filter is returned.
 */
#include "platform/host/scale_setting.h"

namespace platform {

std::optional<ScaleFilter> ParseScaleSetting(std::string_view text, std::string& error) {
  if (text.empty() || text == "sharp") return ScaleFilter::kSharp;
  if (text == "nearest") return ScaleFilter::kNearest;
  error = "WELLO_SCALE is \"";
  error += text;
  error += "\"; it can be \"sharp\" or \"nearest\", or left unset for sharp";
  return std::nullopt;
}

}  // namespace platform
