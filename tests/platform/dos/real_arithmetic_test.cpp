// The DOS program's real arithmetic, built here for this machine, against
// the C library's: the sine, rounding and integer conversion that the wave
// plot's shift table is made from.

#include "platform/dos/real_arithmetic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using platform::dos::RealFromInteger;
using platform::dos::RoundToNearest;
using platform::dos::Sine;

TEST(DosRealArithmetic, ShiftTableIsTheLibrarys) {
  for (int x = 0; x <= 100; ++x) {
    EXPECT_EQ(RoundToNearest(Sine(RealFromInteger(x))), std::lround(std::sin(x))) << x;
  }
}

TEST(DosRealArithmetic, SineAgreesWithTheLibrary) {
  const double arguments[] = {0.0,    -0.0,   1e-9,   -3e-8,       0.5,      0.785398, 0.7854, 1.0,
                              1.5,    1.5708, 2.0,    3.14159265,  3.1416,   -1.0,     -4.5,   6.2831853,
                              22.0,   355.0,  1e3,    -12345.678,  1048576.5, 1e9,     -2e9,   2147483000.0};
  for (const double x : arguments) {
    const double expected = std::sin(x);
    // pi/2 is held to 62 bits: each of the |x| / (pi/2) quadrants taken away
    // adds its error.
    EXPECT_NEAR(Sine(x), expected, 2e-16 + std::abs(x) * 1e-19) << x;
  }
  for (int i = -2000; i <= 2000; ++i) {
    const double x = i / 64.0 + i * 1e-7;
    EXPECT_NEAR(Sine(x), std::sin(x), 2e-16 + std::abs(std::sin(x)) * 4e-16) << x;
  }
}

TEST(DosRealArithmetic, SineBeyondItsRangeIsNotANumber) {
  for (const double x : {std::ldexp(1.0, 31), -1e12, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(Sine(x))) << x;
  }
}

TEST(DosRealArithmetic, RoundsHalvesAwayFromZero) {
  for (const double x : {0.0, 0.49999999999999994, 0.5, -0.5, 1.5, 2.5, -2.5, 0.989, -0.959, 7.0, 1e9 + 0.5,
                         -2147483647.0, 4503599627370495.5, 1e-300}) {
    EXPECT_EQ(RoundToNearest(x), std::lround(x)) << x;
  }
}

TEST(DosRealArithmetic, IntegersBecomeExactDoubles) {
  for (const int value : {0, 1, -1, 7, 100, 65535, -65536, 123456789, INT_MAX, INT_MIN}) {
    EXPECT_EQ(RealFromInteger(value), static_cast<double>(value)) << value;
  }
}

}  // namespace
