#include "platform/tty/keys.h"

#include <charconv>

#include "platform/cp437.h"
#include "platform/pc_keys.h"

namespace platform {
namespace {

using namespace pc_keys;

constexpr char kEscByte = 0x1B;
constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kDelete = 0x7F;
constexpr uint8_t kScanTwo = 0x03;    // Ctrl+2 (Ctrl+@) reads as 0, 03h
constexpr uint8_t kScanShiftTab = 0x0F;
constexpr std::size_t kLongestSequence = 32;  // longer is noise, not a key

TerminalKey Key(KeyStroke stroke) { return TerminalKey{stroke}; }

// The keys of "CSI n ~" (VT220; rxvt ends them with $, ^ or @ when Shift or
// Ctrl is held).
std::optional<KeyStroke> TildeKey(int n) {
  switch (n) {
    case 1: case 7: return Extended(kScanHome);  // 7: rxvt
    case 2: return Extended(kScanIns);
    case 3: return Extended(kScanDel);
    case 4: case 8: return Extended(kScanEnd);   // 8: rxvt
    case 5: return Extended(kScanPgUp);
    case 6: return Extended(kScanPgDn);
    case 11: case 12: case 13: case 14: case 15: return Extended(FunctionKeyScan(n - 10));
    case 17: case 18: case 19: case 20: case 21: return Extended(FunctionKeyScan(n - 11));
    case 23: case 24: return Extended(FunctionKeyScan(n - 12));
    default: return std::nullopt;
  }
}

// The keys named by the last letter of "CSI ... X" or "SS3 ... X"; the
// numbers before it only carry modifiers, which the PC codes here ignore.
std::optional<KeyStroke> LetterKey(char final) {
  switch (final) {
    case 'A': case 'a': return Extended(kScanUp);     // a-d: rxvt with Ctrl or Shift
    case 'B': case 'b': return Extended(kScanDown);
    case 'C': case 'c': return Extended(kScanRight);
    case 'D': case 'd': return Extended(kScanLeft);
    case 'H': return Extended(kScanHome);
    case 'F': return Extended(kScanEnd);
    case 'P': return Extended(FunctionKeyScan(1));
    case 'Q': return Extended(FunctionKeyScan(2));
    case 'R': return Extended(FunctionKeyScan(3));
    case 'S': return Extended(FunctionKeyScan(4));
    case 'Z': return Extended(kScanShiftTab);
    default: return std::nullopt;
  }
}

// The pace keys among "CSI n ; m ~" (xterm: m is 1 + 1 Shift + 2 Alt + 4
// Ctrl) and "CSI n ^" (rxvt's Ctrl): Ctrl+F11 and Ctrl+F12 (n 23, 24), and
// Alt+F12 without Ctrl.
constexpr int kTildeF11 = 23;
constexpr int kTildeF12 = 24;
std::optional<PaceStep> TildePaceKey(int n, int modifiers, char final) {
  const int held = modifiers > 0 ? modifiers - 1 : 0;
  const bool ctrl = (held & 4) != 0 || final == '^';
  const bool alt = (held & 2) != 0;
  if (ctrl && n == kTildeF11) return PaceStep::kSlower;
  if (ctrl && n == kTildeF12) return PaceStep::kFaster;
  if (alt && n == kTildeF12) return PaceStep::kPeriodOrInstant;
  return std::nullopt;
}

TerminalKey PaceKey(PaceStep step) { return TerminalKey{{}, false, step}; }

// The mouse, which the terminal reports while the picture is shown: a press
// of the left button turns the page as Space does, and so does each notch
// of the wheel turned towards the user (button 5, reported as 65); paging
// is forward only, so the wheel turned away, the other buttons, releases
// and moves give nothing. The button's number carries Shift (4), Alt (8)
// and Ctrl (16) too, and 32 for a move.
std::optional<TerminalKey> MouseKey(int button, bool press) {
  constexpr int kModifiers = 4 | 8 | 16;
  constexpr int kLeftButton = 0;
  constexpr int kWheelTowards = 65;
  const int which = button & ~kModifiers;
  if (press && (which == kLeftButton || which == kWheelTowards)) return Key(kSpace);
  return std::nullopt;
}

// A single byte below 128, as the PC reads that key.
KeyStroke AsciiKey(unsigned char byte) {
  switch (byte) {
    case 0: return Extended(kScanTwo);
    case 8: case kDelete: return kBackspace;
    case 9: return kTab;
    case 13: return kEnter;
    case 32: return kSpace;
    default:
      if (byte >= 1 && byte <= 26) return {byte, LetterScan(static_cast<char>('a' + byte - 1))};
      return {byte, 0};
  }
}

// Alt held with a key, which terminals send as Esc before the key: the PC's
// two codes where its keyboard has them (letters, the top row's digits, -
// and =), the key's own code otherwise.
KeyStroke AltKey(KeyStroke key) {
  constexpr uint8_t kScanAltOne = 0x78;  // Alt+1 to Alt+9 are 78h-80h, Alt+0 81h
  constexpr uint8_t kScanAltMinus = 0x82;
  constexpr uint8_t kScanAltEquals = 0x83;
  const char character = static_cast<char>(key.code);
  if (const uint8_t scan = LetterScan(character); scan != 0 && key.code < 0x80) return Extended(scan);
  if (character >= '1' && character <= '9') return Extended(static_cast<uint8_t>(kScanAltOne + character - '1'));
  if (character == '0') return Extended(kScanAltOne + 9);
  if (character == '-') return Extended(kScanAltMinus);
  if (character == '=') return Extended(kScanAltEquals);
  return key;
}

}  // namespace

void TerminalKeyDecoder::Feed(std::string_view bytes) {
  // What was taken goes once it is most of what is held, so that taking
  // the bytes costs each of them once.
  if (front_ > 0 && front_ * 2 >= held_.size()) {
    held_.erase(0, front_);
    front_ = 0;
  }
  held_.append(bytes);
  timedOut_ = false;
}

std::optional<TerminalKey> TerminalKeyDecoder::Next() {
  while (front_ < held_.size()) {
    if (skipping_) {
      SkipSequence();
      continue;
    }
    std::size_t used = 0;
    std::optional<TerminalKey> key = DecodeFront(used);
    if (used == 0) return std::nullopt;  // waiting for the rest of a sequence
    front_ += used;
    if (key) return key;
  }
  held_.clear();
  front_ = 0;
  timedOut_ = false;
  return std::nullopt;
}

// The rest of a sequence too long to be a key (a terminal's answer, or
// noise): its parameter and intermediate bytes, then its final byte, however
// many reads they come in.
void TerminalKeyDecoder::SkipSequence() {
  const std::string_view bytes = Held();
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x3F) ++at;
  if (at < bytes.size()) {
    skipping_ = false;
    if (bytes[at] >= 0x40 && bytes[at] <= 0x7E) ++at;  // its final byte
  }
  front_ += at;
}

