// wello-render drawing its pages on many threads writes what drawing them
// on one writes: the same files under the same names, byte for byte, the
// same reports and the same exit status, whatever the keys, the file, the
// pace and the shape of the pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/viewer_harness.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Lines of every length up to past the grid's width, so that pages end at
// carriage returns and at the 80th column, and characters reach columns 79
// and 80.
std::string Lines(int count) {
  std::string text;
  for (int line = 0; line < count; ++line) {
    text += "line " + std::to_string(line) + ' ' + std::string(line * 7 % 90, char('A' + line % 26)) + "\r\n";
  }
  return text;
}

// Every byte value, the control characters the screen output acts on among
// them, and an end-of-file mark before the end.
std::string EveryByte() {
  std::string text;
  for (int round = 0; round < 12; ++round) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte != 26) text += char(byte);
    }
  }
  return text + "\x1a" + "after the mark";
}

std::string Utf8Text() {
  std::string text;
  for (int line = 0; line < 150; ++line) text += "\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F\tSch\xC3\xB6n \xE2\x96\x88\n";
  return "\xEF\xBB\xBF" + text;
}

struct RenderRun {
  wello_test::ChildOutcome outcome;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

// Runs wello-render --jobs JOBS OPTIONS... FILE OUT through the shell, FILE
// fed to it as given (a redirection makes it a pipe), into a fresh OUT.
RenderRun Render(const std::string& options, const std::string& file, const std::string& jobs, const std::string& out) {
  fs::remove_all(out);
  RenderRun run;
  run.outcome = wello_test::RunChild(
      {"/bin/sh", "-c", std::string(WELLO_RENDER) + " --jobs " + jobs + " " + options + " " + file + " " + out},
      {.workingDirectory = "", .deadline = std::chrono::seconds(120)});
  if (fs::exists(out)) {
    for (const auto& entry : fs::directory_iterator(out)) {
      run.files.emplace_back(entry.path().filename(), ReadBytes(entry.path()));
    }
  }
  std::sort(run.files.begin(), run.files.end());
  // The hints at the end repeat the command line.
  run.outcome.err = std::regex_replace(run.outcome.err, std::regex("--jobs " + jobs + " "), "--jobs N ");
  return run;
}

std::vector<std::string> Names(const RenderRun& run) {
  std::vector<std::string> names;
  for (const auto& file : run.files) names.push_back(file.first);
  return names;
}

struct Case {
  const char* what;
  std::string options;
  std::string file;  // a path, or a shell's redirection into /dev/stdin
  int status;
  const char* written;  // a file the run must write, to show the case does what it says
};

TEST(RenderDrawingThreads, WriteWhatOneThreadWrites) {
  const std::string lines = wello_test::WriteFixture(Lines(23 * 30));
  const std::string everyByte = wello_test::WriteFixture(EveryByte());
  const std::string utf8 = wello_test::WriteFixture(Utf8Text());
  const std::string empty = wello_test::WriteFixture("");
  const std::string onePage = wello_test::WriteFixture(std::string(80 * 23, 'x'));
  const std::vector<Case> cases = {
      {"pages turned by Space", "", lines, 0, "page-030.png"},
      {"Esc on the fourth page", "--keys a,b,c,Esc", lines, 0, "page-004.png"},
      {"keys after file reads cut pages short", "--keys x@100,y@1000,Esc@9000,a,b", lines, 0, "page-005.png"},
      {"keys by the old machine's time", "--keys x@1000ms,y@1500ms,z@1501ms,w@20000ms", lines, 0, "page-009.png"},
      {"keys by its time at another pace", "--pace 0.5 --keys x@1000ms,y@20000ms", lines, 0, "page-009.png"},
      {"the period pace without timed keys", "--pace period", lines, 0, "page-030.png"},
      {"a break while a page is drawn", "--keys Break@700", lines, 255, "final.png"},
      {"a break read as the page's key", "--keys a,Break", lines, 255, "final.png"},
      {"a break by the machine's time", "--keys Break@2500ms", lines, 255, "final.png"},
      {"every byte, control characters and the end mark", "", everyByte, 0, "page-002.png"},
      {"UTF-8 text through the filter", "--text utf-8", utf8, 0, "page-002.png"},
      {"UTF-8 text judged by auto", "--text auto", utf8, 0, "page-002.png"},
      {"UTF-8 text as its bytes", "", utf8, 0, "page-002.png"},
      {"overscan", "--overscan", lines, 0, "page-030.png"},
      {"overscan with a break", "--overscan --keys Break@700", lines, 255, "final.png"},
      {"4:3", "--aspect 4:3 --keys a,Break", lines, 255, "final.png"},
      {"another ink", "--ink amber", lines, 0, "page-030.png"},
      {"another ink in 4:3", "--ink white --aspect 4:3 --keys a,Break", lines, 255, "final.png"},
      {"one whole page", "", onePage, 0, "page-001.png"},
      {"an empty file", "", empty, 0, "page-001.png"},
      {"a failed read", "", "/proc/self/mem", 161, "final.png"},
      {"no such file", "", lines + ".missing", 1, "screen.txt"},
      {"a pipe", "", "/dev/stdin <" + lines, 0, "page-030.png"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string out = wello_test::FreshTemporaryFolder() + "/out";
    const RenderRun one = Render(test.options, test.file, "1", out);
    ASSERT_TRUE(one.outcome.exited) << one.outcome.Describe();
    EXPECT_EQ(one.outcome.status, test.status) << one.outcome.Describe();
    const std::vector<std::string> names = Names(one);
    EXPECT_TRUE(std::count(names.begin(), names.end(), test.written)) << test.written << " is not written";
    for (const char* threads : {"2", "7"}) {
      SCOPED_TRACE(std::string(threads) + " threads");
      const RenderRun many = Render(test.options, test.file, threads, out);
      EXPECT_EQ(many.outcome.status, one.outcome.status) << many.outcome.Describe();
      EXPECT_EQ(many.outcome.out, one.outcome.out);
      EXPECT_EQ(many.outcome.err, one.outcome.err);
      EXPECT_EQ(Names(many), names);
      std::vector<std::string> differing;
      for (std::size_t i = 0; i < std::min(many.files.size(), one.files.size()); ++i) {
        if (many.files[i] != one.files[i]) differing.push_back(one.files[i].first);
      }
      EXPECT_EQ(differing, std::vector<std::string>{});
    }
  }
}

}  // namespace
