#include "encoders/output_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "encoders/file_identity.h"
#include "encoders/temporary_files.h"

namespace encoders {

namespace {

constexpr std::string_view kPagePrefix = "page-";
constexpr std::string_view kPageSuffix = ".png";
constexpr std::string_view kFinalName = "final.png";
constexpr std::string_view kScreenName = "screen.txt";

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

// The page whose picture has this name; none for any other name, such as
// page-1.png or page-0001.png, which are never written.
std::optional<uint64_t> PageNumber(std::string_view name) {
  if (!name.starts_with(kPagePrefix) || !name.ends_with(kPageSuffix)) return std::nullopt;
  const std::string_view digits = name.substr(kPagePrefix.size(), name.size() - kPagePrefix.size() - kPageSuffix.size());
  uint64_t page = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), page);
  if (failure != std::errc() || end != digits.data() + digits.size() || page == 0) return std::nullopt;
  if (PageFileName(page) != name) return std::nullopt;
  return page;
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

std::string PageFileName(uint64_t page) {
  char name[40];
  std::snprintf(name, sizeof name, "page-%03llu.png", static_cast<unsigned long long>(page));
  return name;
}

bool IsOwnName(std::string_view name) {
  return name == kFinalName || name == kScreenName || PageNumber(name).has_value();
}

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
  struct stat status {};
  if (reason == 0 && ::fstat(descriptor_, &status) != 0) reason = errno;
  if (reason != 0) {
    error = "cannot make the folder " + path + ": " + std::strerror(reason);
    return false;
  }
  identity_ = IdentityOf(status);
  // Held until the process ends, however it ends: a run that removed the
  // earlier files while another wrote would remove that run's pages.
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? path + " is being written by another run"
                                 : "cannot lock the folder " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OutputFolder::Holds(const std::string& path) const {
  const auto isThisFolder = [this](const std::string& folder) { return IdentityOfPath(folder) == identity_; };
  const auto holds = [&](const std::string& candidate) {
    const auto [folder, name] = FolderAndName(candidate);
    return (IsOwnName(name) || IsTemporaryName(name)) && isThisFolder(folder);
  };
  if (holds(path)) return true;
  // Where its links lead: the run would replace that file.
  const std::string resolved = ResolvedPath(path);
  return !resolved.empty() && holds(resolved);
}

bool OutputFolder::Write(const std::string& name, std::span<const uint8_t> bytes, std::string& error) {
  std::string temporary;
  const int file = CreateTemporary(descriptor_, name, temporary);
  int reason = file < 0 ? errno : 0;
  if (file >= 0) {
    if (!WriteAll(file, bytes)) reason = errno;
    if (::close(file) != 0 && reason == 0) reason = errno;
    if (reason == 0) {
      reason = CommitTemporary(descriptor_, temporary, name);
    } else {
      DiscardTemporary(descriptor_, temporary);
    }
  }
  if (reason != 0) {
    error = "cannot write " + path_ + "/" + name + ": " + std::strerror(reason);
    return false;
  }
  Record(name);
  return true;
}

void OutputFolder::Record(const std::string& name) {
  const std::lock_guard lock(mutex_);
  if (name == kFinalName) wroteFinal_ = true;
  if (name == kScreenName) wroteScreen_ = true;
  const std::optional<uint64_t> page = PageNumber(name);
  if (!page) return;
  if (*page <= highestPage_) {
    missingPages_.erase(*page);
    return;
  }
  // The encoder threads finish pages out of order, a few at most apart.
  for (uint64_t skipped = highestPage_ + 1; skipped < *page; ++skipped) missingPages_.insert(skipped);
  highestPage_ = *page;
}

bool OutputFolder::Wrote(const std::string& name) const {
  if (name == kFinalName) return wroteFinal_;
  if (name == kScreenName) return wroteScreen_;
  const std::optional<uint64_t> page = PageNumber(name);
  return page && *page <= highestPage_ && !missingPages_.contains(*page);
}

void OutputFolder::RemoveEarlierFiles() {
  if (descriptor_ < 0) return;
  const std::lock_guard lock(mutex_);
  ForEachName(descriptor_, [this](const std::string& name) {
    // A folder of one of these names is not ours to remove: unlinkat refuses it.
    if (IsOwnName(name) && !Wrote(name)) ::unlinkat(descriptor_, name.c_str(), 0);
    if (IsOwnName(TemporaryFor(name))) RemoveIfAbandoned(descriptor_, name);
  });
}

}  // namespace encoders
