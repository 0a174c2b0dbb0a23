#pragma once
// The folder that wello-render writes into, left holding one run's files:
// made with its parents when missing; held by one run at a time (a lock on
// the folder, which goes when the process ends); every file written under a
// temporary name and renamed over its own name only when complete, so that
// no reader sees half a picture and no link planted in the folder is
// written through; and at the end the earlier page-NNN.png, final.png and
// screen.txt that this run did not write removed, with the temporaries that
// interrupted runs left. Nothing else in the folder is touched.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "encoders/file_identity.h"

namespace encoders {

// The name of the picture of a page: page-001.png, ..., page-1000.png.
std::string PageFileName(uint64_t page);

// Whether name is one the folder's runs write: a page's, final.png or
// screen.txt.
bool IsOwnName(std::string_view name);

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Makes path and its missing parents, opens it and holds it for this run.
  // On failure, error says which folder and the system's reason, or that
  // another run holds it.
  bool Open(const std::string& path, std::string& error);

  // Whether path names a file in the folder that a run writes or removes
  // (one of its own names or their temporaries), as it stands or once its
  // links are followed: the run replaces or removes that file, so it can be
  // neither the file viewed nor another one written.
  bool Holds(const std::string& path) const;

  // Writes bytes as the file name in the folder, replacing what had that
  // name. Safe from several threads at once. On failure, error names the
  // file and the system's reason, and no file of that name is left changed.
  bool Write(const std::string& name, std::span<const uint8_t> bytes, std::string& error);

  // Removes the files of the names this tool writes that this run did not,
  // and the temporaries of runs that no longer run (that nobody holds).
  void RemoveEarlierFiles();

 private:
  void Record(const std::string& name);
  bool Wrote(const std::string& name) const;

  std::string path_;
  int descriptor_ = -1;
  FileIdentity identity_;
  std::mutex mutex_;
  // The pages written: every number up to highestPage_ but the few written
  // out of order or not at all, so that memory does not grow with the pages.
  uint64_t highestPage_ = 0;
  std::set<uint64_t> missingPages_;
  bool wroteFinal_ = false;
  bool wroteScreen_ = false;
};

}  // namespace encoders
