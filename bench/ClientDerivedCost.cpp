//===- ClientDerivedCost.cpp - A table derived in the client, under callgrind -===//
//
// Instructions per insertion and per hit of a table that the executable
// derives from ZorHashTable without overriding anything, beside the
// library's own class used directly. The build makes this program twice: as
// a position-independent executable and as a non-PIE one. In a non-PIE
// executable the derived class's vtable holds the executable's canonical
// (PLT) address of each of the library's functions, not the function
// itself, so the library cannot tell that nothing is overridden and takes
// its general path (bench/client-callgrind.sh prints both).
//
//   zor_client_cost <derived|library> N
//
// Collection is switched on only around the N insertions of tags 1..N, then
// around the N hits; each phase is dumped on its own.
//
//===----------------------------------------------------------------------===//
#include "ZorHashTable.h"

#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class Derived : public ZorHashTable {};

const void* Key(long I) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(I)); }

long Run(ZorHashTable& T, long N) {
  CALLGRIND_TOGGLE_COLLECT;
  for (long I = 1; I <= N; ++I)
    T.Insert(Key(I));
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS;
  long Hits = 0;
  CALLGRIND_TOGGLE_COLLECT;
  for (long I = 1; I <= N; ++I)
    Hits += T.Contains(Key(I));
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS;
  return Hits;
}

} // namespace

int main(int Argc, char** Argv) {
  if (Argc != 3 || (std::strcmp(Argv[1], "derived") != 0 && std::strcmp(Argv[1], "library") != 0)) {
    std::fprintf(stderr, "usage: zor_client_cost <derived|library> N\n");
    return 2;
  }
  const long N = std::atol(Argv[2]);
  Derived D;
  ZorHashTable L;
  ZorHashTable& T = std::strcmp(Argv[1], "derived") == 0 ? static_cast<ZorHashTable&>(D) : L;
  const long Hits = Run(T, N);
  if (Hits != N) {
    std::fprintf(stderr, "zor_client_cost: %ld hits of %ld\n", Hits, N);
    return 1;
  }
  return 0;
}
