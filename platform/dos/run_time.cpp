// What the compiled C++ needs of a run-time library, for a program with no
// library of its own: the memory functions the compiler calls, the real
// arithmetic under its library names, the one file object's storage, and
// static objects that are never destroyed (the program ends through DOS,
// with nothing to tear down).

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/dos/real_arithmetic.h"

extern "C" {

double __floatsidf(int value) { return platform::dos::RealFromInteger(value); }
long lround(double value) { return platform::dos::RoundToNearest(value); }
double sin(double value) { return platform::dos::Sine(value); }

void* memset(void* destination, int value, std::size_t count) {
  auto* bytes = static_cast<uint8_t*>(destination);
  while (count-- != 0) *bytes++ = static_cast<uint8_t>(value);
  return destination;
}

void* memcpy(void* destination, const void* source, std::size_t count) {
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = static_cast<const uint8_t*>(source);
  while (count-- != 0) *to++ = *from++;
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = static_cast<const uint8_t*>(source);
  if (to < from) return memcpy(destination, source, count);
  while (count-- != 0) to[count] = from[count];
  return destination;
}

int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;

[[noreturn]] void __cxa_pure_virtual() { __builtin_trap(); }

}  // extern "C"

namespace {

// The program allocates once: the open file. Room for a few objects of that
// size, handed out in turn and never given back.
alignas(std::max_align_t) uint8_t heap[64];
std::size_t heapUsed = 0;

}  // namespace

void* operator new(std::size_t size) {
  const std::size_t rounded = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  if (rounded > sizeof heap - heapUsed) __builtin_trap();
  void* block = heap + heapUsed;
  heapUsed += rounded;
  return block;
}

void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}

// A string view's bounds check, which the viewer's views never fail.
namespace std {
void __throw_out_of_range_fmt(const char*, ...) { __builtin_trap(); }
}  // namespace std
