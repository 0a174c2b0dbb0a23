#pragma once
// Files of the host system as byte sources, opened read-only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/emulated/machine.h"
#include "platform/text_file.h"

namespace platform {

// Opens a regular file, device or pipe for reading. Directories and anything
// the host refuses fail with the DOS error number in dosError. A read from a
// pipe or device that has no data yet waits for it, or for its writer to
// close it, while the host's keys still come in. A key that comes during the
// wait ends the file there: that read and every later one that would wait
// give no bytes, as at the end of the file.
std::unique_ptr<ByteSource> OpenPosixFile(const std::string& name, int& dosError);

// Opens as OpenPosixFile does, a regular file read a few pages ahead in one
// read where its reads would each make one, for a viewer whose pages are
// shown in no time. Each read still gives the bytes that a read of its own
// would, from the file as it is once keysRead has moved (a key was read,
// the page shown): the bytes read ahead before are read anew.
FileOpener PosixFileReadAhead(const int& keysRead);

// Why a name could not be opened, in the system's words; empty while every
// open has worked.
struct OpenFailure {
  std::string name;
  std::string reason;
};

// open, noting in failure why the last name it could not open failed.
FileOpener NotingOpenFailure(FileOpener open, OpenFailure& failure);

// Says on standard error why a name could not be opened, if one could not:
// "PROGRAM: cannot open "NAME": REASON", the name quoted (quoted_text.h).
void ReportOpenFailure(std::string_view program, const OpenFailure& failure);

}  // namespace platform
