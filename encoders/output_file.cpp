#include "encoders/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "encoders/file_identity.h"
#include "encoders/temporary_files.h"

namespace encoders {

namespace {

// Standard output or standard error, when status is the file it writes to.
int SameAsOwnOutput(const struct stat& status) {
  for (const int own : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat ownStatus {};
    if (::fstat(own, &ownStatus) == 0 && IdentityOf(ownStatus) == IdentityOf(status)) {
      return own;
    }
  }
  return -1;
}

// Where a name's links lead, followed one link at a time from the name
// itself (the folders on the way are followed when the folder is opened):
// unlike realpath, it needs no search of the folders above the working one,
// which a user may be refused while the name itself is theirs.
std::string LinksFollowed(std::string path) {
  for (int links = 0; links < 40; ++links) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return path;
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (target.front() != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    path = std::move(target);
  }
  return path;
}

}  // namespace

OutputFile::~OutputFile() { Release(); }

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    temporary_ = std::exchange(other.temporary_, {});
    folder_ = std::exchange(other.folder_, -1);
    descriptor_ = std::exchange(other.descriptor_, -1);
    bytes_ = other.bytes_;
  }
  return *this;
}

void OutputFile::Release() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
  if (!temporary_.empty()) DiscardTemporary(folder_, std::exchange(temporary_, {}));
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
}

OutputFile::Opened OutputFile::Open(const std::string& path, std::string& error) {
  Release();
  path_ = path;
  const auto refuse = [&](const char* what) {
    error = path + " " + what + ", not a file to write the animation into";
    return Opened::kRefused;
  };
  const auto fail = [&](int reason) {
    error = "cannot write " + path + ": " + std::strerror(reason);
    return Opened::kFailed;
  };
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return refuse("is a folder");
  if (exists && S_ISBLK(status.st_mode)) return refuse("is a block device");
  if (exists && S_ISSOCK(status.st_mode) && SameAsOwnOutput(status) < 0) return refuse("is a socket");
  if (exists && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode))) {
    // /dev/stdout and the like: the descriptor itself, which a pipe of
    // another user's or a socket cannot be opened again as.
    const int own = SameAsOwnOutput(status);
    descriptor_ = own >= 0 ? ::fcntl(own, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) return fail(errno);
    if (::isatty(descriptor_)) {
      Release();
      return refuse("is a terminal");
    }
    return Opened::kYes;
  }
  // A regular file, or a name to make: the temporary goes where the name's
  // links lead, so that the rename replaces the file and keeps the links.
  const auto [folder, name] = FolderAndName(exists ? LinksFollowed(path) : path);
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return fail(errno);
  name_ = name;
  // What an interrupted run for the same file left.
  ForEachName(folder_, [this](const std::string& entry) {
    if (TemporaryFor(entry) == name_) RemoveIfAbandoned(folder_, entry);
  });
  descriptor_ = CreateTemporary(folder_, name_, temporary_);
  if (descriptor_ < 0) {
    const int reason = errno;
    temporary_.clear();
    return fail(reason);
  }
  return Opened::kYes;
}

int OutputFile::TakeDescriptor() { return std::exchange(descriptor_, -1); }

bool OutputFile::Commit(std::string& error) {
  if (temporary_.empty()) return true;
  struct stat status {};
  if (::fstatat(folder_, temporary_.c_str(), &status, 0) == 0) bytes_ = status.st_size;
  const int reason = CommitTemporary(folder_, std::exchange(temporary_, {}), name_);
  if (reason == 0) return true;
  error = "cannot write " + path_ + ": " + std::strerror(reason);
  return false;
}

}  // namespace encoders
