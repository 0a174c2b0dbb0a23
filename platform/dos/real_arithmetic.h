#pragma once
// The real arithmetic of the DOS program, in integers (no coprocessor): what
// the compiler's software floating point and <cmath> call for. run_time.cpp
// gives them their library names.

namespace platform::dos {

// The double of an integer, exactly.
double RealFromInteger(int value);

// The nearest integer, halves away from zero (as lround).
long RoundToNearest(double value);

// sin(x), x in radians, for |x| < 2^31, to within about 2^-62 + |x| * 2^-64
// (pi/2 is held to 62 bits); NaN beyond, and for NaN and the infinities.
double Sine(double value);

}  // namespace platform::dos
