#pragma once
// Bytes written into an opened OutputFile as they come: a pipe or a device
// gets them at once, a file takes its name when finished.

#include <cstdint>
#include <span>
#include <string>

#include "encoders/byte_sink.h"
#include "encoders/output_file.h"

namespace encoders {

class FileSink final : public ByteSink {
 public:
  explicit FileSink(OutputFile file);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool Write(std::span<const uint8_t> bytes, std::string& error) override;
  bool Finish(std::string& error) override;
  int64_t Bytes() const override { return file_.Bytes(); }

 private:
  bool Failed(std::string& error, int reason) const;

  OutputFile file_;
  int descriptor_ = -1;
};

}  // namespace encoders
