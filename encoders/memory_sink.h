#pragma once
// Bytes kept in memory, for a file made where there is no file system to
// write it into (the web page, which hands it to the browser).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoders/byte_sink.h"

namespace encoders {

class MemorySink final : public ByteSink {
 public:
  // Goes on from the bytes given.
  explicit MemorySink(std::vector<uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}

  bool Write(std::span<const uint8_t> bytes, std::string&) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }
  bool Finish(std::string&) override { return true; }
  int64_t Bytes() const override { return int64_t(bytes_.size()); }

  const std::vector<uint8_t>& Held() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace encoders
