#include "platform/host/settings.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/host/setting_hints.h"
#include "platform/machine.h"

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
};

}  // namespace

std::string QuotedValue(std::string_view value) {
  constexpr std::size_t kShownCharacters = 60;
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::string shown = "\"";
  const auto hex = [&](std::string_view prefix, unsigned value) {
    shown.append(prefix);
    shown += kHexDigits[value >> 4];
    shown += kHexDigits[value & 15];
  };
  std::string_view rest = value;
  for (std::size_t characters = 0; !rest.empty() && characters < kShownCharacters; ++characters) {
    const Utf8Character decoded = DecodeUtf8(rest);
    const char32_t character = decoded.character;
    if (IsInvalidUtf8(decoded, rest)) {
      hex("\\x", static_cast<uint8_t>(rest[0]));
      rest.remove_prefix(1);
      continue;
    }
    if (character == '\\' || character == '"') {
      shown += '\\';
      shown += static_cast<char>(character);
    } else if (character == '\n') {
      shown += "\\n";
    } else if (character == '\t') {
      shown += "\\t";
    } else if (character == '\r') {
      shown += "\\r";
    } else if (character == 0x1B) {
      shown += "\\e";
    } else if (character < 0x20 || character == 0x7F) {
      hex("\\x", character);
    } else if (character >= 0x80 && character < 0xA0) {
      // The C1 controls, which a terminal may act on as ESC and a letter.
      hex("\\u00", character);
    } else {
      shown.append(rest.substr(0, decoded.length));
    }
    rest.remove_prefix(decoded.length);
  }
  if (rest.empty()) return shown + "\"";
  return shown + "...\" (" + std::to_string(value.size()) + " bytes)";
}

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
  machine.openFile = TextOpener(std::move(machine.openFile), settings.text);
  machine.shownLess.watchRightEdge = !settings.overscanChosen;
  if (!settings.textChosen) machine.openFile = WatchedForUtf8Text(std::move(machine.openFile), machine.shownLess);
  machine.badSetting = settings.badSetting;
}

}  // namespace platform
