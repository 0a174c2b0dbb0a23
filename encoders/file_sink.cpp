#include "encoders/file_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace encoders {

FileSink::FileSink(OutputFile file) : file_(std::move(file)), descriptor_(file_.TakeDescriptor()) {}

FileSink::~FileSink() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool FileSink::Failed(std::string& error, int reason) const {
  error = "cannot write " + file_.Path() + ": " + std::strerror(reason);
  return false;
}

bool FileSink::Write(std::span<const uint8_t> bytes, std::string& error) {
  // A pipe may take fewer bytes than given, and a signal may cut a write
  // short before any.
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Failed(error, errno);
    bytes = bytes.subspan(std::size_t(written));
  }
  return true;
}

bool FileSink::Finish(std::string& error) {
  const int closed = ::close(std::exchange(descriptor_, -1));
  if (closed != 0 && errno != EINTR) return Failed(error, errno);
  return file_.Commit(error);
}

}  // namespace encoders
