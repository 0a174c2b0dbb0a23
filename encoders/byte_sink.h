#pragma once
// Where an encoder's bytes go as it makes them: a file (see file_sink.h) or
// memory (see memory_sink.h).

#include <cstdint>
#include <span>
#include <string>

namespace encoders {

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // The next bytes; false once they could not be written, with error
  // saying why.
  virtual bool Write(std::span<const uint8_t> bytes, std::string& error) = 0;
  // Every byte is written: a file takes its name.
  virtual bool Finish(std::string& error) = 0;
  // The size of what was finished; 0 where it is not known (a pipe).
  virtual int64_t Bytes() const = 0;
};

}  // namespace encoders
