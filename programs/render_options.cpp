/*
 * Reads the command line and builds the usage text from one table. ParseRenderOptions walks the
 * arguments, finds each option's row by name and hands the value to the row's set function, which
 * stores it or refuses it with a reason. A repeated option is simply set again, so the last one
 * counts. Operands are gathered on the way, and they and the rules between options are checked
 * only after the loop, so the order of arguments does not matter to them.
 */
#include "programs/render_options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/host/quoted_text.h"
#include "platform/host/settings.h"

namespace wello_render {

namespace {

// In seconds. The error text of --hold spells the same limit out, so the two change together.
constexpr double kLongestHold = 600;

struct OptionRow {
  const char* name;
  const char* value;  // the value's name in the usage text; null for a flag
  const char* what;
  // Returns false, with error filled, to end the parsing. A flag is passed an empty value.
  bool (*set)(RenderOptions& options, std::string_view value, std::string& error);
};

// The usage text lists the rows in this order. Continuation lines inside a description carry 18
// spaces of their own, to line up with the column RenderUsage pads to. The 8 named under --jobs is
// kMaxDefaultDrawers in page_drawers.cpp and has to follow it.
constexpr OptionRow kOptions[] = {
    {"--keys", "LIST", "keys typed when the viewer waits, comma-separated (Space once used up);\n"
     "                  KEY@N types KEY right after the viewer's Nth read from FILE, KEY@Tms once\n"
     "                  T ms of the old machine's time have passed (at any factor of --pace the\n"
     "                  same; not with --pace instant)",
     [](RenderOptions& o, std::string_view value, std::string&) {
       // Stored unchecked: main passes the list to ParseKeyScript, which reports a bad one.
       o.keys = value;
       return true;
     }},
    {"--jobs", "N",
     "threads that draw and encode the pages (default: one for each core, at most 8;\n"
     "                  1: the viewer draws and encodes each page itself; with --animate the\n"
     "                  viewer draws and N threads encode, at most 4 by default)",
     [](RenderOptions& o, std::string_view value, std::string& error) {
       const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), o.jobs);
       // The test of end refuses "4x", of which from_chars reads just the 4. 0 is refused because
       // jobs uses it for "not given". A number out of range, such as 300, is already in o.jobs
       // when this fails, so options are not to be used after an error.
       if (failure == std::errc() && end == value.data() + value.size() && o.jobs >= 1 && o.jobs <= 256) return true;
       error = "--jobs needs a number from 1 to 256";
       return false;
     }},
    {"--aspect", "4:3", "write the pictures in the window's 4:3 shape, 640 x 480, sharp-scaled",
     [](RenderOptions& o, std::string_view value, std::string& error) {
       o.aspect43 = value == "4:3";
       if (!o.aspect43) error = "--aspect knows only 4:3";
       return o.aspect43;
     }},
    {"--text", "MODE", "dos (the bytes as they are, the default), utf-8 (UTF-8 text shown as the\n"
     "                  DOS file of the same text) or auto (utf-8 where FILE's start looks like it)",
     [](RenderOptions& o, std::string_view value, std::string& error) {
       // An empty value, as in "--text=", is refused here without reaching ParseTextMode.
       const std::optional<platform::TextMode> mode =
           value.empty() ? std::nullopt : platform::ParseTextMode(value);
       if (!mode) {
         error = "--text can be dos, utf-8 or auto";
         return false;
       }
       o.text = *mode;
       return true;
     }},
    {"--ink", "NAME", "the colour the viewer's light green shows: green (the default), amber or\n"
     "                  white, as monochrome screens came (as WELLO_INK); the pictures keep their\n"
     "                  colour indices",
     [](RenderOptions& o, std::string_view value, std::string& error) {
       const std::optional<platform::Ink> ink = value.empty() ? std::nullopt : platform::ParseInk(value);
       if (!ink) {
         error = "--ink " + platform::QuotedValue(value) + ": it can be green, amber or white";
         return false;
       }
       o.ink = *ink;
       return true;
     }},
    {"--animate", "OUT.gif", "also write an animated GIF of the screen as the old machine drew it,\n"
     "                  a frame at most every 40 ms of its time, each page held before its key",
     [](RenderOptions& o, std::string_view value, std::string& error) {
       o.animate = value;
       // An empty name means no animation to the rest of the program, so accepting it would
       // silently write no GIF.
       if (value.empty()) error = "--animate needs the name of the GIF to write";
       return !value.empty();
     }},
    {"--pace", "P", "the old machine's pace: period, instant, or a factor of the period pace from\n"
     "                  0.01 to 10000 (default: period with --animate or KEY@Tms keys, else instant)",
     [](RenderOptions& o, std::string_view value, std::string& error) {
       o.pace = value.empty() ? std::nullopt : platform::ParsePace(value);
       if (!o.pace) error = "--pace " + platform::QuotedValue(value) + ": " + platform::PaceChoices();
       return o.pace.has_value();
     }},
    {"--hold", "SECONDS", "how long the animation shows each page before its key is read (default 1)",
     [](RenderOptions& o, std::string_view value, std::string& error) {
       double seconds = -1;
       const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), seconds);
       // from_chars also reads "nan" and "inf"; the first fails the comparison with 0, the second
       // the one with kLongestHold. The local variable keeps a refused number out of holdSeconds.
       if (failure == std::errc() && end == value.data() + value.size() && seconds >= 0 && seconds <= kLongestHold) {
         o.holdSeconds = seconds;
         return true;
       }
       error = "--hold needs a number of seconds from 0 to 600";
       return false;
     }},
    {"--overscan", nullptr, "keep the pixels beyond the 640 x 350 picture: pictures of 656 x 351, where\n"
     "                  columns 79 and 80 and row 23's lowest line show (as WELLO_OVERSCAN=1)",
     [](RenderOptions& o, std::string_view, std::string&) { return o.overscan = true; }},
    {"--help", nullptr, "print this usage and end",
     [](RenderOptions& o, std::string_view, std::string&) { return o.help = true; }},
    {"--version", nullptr, "print the version and end",
     [](RenderOptions& o, std::string_view, std::string&) { return o.version = true; }},
};

