// WELLO_SCALE's values.

#include "platform/host/scale_setting.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ParseScaleSetting, SharpUnlessNearestAndOtherValuesRefused) {
  std::string error;
  EXPECT_EQ(ParseScaleSetting("", error), ScaleFilter::kSharp);
  EXPECT_EQ(ParseScaleSetting("sharp", error), ScaleFilter::kSharp);
  EXPECT_EQ(ParseScaleSetting("nearest", error), ScaleFilter::kNearest);
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(ParseScaleSetting("Nearest", error));
  EXPECT_EQ(error, "WELLO_SCALE is \"Nearest\"; it can be \"sharp\" or \"nearest\", or left unset for sharp");
}

}  // namespace
}  // namespace platform
