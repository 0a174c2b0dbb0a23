#include "encoders/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

namespace encoders {

namespace {

// mkdir -p: each missing folder on the way, from the top down.
int MakeFolders(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  const std::size_t slash = path.find_last_of('/', path.find_last_not_of('/'));
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakeFolders(path.substr(0, slash)); error != 0) return error;
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

bool IsOurName(const std::string& name) {
  static const std::regex ours("page-[0-9]+\\.png|final\\.png|screen\\.txt");
  return std::regex_match(name, ours);
}

bool WriteAll(int descriptor, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    bytes = bytes.subspan(std::size_t(written));
  }
  return true;
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool OutputFolder::Open(const std::string& path, std::string& error) {
  path_ = path;
  int reason = MakeFolders(path);
  if (reason == 0) {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) reason = errno;
  }
  if (reason == 0) return true;
  error = "cannot make the folder " + path + ": " + std::strerror(reason);
  return false;
}

bool OutputFolder::Write(const std::string& name, std::span<const uint8_t> bytes, std::string& error) {
  std::string temporary;
  {
    const std::lock_guard lock(mutex_);
    temporary = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(temporaries_++) + ".tmp";
  }
  // O_EXCL: a fresh file of our own, never one that a link points to.
  const int file = ::openat(descriptor_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int reason = file < 0 ? errno : 0;
  if (file >= 0) {
    if (!WriteAll(file, bytes)) reason = errno;
    if (::close(file) != 0 && reason == 0) reason = errno;
    if (reason == 0 && ::renameat(descriptor_, temporary.c_str(), descriptor_, name.c_str()) != 0) reason = errno;
    if (reason != 0) ::unlinkat(descriptor_, temporary.c_str(), 0);
  }
  if (reason != 0) {
    error = "cannot write " + path_ + "/" + name + ": " + std::strerror(reason);
    return false;
  }
  const std::lock_guard lock(mutex_);
  written_.insert(name);
  return true;
}

void OutputFolder::RemoveEarlierFiles() {
  if (descriptor_ < 0) return;
  DIR* folder = ::fdopendir(::dup(descriptor_));
  if (!folder) return;
  const std::lock_guard lock(mutex_);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    // A folder of one of these names is not ours to remove: unlinkat refuses it.
    if (IsOurName(name) && !written_.contains(name)) ::unlinkat(descriptor_, name.c_str(), 0);
  }
  ::closedir(folder);
}

}  // namespace encoders