std::optional<TerminalKey> TerminalKeyDecoder::DecodeFront(std::size_t& used) {
  const auto byte = static_cast<unsigned char>(Held()[0]);
  if (byte == kEscByte) return DecodeEscape(used);
  return DecodeKey(0, used);
}

std::optional<TerminalKey> TerminalKeyDecoder::DecodeKey(std::size_t at, std::size_t& used) const {
  const auto byte = static_cast<unsigned char>(Held()[at]);
  if (byte >= 0x80) return DecodeCharacter(at, used);
  used = 1;
  if (byte == kCtrlC) return TerminalKey{{0, 0}, true};
  return Key(AsciiKey(byte));
}

// Esc and the key after it, which starts no sequence: Alt with that key.
std::optional<TerminalKey> TerminalKeyDecoder::DecodeAlt(std::size_t& used) const {
  std::size_t keyUsed = 0;
  std::optional<TerminalKey> key = DecodeKey(1, keyUsed);
  used = keyUsed == 0 ? 0 : 1 + keyUsed;
  if (key && !key->isBreak) key->stroke = AltKey(key->stroke);
  return key;
}

std::optional<TerminalKey> TerminalKeyDecoder::DecodeEscape(std::size_t& used) {
  const std::string_view bytes = Held();
  if (bytes.size() == 1) {
    used = timedOut_ ? 1 : 0;
    return Key(kEsc);
  }
  const char introducer = bytes[1];
  if (introducer == kEscByte) {
    used = 1;  // Esc typed twice
    return Key(kEsc);
  }
  if (introducer != '[' && introducer != 'O') return DecodeAlt(used);
  // A sequence cut short by the timeout or broken off by a control byte was
  // Alt with its introducer, then keys of their own.
  const auto altIntroducer = [&](bool now) -> std::optional<TerminalKey> {
    used = now ? 2 : 0;
    return Key(AltKey({static_cast<uint8_t>(introducer), 0}));
  };

  // The Linux console sends F1-F5 as "CSI [ A" to "CSI [ E".
  std::size_t at = 2;
  if (bytes.size() == 2) return altIntroducer(timedOut_);
  if (introducer == '[' && bytes[2] == '[') {
    if (bytes.size() == 3) return altIntroducer(timedOut_);
    used = 4;
    if (bytes[3] >= 'A' && bytes[3] <= 'E') return Key(Extended(FunctionKeyScan(bytes[3] - 'A' + 1)));
    return std::nullopt;
  }

  // Parameters (digits, ';', and '?' and the like from replies), then the final byte.
  while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
  const bool rxvtFinal = at < bytes.size() && (bytes[at] == '$');
  while (!rxvtFinal && at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
  if (at >= bytes.size()) {
    if (bytes.size() > kLongestSequence) {
      used = bytes.size();
      skipping_ = true;
      return std::nullopt;
    }
    return altIntroducer(timedOut_);
  }
  const char final = bytes[at];
  if (!rxvtFinal && (final < 0x40 || final == 0x7F)) {
    if (at <= kLongestSequence) return altIntroducer(true);
    used = at;  // too long to have been typed: noise up to the control byte
    return std::nullopt;
  }
  used = at + 1;

  const std::string_view parameters = bytes.substr(2, at - 2);
  // The mouse in SGR form, "CSI < button ; column ; row M" (m: a release).
  if (!parameters.empty() && parameters[0] == '<' && (final == 'M' || final == 'm')) {
    int button = -1;
    std::from_chars(parameters.data() + 1, parameters.data() + parameters.size(), button);
    return MouseKey(button, final == 'M');
  }
  // The mouse in the older form, "CSI M" and three bytes of 32 plus the
  // button (3: a release), the column and the row, where a terminal does
  // not take the SGR form.
  if (introducer == '[' && final == 'M' && parameters.empty()) {
    if (bytes.size() < at + 4) {
      used = timedOut_ ? bytes.size() : 0;
      return std::nullopt;
    }
    used = at + 4;
    const int button = static_cast<unsigned char>(bytes[at + 1]) - 32;
    constexpr int kRelease = 3;
    return MouseKey(button, (button & 3) != kRelease);
  }
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
    return std::nullopt;  // a private reply such as device attributes, not a key
  }
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    int n = 0;
    const char* const end = parameters.data() + parameters.size();
    const char* next = std::from_chars(parameters.data(), end, n).ptr;
    int modifiers = 0;
    if (next != end && *next == ';') std::from_chars(next + 1, end, modifiers);
    if (const std::optional<PaceStep> step = TildePaceKey(n, modifiers, final)) return PaceKey(*step);
    if (const std::optional<KeyStroke> stroke = TildeKey(n)) return Key(*stroke);
    return std::nullopt;
  }
  if (introducer == 'O' && final == 'M') return Key(kEnter);  // keypad Enter
  if (const std::optional<KeyStroke> stroke = LetterKey(final)) return Key(*stroke);
  return std::nullopt;
}

std::optional<TerminalKey> TerminalKeyDecoder::DecodeCharacter(std::size_t at, std::size_t& used) const {
  const std::string_view bytes = Held();
  const Utf8Character decoded = DecodeUtf8(bytes.substr(at));
  if (decoded.length == 0) {
    used = timedOut_ ? bytes.size() - at : 0;  // the rest of the character may still come
    return std::nullopt;
  }
  used = decoded.length;
  // Characters that code page 437 lacks, and bytes that are no UTF-8, have
  // no key on the PC.
  if (const std::optional<uint8_t> code = UnicodeToCp437(decoded.character)) return Key({*code, 0});
  return std::nullopt;
}

}  // namespace platform
