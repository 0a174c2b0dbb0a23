#pragma once
// The pace of the old machine. Every service that the viewer reaches is
// counted as it is called; a pace says what each one cost on a machine, so
// the counts give the time that the work done so far took there (the
// virtual time). The displays hold their wall time to it; the headless
// renderer times its animation and its timed keys by it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How often each service has been called since the machine started, while
// its pace keeps time.
struct ServiceCalls {
  uint64_t pixelReads = 0;        // video BIOS: read a pixel
  uint64_t pixelsErased = 0;      // video BIOS: write a pixel in colour 0
  uint64_t pixelsLit = 0;         // video BIOS: write a pixel in any other colour
  uint64_t biosCharacters = 0;    // characters written through the video BIOS
  uint64_t graphicsModeSets = 0;  // mode 2Dh selected, the picture cleared
  uint64_t textModeSets = 0;      // any other mode selected
  uint64_t bufferRefills = 0;     // the file's 128-byte buffer read from DOS
  uint64_t keyTests = 0;          // keyboard BIOS: is a key waiting?
};

// What one call of each service costs, in nanoseconds of the old machine.
struct ServiceCosts {
  int64_t pixelRead = 0;
  int64_t pixelErased = 0;
  int64_t pixelLit = 0;
  int64_t biosCharacter = 0;
  int64_t graphicsModeSet = 0;
  int64_t textModeSet = 0;
  int64_t bufferRefill = 0;
  int64_t keyTest = 0;
  friend bool operator==(const ServiceCosts&, const ServiceCosts&) = default;
};

// The machine the program was written for; the default pace. Its figures
// and where they come from are given with the table.
extern const ServiceCosts kPeriodCosts;

struct Pace {
  ServiceCosts costs;
  double factor = 1;  // how many times faster than the costs say
  // The services are counted only while the machine keeps time, so that
  // counting costs the instant pace nothing.
  bool keepsTime = true;
  friend bool operator==(const Pace&, const Pace&) = default;
};

inline const Pace kPeriodPace{kPeriodCosts, 1};
// No time at all: every page is drawn as fast as this machine can, and no
// service is counted.
inline const Pace kInstantPace{ServiceCosts{}, 1, false};

inline bool IsInstant(const Pace& pace) { return !pace.keepsTime; }

// The time that the calls took at this pace.
std::chrono::nanoseconds VirtualTime(const ServiceCalls& calls, const Pace& pace);

// The factors a pace can have, such as 4 (four times the period pace) or
// 0.5 (half of it).
inline constexpr double kSlowestFactor = 0.01;
inline constexpr double kFastestFactor = 10000;

// "period" or empty, "instant", or a factor; nothing for anything else.
std::optional<Pace> ParsePace(std::string_view text);

// The good values, for a message about a bad one.
std::string PaceChoices();

// The user's keys for the pace while the pages are shown, as an emulator's
// speed is changed: half as fast, twice as fast (both kept within the
// factors above), and between the period pace and instant. Slowing the
// instant pace gives the fastest factor; speeding it up leaves it instant.
enum class PaceStep { kSlower, kFaster, kPeriodOrInstant };
Pace SteppedPace(const Pace& pace, PaceStep step);

// The pace in a few words for a title or a status line: empty for the
// period pace, "instant", or the factor as "4x" or "0.5x".
std::string PaceLabel(const Pace& pace);

}  // namespace platform
