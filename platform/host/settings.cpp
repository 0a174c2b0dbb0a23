#include "platform/host/settings.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/emulated/machine.h"
#include "platform/host/quoted_text.h"
#include "platform/host/setting_hints.h"

namespace platform {
namespace {

// Takes a parsed value into its field; false when it did not parse.
template <typename Value>
bool Take(std::optional<Value> parsed, Value& field) {
  if (parsed) field = *parsed;
  return parsed.has_value();
}


// One row for each setting: its name, and how its value goes into the
// record. A bad value gives false and the message in error.
struct SettingRow {
  const char* name;
  bool (*take)(std::string_view value, Settings& settings, std::string& error);
};

constexpr SettingRow kSettings[] = {
    {"WELLO_DISPLAY",
     [](std::string_view value, Settings& settings, std::string&) {
       settings.display = value;
       return true;
     }},
    {"WELLO_PACE",
     [](std::string_view value, Settings& settings, std::string& error) {
       if (Take(ParsePace(value), settings.pace)) return true;
       error = "WELLO_PACE is " + QuotedValue(value) + "; " + PaceChoices() + ", or left unset for the period pace";
       return false;
     }},
    {"WELLO_OVERSCAN",
     [](std::string_view value, Settings& settings, std::string& error) {
       if (value.empty() || value == "0" || value == "1") {
         settings.overscan = value == "1";
         settings.overscanChosen = !value.empty();
         return true;
       }
       error = "WELLO_OVERSCAN is " + QuotedValue(value) +
               "; it can be \"1\" (show the pixels beyond the picture) or \"0\", or left unset";
       return false;
     }},
    {"WELLO_SCALE",
     [](std::string_view value, Settings& settings, std::string& error) {
       if (value.empty() || value == "sharp" || value == "nearest") {
         settings.scale = value == "nearest" ? ScaleFilter::kNearest : ScaleFilter::kSharp;
         return true;
       }
       error = "WELLO_SCALE is " + QuotedValue(value) + "; it can be \"sharp\" or \"nearest\", or left unset for sharp";
       return false;
     }},
    {"WELLO_TEXT",
     [](std::string_view value, Settings& settings, std::string& error) {
       settings.textChosen = !value.empty();
       if (Take(ParseTextMode(value), settings.text)) return true;
       error = "WELLO_TEXT is " + QuotedValue(value) +
               "; it can be \"dos\", \"utf-8\" or \"auto\", or left unset for the file's bytes as they are";
       return false;
     }},
    {"WELLO_INK",
     [](std::string_view value, Settings& settings, std::string& error) {
       if (Take(ParseInk(value), settings.ink)) return true;
       error = "WELLO_INK is " + QuotedValue(value) + "; it can be " + InkChoices() + ", or left unset for green";
       return false;
     }},
};

}  // namespace

Settings ReadSettings() {
  Settings settings;
  for (const SettingRow& row : kSettings) {
    const char* value = std::getenv(row.name);
    std::string error;
    if (!row.take(value ? value : "", settings, error) && settings.badSetting.empty()) {
      settings.badSetting = std::move(error);
    }
  }
  return settings;
}

void ApplySettings(const Settings& settings, Machine& machine) {
  machine.pace = settings.pace;
  machine.overscan = settings.overscan;
  machine.dac = PaletteWithInk(settings.ink);
  machine.openFile = TextOpener(std::move(machine.openFile), settings.text);
  machine.shownLess.watchRightEdge = !settings.overscanChosen;
  if (!settings.textChosen) machine.openFile = WatchedForUtf8Text(std::move(machine.openFile), machine.shownLess);
  machine.badSetting = settings.badSetting;
}

}  // namespace platform
