// The real arithmetic that the compiled C++ calls, for a 386 without a
// maths coprocessor: the program is built with software floating point, and
// the few operations it uses (an integer made a double, the sine, rounding)
// are worked out here in integers, as a run-time library of the period
// worked out its reals. The sine is computed in 62-bit fixed point, which is
// as exact as a double for the small arguments the wave plot gives.

#include "platform/dos/real_arithmetic.h"

#include <array>
#include <bit>
#include <cstdint>

namespace platform::dos {
namespace {

constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1023;
constexpr uint64_t kMantissaMask = (uint64_t{1} << kMantissaBits) - 1;
constexpr uint64_t kHiddenBit = uint64_t{1} << kMantissaBits;
constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kQuietNaN = 0x7FF8000000000000;
constexpr int kMaxExponentField = 0x7FF;

struct Decoded {
  bool negative;
  int exponent;       // unbiased: the value is mantissa * 2^(exponent - 52)
  uint64_t mantissa;  // with the hidden bit; 0 for zero
  bool finite;
};

Decoded Decode(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  const int field = static_cast<int>(bits >> kMantissaBits) & kMaxExponentField;
  Decoded decoded{(bits & kSignBit) != 0, field - kExponentBias, bits & kMantissaMask, field != kMaxExponentField};
  if (field != 0) {
    decoded.mantissa |= kHiddenBit;
  } else {
    decoded.exponent = 1 - kExponentBias;  // subnormal
  }
  return decoded;
}

int LeadingZeros(uint64_t value) {
  const auto high = static_cast<uint32_t>(value >> 32);
  return high != 0 ? std::countl_zero(high) : 32 + std::countl_zero(static_cast<uint32_t>(value));
}

// A double from a Q62 fraction (value / 2^62, at most 2), rounded to nearest.
double FromFixed(uint64_t value, bool negative) {
  if (value == 0) return negative ? -0.0 : 0.0;
  const int zeros = LeadingZeros(value);
  const uint64_t normalised = value << zeros;  // top bit set
  uint64_t mantissa = normalised >> 11;
  int exponent = 1 - zeros;
  if (normalised & (uint64_t{1} << 10)) ++mantissa;
  if (mantissa >> (kMantissaBits + 1)) {
    mantissa >>= 1;
    ++exponent;
  }
  return std::bit_cast<double>((negative ? kSignBit : 0) | uint64_t(exponent + kExponentBias) << kMantissaBits |
                               (mantissa & kMantissaMask));
}

// 128-bit unsigned arithmetic for the argument reduction, from 32-bit
// products (the 386 multiplies 32 by 32 bits).
struct Wide {
  uint64_t high;
  uint64_t low;
};

Wide Multiply(uint64_t a, uint64_t b) {
  const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32;
  const uint64_t b0 = static_cast<uint32_t>(b), b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | static_cast<uint32_t>(p00)};
}

uint64_t MultiplyHigh(uint64_t a, uint64_t b) { return Multiply(a, b).high; }

bool Less(Wide a, Wide b) { return a.high < b.high || (a.high == b.high && a.low < b.low); }

Wide Subtract(Wide a, Wide b) { return {a.high - b.high - (a.low < b.low), a.low - b.low}; }
Wide Add(Wide a, Wide b) {
  const uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low), low};
}

// Q62 product of two Q62 fractions below 2.
uint64_t MultiplyFixed(uint64_t a, uint64_t b) { return MultiplyHigh(a, b) << 2; }

constexpr int kFixedPoint = 62;
constexpr uint64_t kFixedOne = uint64_t{1} << kFixedPoint;
constexpr uint64_t kHalfPi = 0x6487ED5110B4611A;     // pi/2 in Q62
constexpr uint64_t kTwoOverPi = 0xA2F9836E4E441529;  // 2/pi in Q64

// The Taylor series of sine and cosine for 0 <= r <= pi/4 in Q62: the terms
// up to r^17 and r^18 fall below the fixed point's last bit.
constexpr int kLastTerm = 18;

