// WELLO_TEXT: UTF-8 text shows as the DOS file of the same text would, in
// reads of any size; dos shows the bytes as they are; auto tells the two
// apart by the file's start.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/host/posix_file.h"
#include "platform/host/text_filter.h"
#include "tests/support/viewer_harness.h"

namespace {

using platform::TextMode;
using wello_test::FailingAt;
using wello_test::RunViewer;
using wello_test::ViewerRun;
using wello_test::WriteFixture;

// A file given one byte a read, so that every character is broken off by a
// read somewhere.
class OneByteReads final : public platform::ByteSource {
 public:
  explicit OneByteReads(std::string bytes) : bytes_(std::move(bytes)) {}
  Result Read(std::span<uint8_t> into) override {
    if (next_ == bytes_.size() || into.empty()) return {0, 0};
    into[0] = static_cast<uint8_t>(bytes_[next_++]);
    return {1, 0};
  }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

ViewerRun Show(const std::string& bytes, TextMode mode) {
  return RunViewer(WriteFixture(bytes), {.openFile = platform::TextOpener(platform::OpenPosixFile, mode)});
}

ViewerRun ShowInOneByteReads(const std::string& bytes, TextMode mode) {
  return RunViewer("ONEBYTE.TXT", {.openFile = platform::TextOpener(
                                       [bytes](const std::string&, int&) -> std::unique_ptr<platform::ByteSource> {
                                         return std::make_unique<OneByteReads>(bytes);
                                       },
                                       mode)});
}

void ExpectSameRun(const ViewerRun& shown, const ViewerRun& expected, const std::string& name) {
  EXPECT_EQ(shown.status, expected.status) << name;
  EXPECT_EQ(shown.readsAtPageEnds, expected.readsAtPageEnds) << name;
  EXPECT_TRUE(shown.pages == expected.pages) << name << ": the pages differ";
}

TEST(DosText, Utf8TextShowsAsTheDosFileOfTheSameText) {
  struct Row {
    const char* name;
    std::string utf8;
    std::string dos;
  };
  const Row rows[] = {
      {"umlauts and sharp s", "Grüße, Äpfel, café £½", "Gr\x81\xE1" "e, \x8Epfel, caf\x82 \x9C\xAB"},
      {"box drawing and shades", "╔═╗░▒▓\n║ ║\n╚═╝", "\xC9\xCD\xBB\xB0\xB1\xB2\r\xBA \xBA\r\xC8\xCD\xBC"},
      {"the PC's pictures, but not for the codes the viewer acts on", "☺♥→←", "\x01\x03?\x1B"},
      {"no code page form", "5 € — ok 😀", "5 ? ? ok ?"},
      {"invalid bytes", "a\xFF" "b\xC3(c\xE2\x82", "a?b?(c?"},
      {"a byte order mark at the start only", "\xEF\xBB\xBFhi \xEF\xBB\xBF", "hi ?"},
      {"LF, CR LF and a lone CR each end one line", "a\nb\r\nc\rd\r\r\ne", "a\rb\rc\rd\r\re"},
      {"tabs to the next multiple of 8", "a\tbc\td\n\tx\t\ty", "a       bc      d\r        x               y"},
      {"a long line still wraps at 80", std::string(100, 'w') + "\tz", std::string(100, 'w') + "    z"},
  };
  for (const Row& row : rows) {
    const ViewerRun expected = Show(row.dos, TextMode::kDos);
    ExpectSameRun(Show(row.utf8, TextMode::kUtf8), expected, row.name);
    ExpectSameRun(ShowInOneByteReads(row.utf8, TextMode::kUtf8), expected, std::string(row.name) + ", one byte a read");
  }
}

TEST(DosText, DosModeShowsTheBytesAsTheyAre) {
  std::string everyByte;
  for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i == 26 ? 'x' : i);
  ExpectSameRun(Show(everyByte + "Grüße\n\t", TextMode::kDos), RunViewer(WriteFixture(everyByte + "Grüße\n\t")),
                "every byte");
  EXPECT_EQ(platform::ParseTextMode(""), TextMode::kDos) << "unset or empty";
}

TEST(DosText, AutoTakesUtf8OnlyWhereTheFileStartLooksLikeIt) {
  struct Row {
    const char* name;
    std::string bytes;
    TextMode seenAs;
  };
  const Row rows[] = {
      {"UTF-8 with umlauts", "Grüße\r\naus\r\n", TextMode::kUtf8},
      {"ASCII with LF line ends", "one\ntwo\tthree\n", TextMode::kUtf8},
      {"ASCII with CR LF line ends", "one\r\ntwo\tthree\r\n", TextMode::kDos},
      {"ASCII without line ends", "one\ttwo", TextMode::kDos},
      {"code page 437 with LF line ends", "Gr\x81\xE1" "e\n\xC9\xCD\xBB\n", TextMode::kDos},
      {"UTF-8 whose first read breaks off a character", "ü\r\n" + std::string(4091, 'a') + "ü", TextMode::kUtf8},
      {"the first UTF-8 character after 60 KB", std::string(60 * 1024, 'a') + "ü", TextMode::kUtf8},
      {"the first UTF-8 character after 64 KB", std::string(64 * 1024, 'a') + "ü", TextMode::kDos},
      {"code page 437 after 60 KB of UTF-8", "ü" + std::string(60 * 1024, 'a') + "\x81", TextMode::kDos},
  };
  for (const Row& row : rows) {
    const ViewerRun expected = Show(row.bytes, row.seenAs);
    ExpectSameRun(Show(row.bytes, TextMode::kAuto), expected, row.name);
    // A pipe that gives a few bytes at a time is decided as the file is.
    ExpectSameRun(ShowInOneByteReads(row.bytes, TextMode::kAuto), expected, std::string(row.name) + ", one byte a read");
  }
}

TEST(DosText, AFailingReadStillGivesItsRunTimeError) {
  const std::string text(300, 'a');
  for (const TextMode mode : {TextMode::kUtf8, TextMode::kAuto}) {
    const ViewerRun run = RunViewer("FAILING.TXT", {.openFile = platform::TextOpener(FailingAt(text, 128), mode)});
    const ViewerRun asDos = RunViewer("FAILING.TXT", {.openFile = FailingAt(text, 128)});
    EXPECT_EQ(run.status, 161);
    EXPECT_EQ(run.errorReport, asDos.errorReport);
    ExpectSameRun(run, asDos, "a read failing after 128 bytes");
  }
}

TEST(Utf8TextJudge, SaysOfAStartInPiecesWhatItSaysOfTheWhole) {
  struct Row {
    const char* name;
    std::string bytes;
    bool utf8Text;
  };
  const Row rows[] = {
      {"umlauts, CR LF", "Gr\xC3\xBC\xC3\x9F" "e\r\nZeile\r\n", true},
      {"plain text with LF", "one\ntwo\n", true},
      {"plain text with CR LF", "one\r\ntwo\r\n", false},
      {"LF and a lone CR", "one\rtwo\nthree", false},
      {"no line end, no umlaut", "just words", false},
      {"a byte that is no UTF-8", "bad \xFF byte\n", false},
      {"code page 437 umlauts", "Gr\x81\xE1" "e\r\n", false},
      {"a start without its continuation", "\xC3(\n", false},
      {"the replacement character itself", "\xEF\xBF\xBD\n", true},
      {"a character broken off at the end", "line\nand \xE2\x94", true},
      {"NUL bytes around one UTF-8 character", std::string(20, '\0') + "\xC3\xA4" + std::string(20, '\0'), false},
      {"a NUL byte in plain text with LF", "one\ntwo" + std::string(1, '\0') + "\n", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::LooksLikeUtf8Text(row.bytes), row.utf8Text) << row.name;
    for (std::size_t split = 0; split <= row.bytes.size(); ++split) {
      platform::Utf8TextJudge judge;
      judge.Take(std::string_view(row.bytes).substr(0, split));
      judge.Take(std::string_view(row.bytes).substr(split));
      EXPECT_EQ(judge.LooksLikeUtf8Text(), row.utf8Text) << row.name << ", split at " << split;
    }
    platform::Utf8TextJudge oneByteAPiece;
    for (const char byte : row.bytes) oneByteAPiece.Take(std::string_view(&byte, 1));
    EXPECT_EQ(oneByteAPiece.LooksLikeUtf8Text(), row.utf8Text) << row.name << ", one byte a piece";
  }
}

}  // namespace