// Matches whole names only, so "--job" is unknown. The pointer stays valid, as the table is
// static.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

}  // namespace

bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error) {
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A single dash does not make an option: "-h" is taken as an operand. Testing optionsEnded
    // first lets a file whose name begins with "--" follow a bare "--".
    if (optionsEnded || !argument.starts_with("--")) {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // The first equals sign divides name from value, so "--keys=a=b" gives the value "a=b".
    // Without one, equals is npos and substr takes the whole argument as the name.
    const std::size_t equals = argument.find('=');
    const OptionRow* row = FindOption(argument.substr(0, equals));
    if (!row) {
      error = "unknown option " + platform::QuotedValue(argument);
      return false;
    }
    std::string_view value;
    if (!row->value && equals != std::string_view::npos) {
      error = std::string(row->name) + " takes no value";
      return false;
    }
    if (row->value && equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (row->value) {
      // The next argument is taken as the value even if it begins with "--". The end is tested
      // before argv is read, since argv[argc] is null.
      if (++i == argc) {
        error = std::string(row->name) + " needs " + row->value;
        return false;
      }
      value = argv[i];
    }
    if (!row->set(options, value, error)) return false;
  }
  // Lets "--help" stand without operands. A bad option anywhere on the line has still failed by
  // now, because the loop has run to the end.
  if (options.help || options.version) return true;
  // holdSeconds is an optional, so "--hold 0" counts as given too.
  if (options.holdSeconds && options.animate.empty()) {
    error = "--hold is for an animation: it needs --animate";
    return false;
  }
  if (operands.size() != 2) {
    error = operands.size() < 2 ? "FILE and OUTDIR are needed" : "only FILE and OUTDIR are taken";
    return false;
  }
  options.file = operands[0];
  options.outDir = operands[1];
  return true;
}

std::string RenderUsage() {
  std::string text =
      "usage: wello-render [OPTION...] FILE OUTDIR\n"
      "Runs the WELLO viewer on FILE without a display and writes what its screen shows into\n"
      "OUTDIR: page-001.png, page-002.png, ... each time it waits for a key, final.png when it\n"
      "ends in the graphics mode, screen.txt with the text screen.\n\n";
  for (const OptionRow& row : kOptions) {
    std::string left = std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
    // Pads to 18 columns, or to two spaces past a longer name: "  --jobs N" grows from 10 to 18, "
    // --animate OUT.gif" from 19 to 21.
    left.resize(std::max<std::size_t>(left.size() + 2, 18), ' ');
    text += left + row.what + "\n";
  }
  text +=
      "\nExit status: the viewer's; 2 for a bad command line or key list, or a FILE or --animate\n"
      "path refused; 3 when OUTDIR, a file in it or the GIF cannot be made or written.\n";
  return text;
}

}  // namespace wello_render
