#pragma once
// The PC's services as the DOS program calls them: software interrupts of
// the video BIOS (10h), the keyboard BIOS (16h) and DOS (21h), the I/O
// ports, and memory outside the program's segment (video memory, the BIOS
// data area). The compiled code keeps DS, ES and SS on the program's own
// segment; GS holds the graphics memory's segment, FS the text screen's.

#include <cstdint>

namespace platform::dos {

struct InterruptResult {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  bool carry;
};

// INT 10h, the video BIOS. Some BIOSes change BP, SI and DI in a mode set, so
// all three are kept around the call.
inline InterruptResult VideoBios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  asm volatile("pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\tint $0x10\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "memory", "cc");
  return {ax, bx, cx, dx, false};
}

// INT 16h, the keyboard BIOS; zero is its zero flag (AH = 01h: no key waiting).
inline uint16_t KeyboardBios(uint16_t ax, bool* zero = nullptr) {
  bool zeroFlag;
  asm volatile("int $0x16\n\tsetz %1" : "+a"(ax), "=qm"(zeroFlag) : : "memory", "cc");
  if (zero) *zero = zeroFlag;
  return ax;
}

// INT 21h, DOS; carry is set when the call failed, AX then holds the error.
inline InterruptResult Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  bool carry;
  asm volatile("int $0x21\n\tsetc %4" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=qm"(carry) : : "memory", "cc");
  return {ax, bx, cx, dx, carry};
}

// A near address in the program's segment, as DOS and the BIOS take it.
inline uint16_t NearAddress(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

inline void OutByte(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
inline uint8_t InByte(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void SetGraphicsSegment(uint16_t segment) { asm volatile("movw %0, %%gs" : : "r"(segment)); }
inline void SetTextSegment(uint16_t segment) { asm volatile("movw %0, %%fs" : : "r"(segment)); }

inline void PokeGraphics(uint16_t offset, uint8_t value) {
  asm volatile("movb %1, %%gs:(%%di)" : : "D"(offset), "q"(value) : "memory");
}
inline uint8_t PeekGraphics(uint16_t offset) {
  uint8_t value;
  asm volatile("movb %%gs:(%%di), %0" : "=q"(value) : "D"(offset));
  return value;
}

inline void PokeText(uint16_t offset, uint16_t cell) {
  asm volatile("movw %1, %%fs:(%%di)" : : "D"(offset), "r"(cell) : "memory");
}

// A byte of another segment (the BIOS data area at 40h).
inline uint8_t PeekFar(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovb %%es:(%%di), %0\n\tpopw %%es"
               : "=q"(value)
               : "r"(segment), "D"(offset)
               : "memory");
  return value;
}

// An interrupt vector: the handler's segment and offset.
struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};

inline FarPointer InterruptVector(uint8_t number) {
  uint16_t offset;
  uint16_t segment;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
               : "=b"(offset), "=r"(segment)
               : "a"(uint16_t{0x3500} | number)
               : "memory", "cc");
  return {offset, segment};
}

inline void SetInterruptVector(uint8_t number, FarPointer handler) {
  asm volatile("pushw %%ds\n\tmovw %2, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(uint16_t{0x2500} | number), "d"(handler.offset), "r"(handler.segment)
               : "memory", "cc");
}

inline uint16_t CodeSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

}  // namespace platform::dos
