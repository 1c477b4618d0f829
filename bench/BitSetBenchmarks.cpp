//===- BitSetBenchmarks.cpp - ZorBitSet and its peers ----------------------===//
//
// bitset/<container>/<operation>/<bits>, operations:
//   test-seq, set-seq   every bit of a set of that many bits, in order
//   test-rand, set-rand 2^20 random bits of it
//   grow                a new set grown one bit at a time up to that size
//   set-all             every bit at once
//   small               a default set made, used below bit 64, destroyed
//                       (one op = the whole cycle; "allocs" counts operator
//                       new calls per cycle)
// The baseline is boost::dynamic_bitset. "ZorBitSet-exported" calls the
// library's exported out-of-line Test and Set, as binaries linked before
// those members were inline in the header do.
//
//===----------------------------------------------------------------------===//
#include "BenchSupport.h"
#include "TableBench.h"

#include "ZorBitSet.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <dlfcn.h>
#include <random>
#include <vector>

#if defined(ZOR_BENCH_HAVE_BOOST)
#include <boost/dynamic_bitset.hpp>
#endif
#if defined(ZOR_BENCH_HAVE_LLVM)
#include <llvm/ADT/SmallBitVector.h>
#endif

namespace ZorBench {

namespace {

// Adapters: a default (small) set, a set of Bits clear bits, and the
// operations. Grow appends bit number Bit, which is the current size.
class ZorAdapter {
public:
  ZorAdapter() = default;
  explicit ZorAdapter(unsigned Bits) : S(Bits) {}
  void Set(unsigned Bit) { S.Set(Bit, 1); }
  bool Test(unsigned Bit) const { return S.Test(Bit) != 0; }
  void SetAll() { S.SetAllBits(1); }
  // Growing and setting are the same call here: writing a bit past the current end is what this
  // set relies on to get larger. The argument therefore matters, unlike in the adapters that
  // append with push_back.
  void Grow(unsigned Bit) { S.Set(Bit, 1); }

private:
  ZorBitSet S;
};

// The library's own out-of-line copies of the inline members, found by their
// exported names. A member function takes the object as its first argument.
using TestFunction = unsigned char (*)(const ZorBitSet*, unsigned int);
using SetFunction = void (*)(ZorBitSet*, unsigned int, unsigned char);
// Both pointers stay null until FindExportedMembers succeeds, and ZorExportedAdapter calls through
// them without a test, so that adapter must not be used before then.
TestFunction ExportedTest = nullptr;
SetFunction ExportedSet = nullptr;

// Fills both function pointers or neither: each early return comes before the first copy, so a
// false result leaves them as they were.
bool FindExportedMembers() {
  // RTLD_NOLOAD yields a handle only if the library is already in the process. The functions found
  // are thus those of the copy this program runs with, and a second one is never loaded just for
  // the measurement.
  void* Library = dlopen(ZOR_BENCH_LIBRARY_SONAME, RTLD_NOW | RTLD_NOLOAD);
  if (!Library)
    return false;
  // The mangled names encode the class, constness and parameter types. If the library changed one
  // of these signatures, the lookup would return null instead of a function that expects other
  // arguments.
  void* Test = dlsym(Library, "_ZNK9ZorBitSet4TestEj");
  void* Set = dlsym(Library, "_ZN9ZorBitSet3SetEjh");
  if (!Test || !Set)
    return false;
  // dlsym returns an object pointer, and standard C++ does not guarantee a cast from that to a
  // function pointer. Copying the bytes avoids the cast; it needs both pointer kinds to have the
  // same size, as on POSIX systems.
  std::memcpy(&ExportedTest, &Test, sizeof Test);
  std::memcpy(&ExportedSet, &Set, sizeof Set);
  return true;
}

// Differs from ZorAdapter only in how single bits are read and written: through a pointer the
// compiler cannot inline. Construction and SetAll use the same calls in both, so a gap between the
// two in the test and set rows comes from the call path.
class ZorExportedAdapter {
public:
  ZorExportedAdapter() = default;
  explicit ZorExportedAdapter(unsigned Bits) : S(Bits) {}
  void Set(unsigned Bit) { ExportedSet(&S, Bit, 1); }
  bool Test(unsigned Bit) const { return ExportedTest(&S, Bit) != 0; }
  void SetAll() { S.SetAllBits(1); }
  void Grow(unsigned Bit) { ExportedSet(&S, Bit, 1); }

private:
  ZorBitSet S;
};

/// boost::dynamic_bitset and llvm::SmallBitVector, which share these
/// members.
template <class BitVector> class BitVectorAdapter {
public:
  // The default-constructed peer of a 64-bit inline set: 64 bits.
  BitVectorAdapter() : S(64) {}
  explicit BitVectorAdapter(unsigned Bits) : S(Bits) {}
  void Set(unsigned Bit) { S.set(Bit); }
  bool Test(unsigned Bit) const { return S.test(Bit); }
  void SetAll() { S.set(); }
  // The bit number is ignored because push_back appends at the current size. The result is right
  // only if the set starts empty and the caller passes 0, 1, 2 and so on without gaps.
  void Grow(unsigned) { S.push_back(true); }

private:
  BitVector S;
};

class VectorBoolAdapter {
public:
  VectorBoolAdapter() : S(64) {}
  explicit VectorBoolAdapter(unsigned Bits) : S(Bits) {}
  // operator[] does no bounds check and does not enlarge the vector, so Bit must be below the
  // current size.
  void Set(unsigned Bit) { S[Bit] = true; }
  bool Test(unsigned Bit) const { return S[Bit]; }
  // Assigning the current size keeps the length unchanged and overwrites the elements in the
  // storage already held.
  void SetAll() { S.assign(S.size(), true); }
  void Grow(unsigned) { S.push_back(true); }

private:
  std::vector<bool> S;
};

// Adapters that start empty for growth; the library's default set starts
// with 64 bits, which Grow sets again.
template <class A> A MakeEmpty() {
  // The peers need A(0), because their default constructor already holds 64 bits. Growing such a
  // set to 100 bits would end at 164, with bits 0 to 63 still clear, and the growth check in
  // Verify would fail.
  if constexpr (std::is_same_v<A, ZorAdapter> || std::is_same_v<A, ZorExportedAdapter>)
    return A();
  else
    return A(0);
}

// The seed depends on the size alone, so every container sees the same sequence at a given size.
// Bits must not be zero, since it is the divisor below; the results lie in 0 to Bits - 1 and may
// repeat.
std::vector<unsigned> RandomBits(unsigned Bits) {
  std::mt19937_64 Random(0xB175ull + Bits);
  std::vector<unsigned> Indexes(1u << 20);
  for (unsigned& Index : Indexes)
    Index = static_cast<unsigned>(Random() % Bits);
  return Indexes;
}

// The small cycle: make, set three bits below 64, test four, destroy.
template <class A> int SmallCycle() {
  A S;
  S.Set(3);
  S.Set(40);
  S.Set(63);
  // Bit 17 was never set and must read 0, so the sum is 3, the value Verify expects. Returning the
  // sum also gives callers a result that depends on all four reads.
  return S.Test(3) + S.Test(40) + S.Test(63) + S.Test(17);
}

// Runs the adapter through the operations that are timed later, before any benchmark of that size
// is registered. The three parts are a sparse pattern, setting everything, and growth from empty,
// followed by the small cycle.
template <class A> void Verify(const std::string& Name, unsigned Bits) {
  const std::string Where = Name + " (" + std::to_string(Bits) + " bits)";
  A S(Bits);
  // Setting only every third bit (0, 3, 6 and so on) leaves clear neighbours, so the read-back
  // catches a Set that touches other bits as well as one that does nothing.
  for (unsigned Bit = 0; Bit < Bits; Bit += 3)
    S.Set(Bit);
  for (unsigned Bit = 0; Bit < Bits; ++Bit)
    Check(S.Test(Bit) == (Bit % 3 == 0), Where, "a bit reads wrong after Set");
  S.SetAll();
  for (unsigned Bit = 0; Bit < Bits; ++Bit)
    Check(S.Test(Bit), Where, "a bit is clear after setting all");
  A Grown = MakeEmpty<A>();
  for (unsigned Bit = 0; Bit < Bits; ++Bit)
    Grown.Grow(Bit);
  // Reading starts only after the last growth step, so bits lost when the storage was enlarged
  // show up too.
  for (unsigned Bit = 0; Bit < Bits; ++Bit)
    Check(Grown.Test(Bit), Where, "a bit is clear after growth");
  Check(SmallCycle<A>() == 3, Where, "the small cycle");
}

// Verifies and registers one container at every configured size. The random indexes and the
// allocation count are prepared here, at registration, and so stay out of the timed loops.
template <class A> void AddBitSet(const std::string& Name, bool OnlyTestAndSet = false) {
  const Config& C = GetConfig();
  const std::string Prefix = "bitset/" + Name + "/";
  for (const int Size : C.BitSetSizes) {
    const auto Bits = static_cast<unsigned>(Size);
    // Sizes above 2^20 are verified on a set of 1,048,576 bits instead. Verify makes three passes
    // of checks over the bits, and each check builds a string for its message, so the cap bounds
    // the time spent here.
    Verify<A>(Name, std::min(Bits, 1u << 20));
    const std::string Suffix = "/" + std::to_string(Size);
    // The registered lambdas run after this loop iteration has ended. Each holds its own
    // shared_ptr, which keeps the indexes alive and lets both random benchmarks use one vector of
    // 2^20 entries.
    auto Random = std::make_shared<std::vector<unsigned>>(RandomBits(Bits));
    const double NbRandom = static_cast<double>(Random->size());

    Configure(benchmark::RegisterBenchmark((Prefix + "test-seq" + Suffix).c_str(),
                                           [Bits](benchmark::State& State) {
                                             // Filling happens before the timed loop. With every
                                             // third bit set, the count for 64 bits is 22, so the
                                             // reads return a mix of ones and zeros.
                                             A S(Bits);
                                             for (unsigned Bit = 0; Bit < Bits; Bit += 3)
                                               S.Set(Bit);
                                             for (auto _ : State) {
                                               unsigned Count = 0;
                                               for (unsigned Bit = 0; Bit < Bits; ++Bit)
                                                 Count += S.Test(Bit);
                                               // Marks the count as used; otherwise the compiler
                                               // could drop the whole inner loop.
                                               benchmark::DoNotOptimize(Count);
                                             }
                                             State.counters["ops"] = Bits;
                                           }),
              C.Iterations(Bits), false);
    Configure(benchmark::RegisterBenchmark((Prefix + "test-rand" + Suffix).c_str(),
                                           [Bits, Random](benchmark::State& State) {
                                             A S(Bits);
                                             for (unsigned Bit = 0; Bit < Bits; Bit += 3)
                                               S.Set(Bit);
                                             for (auto _ : State) {
                                               unsigned Count = 0;
                                               for (const unsigned Bit : *Random)
                                                 Count += S.Test(Bit);
                                               benchmark::DoNotOptimize(Count);
                                             }
                                             State.counters["ops"] =
                                                 static_cast<double>(Random->size());
                                           }),
              C.Iterations(NbRandom), false);
    Configure(benchmark::RegisterBenchmark((Prefix + "set-seq" + Suffix).c_str(),
                                           [Bits](benchmark::State& State) {
                                             // The set is built once at full size and kept across
                                             // iterations. From the second iteration on the bits
                                             // are already set, so this times plain writes without
                                             // growth or allocation.
                                             A S(Bits);
                                             for (auto _ : State) {
                                               for (unsigned Bit = 0; Bit < Bits; ++Bit)
                                                 S.Set(Bit);
                                               // A compiler barrier: it discourages merging or
                                               // dropping the stores of successive passes, which
                                               // all write the same values.
                                               benchmark::ClobberMemory();
                                             }
                                             State.counters["ops"] = Bits;
                                           }),
              C.Iterations(Bits), false);
    Configure(benchmark::RegisterBenchmark((Prefix + "set-rand" + Suffix).c_str(),
                                           [Bits, Random](benchmark::State& State) {
                                             A S(Bits);
                                             for (auto _ : State) {
                                               for (const unsigned Bit : *Random)
                                                 S.Set(Bit);
                                               benchmark::ClobberMemory();
                                             }
                                             State.counters["ops"] =
                                                 static_cast<double>(Random->size());
                                           }),
              C.Iterations(NbRandom), false);
    if (OnlyTestAndSet)
      continue;
    Configure(benchmark::RegisterBenchmark((Prefix + "grow" + Suffix).c_str(),
                                           [Bits](benchmark::State& State) {
                                             for (auto _ : State) {
                                               // Made inside the timed loop, so construction, each
                                               // enlargement and destruction are part of the cost
                                               // divided over the Bits operations.
                                               A S = MakeEmpty<A>();
                                               for (unsigned Bit = 0; Bit < Bits; ++Bit)
                                                 S.Grow(Bit);
                                               benchmark::DoNotOptimize(S.Test(Bits - 1));
                                             }
                                             State.counters["ops"] = Bits;
                                           }),
              C.Iterations(Bits), false);
    Configure(benchmark::RegisterBenchmark((Prefix + "set-all" + Suffix).c_str(),
                                           [Bits](benchmark::State& State) {
                                             A S(Bits);
                                             for (auto _ : State) {
                                               S.SetAll();
                                               benchmark::ClobberMemory();
                                             }
                                             // One call counts as one operation in the report,
                                             // while the iteration count is derived from 64 bits
                                             // per operation: at 6,400 bits an iteration is
                                             // budgeted as 100 operations. Larger sets therefore
                                             // get fewer iterations.
                                             State.counters["ops"] = 1;
                                           }),
              C.Iterations(Bits / 64.0), false);
  }
  if (OnlyTestAndSet)
    return;
  // The counter is read around one complete cycle, destruction included, outside any timing. Only
  // operator new is counted, so memory obtained by calling malloc directly would not appear.
  const std::uint64_t Before = OperatorNewCalls();
  benchmark::DoNotOptimize(SmallCycle<A>());
  const double Allocations = static_cast<double>(OperatorNewCalls() - Before);
  // Registered once per container, outside the size loop, because the cycle uses a default set
  // whatever sizes are configured.
  Configure(benchmark::RegisterBenchmark((Prefix + "small/64").c_str(),
                                         [Allocations](benchmark::State& State) {
                                           for (auto _ : State)
                                             benchmark::DoNotOptimize(SmallCycle<A>());
                                           State.counters["ops"] = 1;
                                           State.counters["allocs"] = Allocations;
                                         }),
            C.Iterations(1), false);
}

} // namespace

void RegisterBitSetBenchmarks() {
  AddBitSet<ZorAdapter>(Role("bitset", "ZorBitSet"));
  // The lookup has to come before AddBitSet, which calls Verify at once and so goes through the
  // pointers during registration. On failure only this variant is left out, with a message, and
  // the others still run.
  if (FindExportedMembers())
    AddBitSet<ZorExportedAdapter>("ZorBitSet-exported", true);
  else
    std::fprintf(stderr, "zor_bench: the library's exported ZorBitSet::Test/Set were not found\n");
#if defined(ZOR_BENCH_HAVE_BOOST)
  AddBitSet<BitVectorAdapter<boost::dynamic_bitset<>>>(
      Role("bitset-peer", "boost::dynamic_bitset"));
#endif
#if defined(ZOR_BENCH_HAVE_LLVM)
  AddBitSet<BitVectorAdapter<llvm::SmallBitVector>>("llvm::SmallBitVector");
#endif
  AddBitSet<VectorBoolAdapter>("std::vector<bool>");
}

} // namespace ZorBench
