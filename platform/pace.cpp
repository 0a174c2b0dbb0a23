#include "platform/pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The period machine: a 386DX-33 PC of about 1990 with a Tseng ET4000
// super-VGA card on the 16-bit ISA bus, its video BIOS shadowed, no maths
// coprocessor, so that reals are the run-time library's software 6-byte
// type. No measurement in microseconds has been published for these BIOS
// calls on such hardware, nor for a software real sine, so every figure is
// an estimate [E] from instruction and bus-cycle counts, checked against
// what is published:
// - INT n costs 37 clocks in real mode (Intel's 386 tables, as HelpPC
//   gives them); the run-time library's general interrupt call loads and
//   stores a ten-word register block around it, about 150 clocks more.
// - The BIOS pixel calls are "way too slow" for real drawing (TechHelp, INT
//   10h 0Ch) but give no figure; shadowing the BIOS speeds its code up "to
//   1200 percent" (Microsoft KB Q38092), so the shadowed case is the one
//   counted here.
// - One-byte DOS reads took 428 us each on a 10 MHz AT (M. Abrash, Graphics
//   Programming Black Book, ch. 1); a 128-byte read on this machine, from
//   the disk cache, is taken at about half of that.
// - A double-precision sine took 123 us with a 387 and 2,470 us emulated on
//   a 16 MHz 386 (vismor.com, matrix algorithms S9.SS3); a software 6-byte
//   real sine is a short series of about 16 multiplications and additions,
//   each 5-8 us at 33 MHz.
// One 8 x 14 character thus costs about 6.7 ms (135 reads, 135 erasing
// writes, about 25 lit writes, one BIOS character, one key test): a page
// of 1,000 characters about 6.7 s.
const ServiceCosts kPeriodCosts = {
    // [E] 8-15 us: the register block and INT 10h, the BIOS's dispatch on
    // the mode, one bank-select OUT and one byte read through the ISA bus.
    .pixelRead = nanoseconds(microseconds(12)).count(),
    // [E] 8-15 us: as the read, with a byte written.
    .pixelErased = nanoseconds(microseconds(12)).count(),
    // [E] the write (12 us), and the plot's position worked out in reals
    // for every lit pixel: x and y turned into reals (2-3 us each), the sine
    // and its rounding (80-150 us, 115 taken), one real addition (2-4 us).
    .pixelLit = nanoseconds(microseconds(135)).count(),
    // [E] 50-80 us: the BIOS's teletype call in a graphics mode, which
    // draws the 8 x 14 glyph a pixel line at a time.
    .biosCharacter = nanoseconds(microseconds(65)).count(),
    // [E] 60-120 ms: the mode's registers, then 224,000 bytes of picture
    // cleared through the ISA bus at 2-4 MB/s.
    .graphicsModeSet = nanoseconds(milliseconds(90)).count(),
    // [E] 10-30 ms: the text mode's registers, its font loaded into the
    // card and 32 KB of text memory cleared.
    .textModeSet = nanoseconds(milliseconds(20)).count(),
    // [E] 150-250 us: one DOS read of 128 bytes from the disk cache (see
    // the one-byte read above).
    .bufferRefill = nanoseconds(microseconds(200)).count(),
    // [E] 4-8 us: INT 16h AH=01h through the run-time library.
    .keyTest = nanoseconds(microseconds(6)).count(),
};

nanoseconds VirtualTime(const ServiceCalls& calls, const Pace& pace) {
  if (IsInstant(pace)) return nanoseconds(0);
  const ServiceCosts& cost = pace.costs;
  const uint64_t total =
      calls.pixelReads * cost.pixelRead + calls.pixelsErased * cost.pixelErased + calls.pixelsLit * cost.pixelLit +
      calls.biosCharacters * cost.biosCharacter + calls.graphicsModeSets * cost.graphicsModeSet +
      calls.textModeSets * cost.textModeSet + calls.bufferRefills * cost.bufferRefill + calls.keyTests * cost.keyTest;
  if (pace.factor == 1) return nanoseconds(total);
  return nanoseconds(std::llround(static_cast<double>(total) / pace.factor));
}

namespace {

// Takes the digits at the front of text; how many there were.
std::size_t TakeDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && text[count] >= '0' && text[count] <= '9') ++count;
  text.remove_prefix(count);
  return count;
}

// [-] digits [. digits] [(e|E) [+|-] digits], with a digit before or after
// the point.
bool IsPlainDecimal(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  std::size_t digits = TakeDigits(text);
  if (text.starts_with('.')) {
    text.remove_prefix(1);
    digits += TakeDigits(text);
  }
  if (digits == 0) return false;
  if (text.starts_with('e') || text.starts_with('E')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
    if (TakeDigits(text) == 0) return false;
  }
  return text.empty();
}

}  // namespace

std::optional<Pace> ParsePace(std::string_view text) {
  if (text.empty() || text == "period") return kPeriodPace;
  if (text == "instant") return kInstantPace;
  // A plain decimal number, as std::from_chars reads one (which the web
  // build's library lacks for doubles): digits with a point among them or
  // not, an exponent with its sign or not; no blanks, leading plus,
  // hexadecimal or words around or in it.
  if (!IsPlainDecimal(text)) return std::nullopt;
  const std::string number(text);
  char* end = nullptr;
  const double factor = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !(factor >= kSlowestFactor) || !(factor <= kFastestFactor)) {
    return std::nullopt;
  }
  return Pace{kPeriodCosts, factor};
}

std::string PaceChoices() {
  return "it can be \"period\" (the old machine's pace), \"instant\", or a factor of the period pace from 0.01 to "
         "10000, such as 4 (four times as fast) or 0.5 (half as fast)";
}

Pace SteppedPace(const Pace& pace, PaceStep step) {
  switch (step) {
    case PaceStep::kPeriodOrInstant:
      return IsInstant(pace) ? kPeriodPace : kInstantPace;
    case PaceStep::kSlower:
      if (IsInstant(pace)) return Pace{kPeriodCosts, kFastestFactor};
      return Pace{pace.costs, std::max(pace.factor / 2, kSlowestFactor)};
    case PaceStep::kFaster:
      if (IsInstant(pace)) return pace;
      return Pace{pace.costs, std::min(pace.factor * 2, kFastestFactor)};
  }
  return pace;
}

std::string PaceLabel(const Pace& pace) {
  if (pace == kPeriodPace) return "";
  if (IsInstant(pace)) return "instant";
  char factor[32];
  std::snprintf(factor, sizeof factor, "%gx", pace.factor);
  return factor;
}

}  // namespace platform
