// The text file's rules on their own, as every machine compiles them: a file
// whose reads give what a script says, read and tested step by step.

#include "platform/text_file_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_errors.h"

namespace {

using platform::ByteSource;
using platform::FileReading;
using platform::TextFile;

// Each read gives the next step's bytes, or fails with its error; once the
// steps are used up every read gives nothing.
struct Step {
  std::string bytes;
  int error = 0;
};

class ScriptedSource final : public ByteSource {
 public:
  explicit ScriptedSource(std::vector<Step> steps) : steps_(std::move(steps)) {}
  Result Read(std::span<uint8_t> into) override {
    if (next_ >= steps_.size()) return {};
    const Step& step = steps_[next_++];
    if (step.error != 0) return {0, step.error};
    const std::size_t count = std::min(step.bytes.size(), into.size());
    std::copy_n(step.bytes.begin(), count, into.begin());
    return {count, 0};
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// Runs the operations on the file: r reads a character (shown as itself, a
// 26 as #), e tests for the end (E at the end, - not), t takes the pending
// error ([number]).
std::string Trace(TextFile& file, FileReading reading, std::string_view operations) {
  std::string trace;
  for (const char operation : operations) {
    switch (operation) {
      case 'r': {
        const uint8_t character = platform::NextCharacter(file, reading);
        trace += character == platform::kEndOfFileMark ? '#' : static_cast<char>(character);
        break;
      }
      case 'e': trace += platform::EndOfFileReached(file, reading) ? 'E' : '-'; break;
      case 't': trace += "[" + std::to_string(platform::TakePendingIoError(reading.pendingIoError)) + "]"; break;
    }
  }
  return trace;
}

constexpr int kFault = platform::kDosReadFault;

TEST(TextFileRules, ReadsTestsAndErrorsFollowTheRules) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* operations;
    const char* trace;
    uint64_t refills;
  };
  const Case cases[] = {
      {"bytes, then the end, where a read gives 26", {{"ab"}}, "ererer", "-a-bE#", 3},
      {"a 26 in the file is the end for the test, yet read as a byte", {{"a\x1a" "b"}}, "rerer", "aE#-b", 1},
      {"a buffer is refilled only once used up", {{"ab"}, {"cd"}}, "rrrre", "abcdE", 3},
      {"a failed read gives 26 and nothing more is read while its error is pending",
       {{"", kFault}, {"xy"}}, "rertrr", "#-#[161]xy", 2},
      {"a failed refill in the end test is the end, the test after it not", {{"a"}, {"", kFault}, {"b"}},
       "reeter", "aE-[161]-b", 3},
      {"the pending error is taken once", {{"", kFault}}, "rtt", "#[161][0]", 1},
      {"an empty file: the end at once", {}, "er", "E#", 2},
  };
  for (const Case& c : cases) {
    TextFile file;
    file.source = std::make_unique<ScriptedSource>(c.steps);
    int pendingIoError = 0;
    uint64_t refills = 0;
    EXPECT_EQ(Trace(file, {pendingIoError, &refills}, c.operations), c.trace) << c.name;
    EXPECT_EQ(refills, c.refills) << c.name;
  }
}

TEST(TextFileRules, AFileThatCouldNotBeOpenedReadsAsAnInvalidHandle) {
  TextFile file;
  int pendingIoError = 0;
  EXPECT_EQ(Trace(file, {pendingIoError}, "rtet"), "#[6]E[6]");
}

}  // namespace
