#pragma once
// The folder that wello-render writes into, left holding one run's files:
// made with its parents when missing; every file written under a temporary
// name and renamed over its own name only when complete, so that no reader
// sees half a picture and no link planted in the folder is written through;
// and at the end the earlier page-*.png, final.png and screen.txt that this
// run did not write removed. Nothing else in the folder is touched.

#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <string>

namespace encoders {

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Makes path and its missing parents, and opens it. On failure, error says
  // which folder and the system's reason.
  bool Open(const std::string& path, std::string& error);

  // Writes bytes as the file name in the folder, replacing what had that
  // name. Safe from several threads at once. On failure, error names the
  // file and the system's reason, and no file of that name is left changed.
  bool Write(const std::string& name, std::span<const uint8_t> bytes, std::string& error);

  // Removes the files of the names this tool writes that this run did not.
  void RemoveEarlierFiles();

 private:
  std::string path_;
  int descriptor_ = -1;
  std::mutex mutex_;
  std::set<std::string> written_;
  unsigned temporaries_ = 0;
};

}  // namespace encoders
