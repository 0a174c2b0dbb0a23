#include "platform/host/posix_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/machine_clock.h"
#include "platform/host/quoted_text.h"

namespace platform {
namespace {

// How long a wait for data sleeps between looks at the host's events.
constexpr int kWaitSliceMilliseconds = 20;

bool KeyOrBreakWaiting(const Machine& machine) { return KeyInBuffer(machine) || machine.breakPressed; }

class PosixFile final : public ByteSource {
 public:
  // Regular files always have their data at hand; pipes and devices may
  // make a read wait.
  PosixFile(int descriptor, bool mayWait) : descriptor_(descriptor), mayWait_(mayWait) {}
  ~PosixFile() override { ::close(descriptor_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Result Read(std::span<uint8_t> into) override {
    for (;;) {
      if (mayWait_ && !WaitForData()) return {0, 0};
      const ssize_t count = ::read(descriptor_, into.data(), into.size());
      if (count >= 0) return {static_cast<std::size_t>(count), 0};
      const bool retry = errno == EINTR || (mayWait_ && (errno == EAGAIN || errno == EWOULDBLOCK));
      if (!retry) return {0, DosErrorFromErrno(errno)};
    }
  }

  bool MayWait() const { return mayWait_; }

  // Moves the file's offset back over bytes read but not handed on.
  void GiveBack(std::size_t count) const {
    if (count > 0) ::lseek(descriptor_, -static_cast<off_t>(count), SEEK_CUR);
  }

 private:
  // Waits until the descriptor has data or has come to its end (a pipe's
  // writer closed it), letting the host take its events meanwhile. False
  // when the read is to give no bytes, which the viewer takes as the end of
  // the file: when a key is already waiting (the page is about to end on it
  // anyway, and a later read waits again), and for good once a key has come
  // during a wait: that key ends the file there, so Esc, or any key, ends
  // the viewing at once, and later reads only take what is at hand.
  bool WaitForData() {
    pollfd ready{descriptor_, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) return true;
    Machine& machine = TheMachine();
    if (endedByKey_ || KeyOrBreakWaiting(machine)) return false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      TakeFileWaitTurn(machine, waited);
      if (KeyOrBreakWaiting(machine)) {
        endedByKey_ = true;
        return false;
      }
      // A poll error is left for the read to report.
      const int count = ::poll(&ready, 1, kWaitSliceMilliseconds);
      if (count > 0 || (count < 0 && errno != EINTR)) return true;
    }
  }

  int descriptor_;
  bool mayWait_;
  bool endedByKey_ = false;
};

// A regular file read a block at a time, its reads handed out of the block.
// A read that the block cannot give whole, and the first after a key read,
// give the block's rest back to the file and read from it directly, so that
// each read gives what a read of its own would: the file as it is once a
// page has been shown, its end where it now ends.
class ReadAheadFile final : public ByteSource {
 public:
  ReadAheadFile(std::unique_ptr<PosixFile> file, const int& keysRead) : file_(std::move(file)), keysRead_(keysRead) {}

  Result Read(std::span<uint8_t> into) override {
    if (keysRead_ != keysAtBlock_ || end_ - next_ < into.size()) GiveBackBlock();
    if (next_ == end_) {
      keysAtBlock_ = keysRead_;
      const Result block = file_->Read(block_);
      if (block.dosError != 0 || block.count < into.size()) {
        // Near the end, or on a failure: the read as it would be on its own.
        file_->GiveBack(block.count);
        return file_->Read(into);
      }
      end_ = block.count;
    }
    std::memcpy(into.data(), &block_[next_], into.size());
    next_ += into.size();
    return {into.size(), 0};
  }

 private:
  static constexpr std::size_t kBlockSize = 4096;  // about two pages of the file

  void GiveBackBlock() {
    file_->GiveBack(end_ - next_);
    next_ = end_ = 0;
  }

  std::unique_ptr<PosixFile> file_;
  const int& keysRead_;
  int keysAtBlock_ = 0;
  std::array<uint8_t, kBlockSize> block_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

std::unique_ptr<PosixFile> OpenPosix(const std::string& name, int& dosError) {
  // Not blocking, so that a pipe without a writer does not hold up the open:
  // the reads wait instead, where keys still come through.
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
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
  return std::make_unique<PosixFile>(descriptor, !S_ISREG(status.st_mode));
}

}  // namespace

std::unique_ptr<ByteSource> OpenPosixFile(const std::string& name, int& dosError) { return OpenPosix(name, dosError); }

FileOpener PosixFileReadAhead(const int& keysRead) {
  return [&keysRead](const std::string& name, int& dosError) -> std::unique_ptr<ByteSource> {
    std::unique_ptr<PosixFile> file = OpenPosix(name, dosError);
    if (!file || file->MayWait()) return file;
    return std::make_unique<ReadAheadFile>(std::move(file), keysRead);
  };
}

FileOpener NotingOpenFailure(FileOpener open, OpenFailure& failure) {
  return [open = std::move(open), &failure](const std::string& name, int& dosError) {
    std::unique_ptr<ByteSource> file = open(name, dosError);
    if (!file) {
      const int reason = errno;
      struct stat status {};
      failure.name = name;
      failure.reason = std::strerror(::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? EISDIR : reason);
    }
    return file;
  };
}

void ReportOpenFailure(std::string_view program, const OpenFailure& failure) {
  if (failure.name.empty()) return;
  std::fprintf(stderr, "%.*s: cannot open %s: %s\n", static_cast<int>(program.size()), program.data(),
               QuotedName(failure.name).c_str(), failure.reason.c_str());
}

}  // namespace platform
