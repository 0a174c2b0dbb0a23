#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"

namespace platform {
namespace {

class PosixFile final : public ByteSource {
 public:
  explicit PosixFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixFile() override { ::close(descriptor_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Result Read(std::span<uint8_t> into) override {
    for (;;) {
      const ssize_t count = ::read(descriptor_, into.data(), into.size());
      if (count >= 0) return {static_cast<std::size_t>(count), 0};
      if (errno != EINTR) return {0, DosErrorFromErrno(errno)};
    }
  }

 private:
  int descriptor_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenPosixFile(const std::string& name, int& dosError) {
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    dosError = DosErrorFromErrno(errno);
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    dosError = S_ISDIR(status.st_mode) ? kDosAccessDenied : DosErrorFromErrno(errno);
    ::close(descriptor);
    return nullptr;
  }
  return std::make_unique<PosixFile>(descriptor);
}

}  // namespace platform
