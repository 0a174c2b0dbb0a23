#pragma once
// Bits written from the least significant bit of each byte on, as deflate
// and GIF's LZW both store their codes.

#include <bit>
#include <cstdint>
#include <cstring>

namespace encoders {

static_assert(std::endian::native == std::endian::little, "the pending bits are stored little-endian");

// Every put stores eight bytes and moves on by the whole bytes filled,
// without a test: the output needs 8 bytes to spare at its end.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}

  // The count lowest bits of value, count at most 56.
  void Put(uint64_t value, int count) {
    pending_ |= value << count_;
    count_ += count;
    std::memcpy(out_, &pending_, sizeof pending_);
    const int bytes = count_ >> 3;
    out_ += bytes;
    pending_ >>= 8 * bytes;
    count_ &= 7;
  }

  // Where the next whole byte goes.
  const uint8_t* End() const { return out_; }

  // The last bits, filled up to a whole byte; returns the end of the output.
  uint8_t* Finish() {
    if (count_ > 0) *out_++ = static_cast<uint8_t>(pending_);
    return out_;
  }

 private:
  uint8_t* out_;
  uint64_t pending_ = 0;  // fewer than 8 bits between puts
  int count_ = 0;
};

}  // namespace encoders
