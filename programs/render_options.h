#pragma once
// wello-render's command line: one table of options, from which both the
// parser and the usage text are made. An option is one row.

#include <optional>
#include <string>
#include <string_view>

#include "platform/host/text_filter.h"
#include "platform/ink.h"
#include "platform/pace.h"

namespace wello_render {

struct RenderOptions {
  std::string keys;     // the key list, as --keys gives it
  int jobs = 0;         // drawing threads, or encoder threads for an animation; 0: one for each core, capped
  bool aspect43 = false;  // pictures in the window's 4:3 shape
  bool overscan = false;  // pictures of the whole grid, 656 x 351
  std::optional<platform::TextMode> text;  // how FILE's bytes reach the viewer, as WELLO_TEXT; else dos
  platform::Ink ink = platform::Ink::kGreen;  // the colour of the viewer's light green, as WELLO_INK
  std::string animate;                   // the animated GIF to write; empty for none
  std::optional<platform::Pace> pace;    // as given; else period for an animation or KEY@Tms, instant otherwise
  std::optional<double> holdSeconds;     // how long the animation shows a page before its key
  bool help = false;
  bool version = false;
  std::string file;
  std::string outDir;
};

// Fills options from the arguments after the program name. On a bad command
// line returns false with the reason in error.
bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error);

// The usage text, one line for each option.
std::string RenderUsage();

}  // namespace wello_render
