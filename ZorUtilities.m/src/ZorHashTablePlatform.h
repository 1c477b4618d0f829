//===- ZorHashTablePlatform.h - Compiler-specific pieces of the core -*- C++ -*-===//
//
// Internal to the library: what the core's algorithm needs from the compiler
// and the target, kept apart so that ZorHashTableCore.h reads the same on
// every compiler: the branch hints and the remainder of a pointer value.
// tests/ZorHashTableDispatchTest.cpp pins the remainder against the plain
// modulo.
//
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEPLATFORM_H
#define ZORHASHTABLEPLATFORM_H

#include <cstdint>

// The inline halves are laid out as the straight line, the general halves as
// the branch away.
#if defined(__GNUC__)
#define ZOR_CORE_LIKELY(Condition) __builtin_expect(!!(Condition), 1)
#define ZOR_CORE_UNLIKELY(Condition) __builtin_expect(!!(Condition), 0)
#else
#define ZOR_CORE_LIKELY(Condition) (Condition)
#define ZOR_CORE_UNLIKELY(Condition) (Condition)
#endif

namespace ZorHashTablePlatform {

/// Value modulo Divisor (positive), as one division of the full width.
inline std::uintptr_t Remainder(std::uintptr_t Value, std::uintptr_t Divisor) {
#if defined(__clang__) && defined(__x86_64__)
  // clang's generic x86-64 tuning turns a 64-bit division into a test and a
  // 32-bit division when both operands fit: more instructions on every
  // lookup, and a branch that heap keys and tags take differently. The high
  // half is cleared inside the statement, so that no register has to hold a
  // zero around it.
  std::uint64_t Quotient = Value;
  std::uint64_t Result;
  __asm__("xorl %%edx, %%edx\n\tdivq %2"
          : "+a"(Quotient), "=&d"(Result)
          : "r"(std::uint64_t{Divisor})
          : "cc");
  return Result;
#else
  return Value % Divisor;
#endif
}

} // namespace ZorHashTablePlatform

#endif // ZORHASHTABLEPLATFORM_H
