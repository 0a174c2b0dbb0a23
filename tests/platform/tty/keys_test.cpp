// The terminal's bytes for each key, and the PC codes they become.

#include "platform/tty/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_keys.h"

namespace platform {
namespace {

using namespace pc_keys;

TerminalKey Plain(KeyStroke stroke) { return TerminalKey{stroke}; }
TerminalKey Char(uint8_t code) { return TerminalKey{{code, 0}}; }
TerminalKey Ext(uint8_t scan) { return TerminalKey{Extended(scan)}; }
TerminalKey Pace(platform::PaceStep step) { return TerminalKey{{}, false, step}; }
const TerminalKey kBreakKey{{0, 0}, true};

std::vector<TerminalKey> Drain(TerminalKeyDecoder& decoder) {
  std::vector<TerminalKey> keys;
  while (const std::optional<TerminalKey> key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// All bytes at once, then the timeout that ends a lone Esc.
std::vector<TerminalKey> DecodeAtOnce(const std::string& bytes) {
  TerminalKeyDecoder decoder;
  decoder.Feed(bytes);
  std::vector<TerminalKey> keys = Drain(decoder);
  decoder.TimeOut();
  for (const TerminalKey& key : Drain(decoder)) keys.push_back(key);
  EXPECT_FALSE(decoder.Holding());
  return keys;
}

// One byte at a time, as a slow line delivers them, with no timeout between.
std::vector<TerminalKey> DecodeByteByByte(const std::string& bytes) {
  TerminalKeyDecoder decoder;
  std::vector<TerminalKey> keys;
  for (const char byte : bytes) {
    decoder.Feed(std::string(1, byte));
    for (const TerminalKey& key : Drain(decoder)) keys.push_back(key);
  }
  decoder.TimeOut();
  for (const TerminalKey& key : Drain(decoder)) keys.push_back(key);
  return keys;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<TerminalKey> keys;
};

const std::vector<KeyCase>& KeyCases() {
  static const std::vector<KeyCase> cases = {
      {"letters and digits", "aZ7", {Char('a'), Char('Z'), Char('7')}},
      {"space", " ", {Plain(kSpace)}},
      {"Enter", "\r", {Plain(kEnter)}},
      {"Tab", "\t", {Plain(kTab)}},
      {"Backspace as DEL", "\x7f", {Plain(kBackspace)}},
      {"Backspace as BS", "\b", {Plain(kBackspace)}},
      {"Ctrl+A and Ctrl+Z", std::string("\x01\x1a"), {TerminalKey{{1, 0x1E}}, TerminalKey{{26, 0x2C}}}},
      {"Ctrl+J is line feed", "\n", {TerminalKey{{10, 0x24}}}},
      {"Ctrl+C is Ctrl-Break", "\x03", {kBreakKey}},
      {"Ctrl+@", std::string(1, '\0'), {Ext(0x03)}},
      {"lone Esc", "\x1b", {Plain(kEsc)}},
      {"Esc Esc", "\x1b\x1b", {Plain(kEsc), Plain(kEsc)}},
      // Alt, which terminals send as an Esc before the key: the PC's two codes
      // where it has them, the key alone otherwise, never an Esc that ends.
      {"Alt+x as Esc prefix", "\x1bx", {Ext(LetterScan('x'))}},
      {"Alt+Shift+O, the start of SS3", "\x1bO", {Ext(LetterScan('o'))}},
      {"Alt+5, Alt+0, Alt+- and Alt+=", "\x1b" "5\x1b" "0\x1b-\x1b=", {Ext(0x7C), Ext(0x81), Ext(0x82), Ext(0x83)}},
      {"Alt+[, the start of CSI", "\x1b[", {Char('[')}},
      {"Alt+[ and [, the start of the console's F-keys", "\x1b[[", {Char('['), Char('[')}},
      {"Alt+[ broken off by Enter", "\x1b[\r", {Char('['), Plain(kEnter)}},
      {"Alt+e acute, a character without a PC Alt code", "\x1b\xc3\xa9", {Char(0x82)}},
      {"Alt+Enter", "\x1b\r", {Plain(kEnter)}},
      // xterm, normal and application cursor keys, with and without modifiers.
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D",
       {Ext(kScanUp), Ext(kScanDown), Ext(kScanRight), Ext(kScanLeft)}},
      {"application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD",
       {Ext(kScanUp), Ext(kScanDown), Ext(kScanRight), Ext(kScanLeft)}},
      {"Ctrl+Up in xterm", "\x1b[1;5A", {Ext(kScanUp)}},
      {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF",
       {Ext(kScanHome), Ext(kScanEnd), Ext(kScanHome), Ext(kScanEnd)}},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {Ext(FunctionKeyScan(1)), Ext(FunctionKeyScan(2)), Ext(FunctionKeyScan(3)), Ext(FunctionKeyScan(4))}},
      {"Shift+F1 in xterm", "\x1b[1;2P", {Ext(FunctionKeyScan(1))}},
      {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {Ext(FunctionKeyScan(5)), Ext(FunctionKeyScan(6)), Ext(FunctionKeyScan(7)), Ext(FunctionKeyScan(8)),
        Ext(FunctionKeyScan(9)), Ext(FunctionKeyScan(10)), Ext(FunctionKeyScan(11)), Ext(FunctionKeyScan(12))}},
      {"Ctrl+F5 in xterm", "\x1b[15;5~", {Ext(FunctionKeyScan(5))}},
      // The pace keys are the host's, not the viewer's.
      {"Ctrl+F11, Ctrl+F12, Alt+F12 in xterm", "\x1b[23;5~\x1b[24;5~\x1b[24;3~",
       {Pace(PaceStep::kSlower), Pace(PaceStep::kFaster), Pace(PaceStep::kPeriodOrInstant)}},
      {"Ctrl+Shift+F11 and Ctrl+Alt+F12 in xterm", "\x1b[23;6~\x1b[24;7~",
       {Pace(PaceStep::kSlower), Pace(PaceStep::kFaster)}},
      {"Ctrl+F11, Ctrl+F12 in rxvt", "\x1b[23^\x1b[24^", {Pace(PaceStep::kSlower), Pace(PaceStep::kFaster)}},
      {"Shift+F12 and Alt+F11 in xterm: keys", "\x1b[24;2~\x1b[23;3~",
       {Ext(FunctionKeyScan(12)), Ext(FunctionKeyScan(11))}},
      // VT220 editing keys and function keys.
      {"VT220 Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {Ext(kScanIns), Ext(kScanDel), Ext(kScanPgUp), Ext(kScanPgDn)}},
      {"VT220 Find and Select as Home and End", "\x1b[1~\x1b[4~", {Ext(kScanHome), Ext(kScanEnd)}},
      {"VT220 F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
       {Ext(FunctionKeyScan(1)), Ext(FunctionKeyScan(2)), Ext(FunctionKeyScan(3)), Ext(FunctionKeyScan(4))}},
      // rxvt.
      {"rxvt Home End", "\x1b[7~\x1b[8~", {Ext(kScanHome), Ext(kScanEnd)}},
      {"rxvt shifted and ctrl keys", "\x1b[2$\x1b[3^\x1b[5@", {Ext(kScanIns), Ext(kScanDel), Ext(kScanPgUp)}},
      {"rxvt shifted and ctrl arrows", "\x1b[a\x1bOb", {Ext(kScanUp), Ext(kScanDown)}},
      {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {Ext(FunctionKeyScan(1)), Ext(FunctionKeyScan(5))}},
      {"Shift+Tab", "\x1b[Z", {Ext(0x0F)}},
      {"keypad Enter", "\x1bOM", {Plain(kEnter)}},
      // UTF-8 input: what code page 437 has arrives as its code there.
      {"umlauts and sharp s", "\xc3\xa4\xc3\x96\xc3\x9f", {Char(0x84), Char(0x99), Char(0xE1)}},
      {"box drawing", "\xe2\x94\x80", {Char(0xC4)}},
      {"not in code page 437", "\xe2\x82\xac" "a", {Char('a')}},
      {"four-byte character", "\xf0\x9f\x98\x80" "b", {Char('b')}},
      {"stray continuation byte", "\x80" "c", {Char('c')}},
      // The mouse, reported while the picture is shown: a left click and a
      // notch of the wheel towards the user are Space, once; releases, the
      // wheel turned away, the other buttons and moves are nothing.
      {"SGR left press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", {Plain(kSpace)}},
      {"SGR wheel towards and away", "\x1b[<65;10;5M\x1b[<64;10;5M", {Plain(kSpace)}},
      {"SGR wheel with Ctrl, a click with Shift", "\x1b[<81;1;1M\x1b[<4;1;1M", {Plain(kSpace), Plain(kSpace)}},
      {"SGR right, middle, a move", "\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<35;300;200M", {}},
      {"X10 left press and release", "\x1b[M !!\x1b[M#!!", {Plain(kSpace)}},
      {"X10 wheel towards and away, far right", "\x1b[Ma\xff!\x1b[M`\xff!", {Plain(kSpace)}},
      {"a notch between keys", "a\x1b[<65;80;24Mb", {Char('a'), Plain(kSpace), Char('b')}},
      // Sequences that are no key are dropped without taking what follows.
      {"unknown CSI", "\x1b[99~x", {Char('x')}},
      {"focus report", "\x1b[I\x1b[O", {}},
      {"device attributes reply", "\x1b[?62;4c" "q", {Char('q')}},
      {"keys run together", "a\x1b[Ab\r", {Char('a'), Ext(kScanUp), Char('b'), Plain(kEnter)}},
  };
  return cases;
}

TEST(TerminalKeyDecoder, DecodesEveryKeyWhetherItsBytesComeAtOnceOrOneByOne) {
  for (const KeyCase& c : KeyCases()) {
    EXPECT_EQ(DecodeAtOnce(c.bytes), c.keys) << c.name << " at once";
    EXPECT_EQ(DecodeByteByByte(c.bytes), c.keys) << c.name << " byte by byte";
  }
}

TEST(TerminalKeyDecoder, HoldsAnEscUntilTheTimeoutSaysItStandsAlone) {
  TerminalKeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.Next());
  EXPECT_TRUE(decoder.Holding());
  decoder.Feed("[");
  EXPECT_FALSE(decoder.Next());
  decoder.Feed("B");
  EXPECT_EQ(decoder.Next(), Ext(kScanDown));
  EXPECT_FALSE(decoder.Holding());

  // A sequence cut short by the timeout was Alt with its first key, then
  // keys of their own.
  decoder.Feed("\x1b[1");
  EXPECT_FALSE(decoder.Next());
  decoder.TimeOut();
  EXPECT_EQ(Drain(decoder), (std::vector<TerminalKey>{Char('['), Char('1')}));
}

TEST(TerminalKeyDecoder, HoldsHalfACharacterUntilTheRestComes) {
  TerminalKeyDecoder decoder;
  decoder.Feed("\xc3");
  EXPECT_FALSE(decoder.Next());
  decoder.Feed("\xbc");
  EXPECT_EQ(decoder.Next(), Char(0x81));  // ü
}

// A terminal's answer that comes late (after its question's deadline), or
// one longer than any key, is dropped whole, however many reads it comes
// in; a sequence left unfinished ends at the timeout, so that the next key
// counts.
TEST(TerminalKeyDecoder, DropsAnswersOfAnyLengthInsteadOfTypingThem) {
  TerminalKeyDecoder decoder;
  std::string answer = "\x1b[?62";
  while (answer.size() < 1000000) answer += ";4";
  answer += "c";
  decoder.Feed("a");
  for (std::size_t at = 0; at < answer.size(); at += 4096) {
    decoder.Feed(std::string_view(answer).substr(at, 4096));
    while (const std::optional<TerminalKey> key = decoder.Next()) {
      ASSERT_EQ(*key, Char('a')) << "typed from the answer";
    }
  }
  decoder.Feed("z");
  EXPECT_EQ(Drain(decoder), (std::vector<TerminalKey>{Char('z')}));

  // Longer than any key, broken off by an Esc that starts a key of its own.
  EXPECT_EQ(DecodeAtOnce("\x1b[" + std::string(100, '1') + "\x1b[Ay"), (std::vector<TerminalKey>{Ext(kScanUp), Char('y')}));
  EXPECT_EQ(DecodeByteByByte("\x1b[?" + std::string(100, '6') + ";4cy"), (std::vector<TerminalKey>{Char('y')}));

  decoder.Feed("\x1b[" + std::string(100, '1'));
  EXPECT_FALSE(decoder.Next());
  EXPECT_TRUE(decoder.Holding());
  decoder.TimeOut();
  decoder.Feed("z");
  EXPECT_EQ(decoder.Next(), Char('z'));
  EXPECT_FALSE(decoder.Holding());
}

}  // namespace
}  // namespace platform
