// Files that change under the viewer: one whose read fails at a later
// refill, and real files that grow or shrink while a page is shown. The
// viewer runs in this process on the in-memory display, so the test can act
// at the moment a page is on the screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/host/posix_file.h"
#include "tests/support/viewer_harness.h"

namespace {

namespace fs = std::filesystem;

using wello_test::FailingAt;
using wello_test::RunViewer;

TEST(ChangingFile, AReadThatFailsAtALaterRefillStopsTheViewerByTheRules) {
  struct Row {
    const char* name;
    std::size_t failAt;
    const char* keys;
    int status;
    std::vector<uint64_t> readsAtPageEnds;
  };
  const Row rows[] = {
      // The refill after read 256 fails: that row ends as at the end of the
      // file, and the next row's first read stops the viewer.
      {"in the middle of a page", 256, "", platform::kDosReadFault, {}},
      // A full page ends at read 1840 without an end-of-file test; the test
      // after its closing key makes the failing refill and ends the viewing.
      {"on the test after the closing key", 1840, "", 0, {1840}},
      // Row 8 ends at column 80, read 640, without a test; the row test
      // makes the failing refill and ends the page. Its closing key Esc ends
      // the viewing normally; any other key leads to the next page, whose
      // first read stops the viewer.
      {"on the row test, closed with Esc", 640, "Esc", 0, {640}},
      {"on the row test, closed with Space", 640, "Space", platform::kDosReadFault, {640}},
  };
  for (const Row& row : rows) {
    const auto run = RunViewer("FAILING.TXT", {.keys = row.keys, .openFile = FailingAt(std::string(5000, 'f'), row.failAt)});
    EXPECT_EQ(run.status, row.status) << row.name;
    EXPECT_EQ(run.readsAtPageEnds, row.readsAtPageEnds) << row.name;
    EXPECT_EQ(run.errorReport, row.status == 0 ? "" : "Runtime error 161 at 0000:0000.\n") << row.name;
  }
}

// Real files read by reads of their own, and read ahead as wello-render
// reads them, which must give the same bytes: each case holds for both.
class ChangingRealFile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { file_ = fs::path(wello_test::FreshTemporaryFolder()) / "shown.txt"; }

  void Append(const std::string& bytes) const { std::ofstream(file_, std::ios::binary | std::ios::app) << bytes; }

  // The viewer on the file, atPage called at each key read once it is
  // counted.
  wello_test::ViewerRun View(const std::function<void(int page)>& atPage = {}) {
    const platform::FileOpener open = GetParam() ? platform::PosixFileReadAhead(keysRead_) : platform::OpenPosixFile;
    return RunViewer(file_.string(), {.openFile = open, .atPageEnd = [&](int page) {
      ++keysRead_;
      if (atPage) atPage(page);
    }});
  }

  fs::path file_;
  int keysRead_ = 0;
};

TEST_P(ChangingRealFile, AFileThatGrowsWhileShownGoesOnWithTheNewBytes) {
  Append(std::string(1000, 'x'));
  // The first page ends at the end of the file; what is added while it is
  // shown is there for the test after the closing key, and is shown next.
  const auto run = View([&](int page) {
    if (page == 1) Append(std::string(2000, 'y'));
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.readsAtPageEnds, (std::vector<uint64_t>{1000, 2840, 3000}));
}

TEST_P(ChangingRealFile, AFileThatShrinksWhileShownEndsWhereItNowEnds) {
  Append(std::string(3000, 'x'));
  // After the first page the buffer holds bytes up to 1920, which are still
  // shown; the refill there finds the file cut to 1000 bytes and ends it.
  const auto run = View([&](int page) {
    if (page == 1) fs::resize_file(file_, 1000);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.readsAtPageEnds, (std::vector<uint64_t>{1840, 1920}));
}

TEST_P(ChangingRealFile, AFileCutToNothingAndRefilledIsReadOnFromWhereTheViewerWas) {
  Append(std::string(1000, 'x'));
  // Cut to nothing and written anew with 1500 bytes while the first page is
  // shown: reading goes on at offset 1000, so only the last 500 are shown.
  const auto run = View([&](int page) {
    if (page == 1) {
      fs::resize_file(file_, 0);
      Append(std::string(1500, 'z'));
    }
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.readsAtPageEnds, (std::vector<uint64_t>{1000, 1500}));
}

INSTANTIATE_TEST_SUITE_P(Reads, ChangingRealFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& reads) { return reads.param ? "ReadAhead" : "EachOnItsOwn"; });

// The file rewritten whole as each page is shown, in another version: the
// rest of each page comes from the version written last, wherever the
// viewer stands in it, so bytes read ahead and kept would show.
TEST(ReadAheadFile, GivesWhatReadsOfTheirOwnGiveWhileTheFileIsRewritten) {
  const auto version = [](int page) {
    std::string text;
    for (int line = 0; text.size() < 20000; ++line) {
      text += std::string((line * 7 + page * 13) % 90, char('a' + (line + page) % 26)) + "\r\n";
    }
    return text.substr(0, 20000);
  };
  const auto view = [&](bool ahead) {
    const std::string name = wello_test::WriteFixture(version(0));
    int keysRead = 0;
    const platform::FileOpener open = ahead ? platform::PosixFileReadAhead(keysRead) : platform::OpenPosixFile;
    return RunViewer(name, {.openFile = open, .atPageEnd = [&](int page) {
      ++keysRead;
      std::ofstream(name, std::ios::binary | std::ios::trunc) << version(page);
    }});
  };
  const auto each = view(false);
  const auto ahead = view(true);
  EXPECT_GT(each.pages.size(), 10u);
  EXPECT_EQ(ahead.status, each.status);
  EXPECT_EQ(ahead.readsAtPageEnds, each.readsAtPageEnds);
  EXPECT_TRUE(ahead.pages == each.pages);
}

}  // namespace
