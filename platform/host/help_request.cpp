#include "platform/host/help_request.h"

namespace platform {

HelpRequest AskedForHelp(std::string_view firstWord) {
  if (firstWord == "--help" || firstWord == "-h") return HelpRequest::kHelp;
  if (firstWord == "--version") return HelpRequest::kVersion;
  return HelpRequest::kNone;
}

std::string HelpLine(std::string_view program, HelpRequest request, std::string_view version) {
  std::string line(program);
  if (request == HelpRequest::kVersion) line.append(" ").append(version).append(";");
  else line.append(": usage: ").append(program).append(" FILE;");
  return line.append(" the manual: man ").append(program);
}

}  // namespace platform
