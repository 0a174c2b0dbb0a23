#pragma once
// What the encoders ask of the CPU's vector registers. igzip's AVX2 code
// returns with the upper halves of the registers still in use, and SSE code
// that runs after it (the 4-bit packing, the page deflate's comparisons)
// then takes several times as long on CPUs that keep those halves until
// they are cleared.

namespace encoders {

// Whether the CPU has AVX2; asked once.
bool CpuHasAvx2();

// Clears the upper halves of the vector registers where the CPU has AVX;
// called after igzip, before SSE code runs again.
void ClearUpperVectorHalves();

}  // namespace encoders
