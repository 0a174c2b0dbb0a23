#pragma once
// A file that a run writes beside OUTDIR (the animation), named on the
// command line. A regular file, or a name not yet taken, is written under a
// temporary name in its folder (the folder of the file a link leads to) and
// takes its name only when complete. A pipe or a device such as /dev/null or
// /dev/stdout (standard output itself) is written into as it goes, as the
// shell's > would. A folder, a terminal, a block device or a socket is
// refused.

#include <cstdint>
#include <string>

namespace encoders {

class OutputFile {
 public:
  enum class Opened { kYes, kRefused, kFailed };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;

  // Opens path for writing; on refusal or failure error names it and says
  // why. A pipe's open waits for its reader, as the shell's does.
  Opened Open(const std::string& path, std::string& error);

  // Hands the open file to its writer, which closes it.
  int TakeDescriptor();
  const std::string& Path() const { return path_; }

  // Once the writer has closed it: the file takes its name.
  bool Commit(std::string& error);

  // The size of a committed file; 0 for one written into directly.
  int64_t Bytes() const { return bytes_; }

 private:
  void Release();

  std::string path_;       // as given
  std::string name_;       // the file's name in folder_
  std::string temporary_;  // empty when written into directly
  int folder_ = -1;
  int descriptor_ = -1;    // until taken
  int64_t bytes_ = 0;
};

}  // namespace encoders
