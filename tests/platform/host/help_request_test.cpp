#include "platform/host/help_request.h"

#include <gtest/gtest.h>

namespace {

using platform::HelpRequest;

TEST(HelpRequest, OnlyTheWholeWordsAsk) {
  const struct {
    const char* word;
    HelpRequest request;
  } cases[] = {
      {"--help", HelpRequest::kHelp},       {"-h", HelpRequest::kHelp},
      {"--version", HelpRequest::kVersion}, {"", HelpRequest::kNone},
      {"--HELP", HelpRequest::kNone},       {"-help", HelpRequest::kNone},
      {"--help=1", HelpRequest::kNone},     {"--versions", HelpRequest::kNone},
      {"-", HelpRequest::kNone},            {"--", HelpRequest::kNone},
      {"./--help", HelpRequest::kNone},     {"-hx", HelpRequest::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::AskedForHelp(c.word), c.request) << c.word;
}

TEST(HelpRequest, TheLineNamesTheManual) {
  EXPECT_EQ(platform::HelpLine("wello", HelpRequest::kHelp, "1.2.3"), "wello: usage: wello FILE; the manual: man wello");
  EXPECT_EQ(platform::HelpLine("wello", HelpRequest::kVersion, "1.2.3"), "wello 1.2.3; the manual: man wello");
}

}  // namespace
