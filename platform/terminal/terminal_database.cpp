/*
 * Fills one TerminalFacts from two sources, chafa's database entry for the given environment and
 * the environment's own variables, and leaves choosing a picture form to the caller.
 */
#include "platform/terminal/terminal_database.h"

#include <chafa.h>

namespace platform {

TerminalFacts DatabaseFacts(char** environment) {
  TerminalFacts facts;
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  facts.databaseSixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  facts.databaseKitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  facts.databaseIterm2 = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
  // Direct colour is tested first, since a terminal may have both sequences and the richer one is
  // to win; with neither, databaseColours keeps its default.
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
    facts.databaseColours = PictureColours::kDirect;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
    facts.databaseColours = PictureColours::kIndexed256;
  }
  // The detected info is a reference owned here, so it is released once the last question is
  // answered.
  chafa_term_info_unref(info);
  facts.term = EnvironmentVariable(environment, "TERM");
  facts.termProgram = EnvironmentVariable(environment, "TERM_PROGRAM");
  facts.colorTerm = EnvironmentVariable(environment, "COLORTERM");
  facts.insideMultiplexer = !EnvironmentVariable(environment, "TMUX").empty() || !EnvironmentVariable(environment, "STY").empty();
  return facts;
}

}  // namespace platform
