#include "platform/host/end_hints.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::string>& Hints() {
  static std::vector<std::string> hints;
  return hints;
}

}  // namespace

void NoteEndHint(std::string_view line) {
  std::vector<std::string>& hints = Hints();
  if (std::find(hints.begin(), hints.end(), line) == hints.end()) hints.emplace_back(line);
}

void WriteEndHints() {
  for (const std::string& line : Hints()) std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  Hints().clear();
}

}  // namespace platform