// 1/n! in Q62 for n = 0..18, worked out by the compiler.
constexpr std::array<uint64_t, kLastTerm + 1> MakeInverseFactorials() {
  std::array<uint64_t, kLastTerm + 1> inverses{};
  uint64_t factorial = 1;
  for (int n = 0; n <= kLastTerm; ++n) {
    if (n > 1) factorial *= static_cast<uint64_t>(n);
    inverses[n] = kFixedOne / factorial;
  }
  return inverses;
}
constexpr std::array<uint64_t, kLastTerm + 1> kInverseFactorials = MakeInverseFactorials();

uint64_t Series(uint64_t r, int firstPower) {
  const uint64_t square = MultiplyFixed(r, r);
  uint64_t sum = 0;
  for (int power = kLastTerm - (kLastTerm - firstPower) % 2; power >= firstPower; power -= 2) {
    sum = kInverseFactorials[power] - MultiplyFixed(square, sum);
  }
  return firstPower == 1 ? MultiplyFixed(r, sum) : sum;
}

// Arguments of 2^31 and more have too few of their bits left after the
// reduction by pi/2 in this fixed point; the wave plot's are below 101.
constexpr int kLargestExponent = 30;
// Below 2^-26, sin(x) is x to a double's precision.
constexpr int kSmallestExponent = -27;

}  // namespace

double RealFromInteger(int value) {
  if (value == 0) return 0.0;
  const bool negative = value < 0;
  const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  const int zeros = std::countl_zero(magnitude);
  const uint64_t mantissa = uint64_t{magnitude} << (kMantissaBits - 31 + zeros);
  return std::bit_cast<double>((negative ? kSignBit : 0) | uint64_t(kExponentBias + 31 - zeros) << kMantissaBits |
                               (mantissa & kMantissaMask));
}

long RoundToNearest(double value) {
  const Decoded x = Decode(value);
  if (x.mantissa == 0 || x.exponent < -1) return 0;
  uint64_t magnitude;
  if (x.exponent >= kMantissaBits) {
    magnitude = x.mantissa << (x.exponent - kMantissaBits);
  } else {
    const int shift = kMantissaBits - x.exponent;
    magnitude = (x.mantissa + (uint64_t{1} << (shift - 1))) >> shift;
  }
  const auto result = static_cast<long>(magnitude);
  return x.negative ? -result : result;
}

double Sine(double value) {
  const Decoded x = Decode(value);
  if (!x.finite || x.exponent > kLargestExponent) return std::bit_cast<double>(kQuietNaN);
  if (x.exponent < kSmallestExponent) return value;

  // |x| in Q62, then x = k * pi/2 + r with 0 <= r < pi/2.
  const int shift = x.exponent - kMantissaBits + kFixedPoint;
  const Wide argument = shift >= 0 ? Wide{shift == 0 ? 0 : x.mantissa >> (64 - shift), x.mantissa << shift}
                                   : Wide{0, x.mantissa >> -shift};
  const uint64_t q30 = argument.high << 32 | argument.low >> 32;
  uint64_t quadrants = MultiplyHigh(q30, kTwoOverPi) >> (kFixedPoint - 32);
  Wide rest = Subtract(argument, Multiply(quadrants, kHalfPi));
  if (Less(argument, Multiply(quadrants, kHalfPi))) {
    --quadrants;
    rest = Add(rest, Wide{0, kHalfPi});
  }
  while (!Less(rest, Wide{0, kHalfPi})) {
    ++quadrants;
    rest = Subtract(rest, Wide{0, kHalfPi});
  }

  // Beyond pi/4 the other function of pi/2 - r is nearer its series' start.
  uint64_t r = rest.low;
  bool cosine = quadrants & 1;
  if (r > kHalfPi / 2) {
    r = kHalfPi - r;
    cosine = !cosine;
  }
  const uint64_t magnitude = Series(r, cosine ? 0 : 1);
  return FromFixed(magnitude, x.negative != ((quadrants & 2) != 0));
}

}  // namespace platform::dos
