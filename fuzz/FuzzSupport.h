//===- FuzzSupport.h - Input decoding and checks for the fuzzers -*- C++ -*-===//
//
// What every differential fuzzer shares: a reader that turns the fuzzer's
// bytes into operation codes and arguments, and the check that ends the
// process on the first disagreement between the library and its model.
//
// Reading past the end of the input gives zeros, so every byte string is a
// valid program and a shrinking fuzzer never makes an input unreadable. A
// failed check prints the condition and calls std::abort(), which libFuzzer
// reports as a crash together with the input that caused it; the corpus
// replay dies the same way.
//
//===----------------------------------------------------------------------===//
#ifndef ZORFUZZ_FUZZSUPPORT_H
#define ZORFUZZ_FUZZSUPPORT_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ZorTestTables.h"

namespace ZorFuzz {

[[noreturn]] inline void Fail(const char* Condition, const char* File, int Line) {
  std::fprintf(stderr, "%s:%d: library and model disagree: %s\n", File, Line, Condition);
  std::fflush(stderr);
  std::abort();
}

/// Aborts unless Condition holds. Evaluated in every build, never compiled out.
#define ZOR_FUZZ_CHECK(Condition)                                                                  \
  ((Condition) ? static_cast<void>(0) : ::ZorFuzz::Fail(#Condition, __FILE__, __LINE__))

/// Aborts on the Mismatch a ZorTest check returns.
#define ZOR_FUZZ_AGREES(Check)                                                                     \
  do {                                                                                             \
    const ::ZorTest::Mismatch Found = (Check);                                                     \
    if (Found) {                                                                                   \
      std::fprintf(stderr, "position %d:\n", Found.Position);                                      \
      ::ZorFuzz::Fail(Found.What, __FILE__, __LINE__);                                             \
    }                                                                                              \
  } while (0)

/// Sequential reader over the fuzzer's bytes.
class Input {
public:
  Input(const std::uint8_t* Data, std::size_t Size) : Data(Data), Size(Size), Offset(0) {}

  bool Empty() const { return Offset >= Size; }

  std::uint8_t Byte() { return Offset < Size ? Data[Offset++] : 0; }

  std::uint32_t U16() {
    const std::uint32_t Low = Byte();
    return Low | static_cast<std::uint32_t>(Byte()) << 8;
  }

  std::uint32_t U32() {
    const std::uint32_t Low = U16();
    return Low | U16() << 16;
  }

  /// A position to ask a table of NbElems elements about: mostly -1 to
  /// NbElems + 1, so that hits and both kinds of miss are frequent, and now
  /// and then the extremes of int.
  int Position(int NbElems) {
    const std::uint8_t Code = Byte();
    switch (Code) {
    case 255:
      return INT_MIN;
    case 254:
      return INT_MAX;
    case 253:
      return -1000;
    default:
      return Code % (NbElems + 3) - 1;
    }
  }

private:
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Offset;
};

using ZorTest::Ptr;
using ZorTest::Stale;
using ZorTest::Value;

} // namespace ZorFuzz

#endif // ZORFUZZ_FUZZSUPPORT_H
