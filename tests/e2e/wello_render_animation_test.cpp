// wello-render --animate: the GIF it writes, in the pages' shape, and the
// options it refuses.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/gif_frames.h"
#include "tests/support/viewer_harness.h"

namespace {

using wello_test::Decode;
using wello_test::Decoded;
using wello_test::DecodeWhole;
using wello_test::Frame;

TEST(Animation, WelloRenderAnimatesAndRefusesBadOptions) {
  const std::string folder = wello_test::FreshTemporaryFolder();
  const auto made = wello_test::RunChild({WELLO_RENDER, "--animate", folder + "/a.gif", "--hold", "0.5", wello_test::Sample(),
                                          folder + "/pages"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<Frame> frames = Decode(folder + "/a.gif");
  ASSERT_GT(frames.size(), 10u);
  EXPECT_GE(frames.back().hundredths, 50) << "held for --hold";

  struct Row {
    std::vector<std::string> options;
    const char* message;
  };
  const Row rows[] = {
      {{"--pace", "fast"}, "wello-render: --pace \"fast\": it can be \"period\""},
      {{"--pace", "0"}, "wello-render: --pace \"0\": it can be"},
      {{"--animate", folder + "/b.gif", "--hold", "-1"}, "wello-render: --hold needs a number of seconds"},
      {{"--animate", folder + "/b.gif", "--hold", "soon"}, "wello-render: --hold needs a number of seconds"},
      {{"--hold", "2"}, "wello-render: --hold is for an animation"},
      {{"--animate", ""}, "wello-render: --animate needs the name"},
      {{"--pace", "instant", "--keys", "x@500ms"}, "wello-render: KEY@Tms keys need the machine's time"},
      {{"--keys", "x@5s"}, "wello-render: bad key entry 'x@5s'"},
      {{"--ink", "pink"}, "wello-render: --ink \"pink\": it can be green, amber or white"},
      {{"--ink=Amber"}, "wello-render: --ink \"Amber\": it can be green, amber or white"},
      {{"--ink", ""}, "wello-render: --ink \"\": it can be green, amber or white"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> arguments = {WELLO_RENDER};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.insert(arguments.end(), {wello_test::Sample(), folder + "/never"});
    const auto refused = wello_test::RunChild(arguments);
    EXPECT_EQ(refused.status, 2) << row.message;
    EXPECT_EQ(refused.err.rfind(row.message, 0), 0u) << refused.err;
  }
  EXPECT_FALSE(std::ifstream(folder + "/b.gif")) << "no animation from a refused command line";
}

TEST(Animation, WelloRenderMakesTheGifInThePagesShape) {
  const std::string folder = wello_test::FreshTemporaryFolder();
  struct Row {
    std::vector<std::string> options;
    int width;
    int height;
  };
  for (const Row& row : {Row{{}, 640, 350}, Row{{"--aspect", "4:3"}, 640, 480}, Row{{"--overscan"}, 656, 351},
                         Row{{"--aspect", "4:3", "--overscan"}, 656, 481}}) {
    std::vector<std::string> arguments = {WELLO_RENDER, "--animate", folder + "/a.gif", "--pace", "instant"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.insert(arguments.end(), {wello_test::Sample(), folder + "/pages"});
    const auto made = wello_test::RunChild(arguments);
    ASSERT_EQ(made.status, 0) << made.err;
    const Decoded gif = DecodeWhole(folder + "/a.gif");
    EXPECT_EQ(gif.width, row.width) << row.options.size();
    EXPECT_EQ(gif.height, row.height) << row.options.size();
  }
}

}  // namespace
