//===- BenchSupport.cpp - Keys, sizes and heap accounting ------------------===//
//
// Also replaces the global operator new and delete, so that the program can
// count allocations (a small bit set must make none). The replacement adds one
// increment to malloc, the same for every container.
//
//===----------------------------------------------------------------------===//
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <random>

namespace {
// Single-threaded program: a plain counter costs one instruction.
std::uint64_t NewCalls = 0;

void* Allocate(std::size_t Size) {
  ++NewCalls;
  if (void* Block = std::malloc(Size ? Size : 1))
    return Block;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t Size, std::align_val_t Alignment) {
  ++NewCalls;
  const auto Align = static_cast<std::size_t>(Alignment);
  const std::size_t Rounded = (Size + Align - 1) / Align * Align;
  if (void* Block = std::aligned_alloc(Align, Rounded ? Rounded : Align))
    return Block;
  throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  ++NewCalls;
  return std::malloc(Size ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
  ++NewCalls;
  return std::malloc(Size ? Size : 1);
}
void* operator new(std::size_t Size, std::align_val_t Alignment) {
  return AllocateAligned(Size, Alignment);
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) {
  return AllocateAligned(Size, Alignment);
}
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete(void* Block, std::align_val_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::align_val_t) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t, std::align_val_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t, std::align_val_t) noexcept { std::free(Block); }

namespace ZorBench {

long long Config::Iterations(double OpsPerIteration) const {
  if (Smoke || OpsPerIteration <= 0)
    return 1;
  return std::max(1LL, static_cast<long long>(OpsBudget / OpsPerIteration));
}

const char* KeyKindName(KeyKind Kind) { return Kind == KeyKind::Tags ? "tags" : "heap"; }

void PrepareHeap(std::size_t Bytes) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // The largest threshold glibc accepts on 64-bit: bucket arrays up to 32 MB
  // come from the heap too, not from a fresh mapping each.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  constexpr std::size_t Block = 1 << 20;
  std::vector<void*> Blocks;
  for (std::size_t Done = 0; Done < Bytes; Done += Block) {
    void* Memory = std::malloc(Block);
    if (!Memory)
      break;
    std::memset(Memory, 0, Block);
    Blocks.push_back(Memory);
  }
  for (void* Memory : Blocks)
    std::free(Memory);
  ResetHeap();
}

void ResetHeap() {
  // mallopt consolidates the fast bins first, whatever it sets: the freed
  // chunks merge back into the heap's top, and allocation is sequential again.
  // Unlike malloc_trim, nothing goes back to the system to be faulted in again.
  // 128 bytes is glibc's own default for M_MXFAST on 64-bit systems.
  mallopt(M_MXFAST, 64 * static_cast<int>(sizeof(std::size_t)) / 4);
}

std::size_t HeapBytesInUse() {
  const struct mallinfo2 Info = mallinfo2();
  return Info.uordblks + Info.hblkhd;
}

std::uint64_t OperatorNewCalls() { return NewCalls; }

void Check(bool Condition, const std::string& Container, const std::string& What) {
  if (Condition)
    return;
  std::fprintf(stderr, "zor_bench: check failed for %s: %s\n", Container.c_str(), What.c_str());
  std::exit(1);
}

namespace {
// The objects behind the heap keys: allocated one by one, as a client's
// elements are, and kept for the whole run.
struct HeapObject {
  unsigned char Payload[48];
};

std::vector<const void*> AllocateObjects(int N) {
  std::vector<const void*> Objects;
  Objects.reserve(static_cast<std::size_t>(N));
  for (int I = 0; I < N; ++I)
    Objects.push_back(new HeapObject());
  return Objects;
}

template <class T> void Shuffle(std::vector<T>& Values, std::mt19937_64& Random) {
  // Fisher-Yates with a fixed engine: the same order on every machine.
  for (std::size_t I = Values.size(); I > 1; --I) {
    const std::size_t J = static_cast<std::size_t>(Random() % I);
    std::swap(Values[I - 1], Values[J]);
  }
}

std::unique_ptr<KeySet> MakeKeys(KeyKind Kind, int N) {
  auto Keys = std::make_unique<KeySet>();
  Keys->Kind = Kind;
  Keys->N = N;
  std::mt19937_64 Random(0x5EEDull + static_cast<unsigned>(N) * 2 + (Kind == KeyKind::Heap));
  if (Kind == KeyKind::Tags) {
    for (int I = 1; I <= N; ++I) {
      Keys->InsertOrder.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(I)));
      Keys->Misses.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(N + I)));
    }
  } else {
    Keys->InsertOrder = AllocateObjects(N);
    Keys->Misses = AllocateObjects(N);
    Shuffle(Keys->InsertOrder, Random);
  }
  Shuffle(Keys->Misses, Random);
  Keys->LookupOrder = Keys->InsertOrder;
  Shuffle(Keys->LookupOrder, Random);
  Keys->RemoveOrder = Keys->InsertOrder;
  Shuffle(Keys->RemoveOrder, Random);
  const int NbPositions = std::min(N, 4096);
  for (int I = 0; I < NbPositions; ++I) {
    const int Position = static_cast<int>(Random() % static_cast<unsigned>(N)) + 1;
    Keys->Positions.push_back(Position);
    Keys->PositionProbes.push_back(Keys->InsertOrder[static_cast<std::size_t>(Position - 1)]);
  }
  return Keys;
}
} // namespace

const KeySet& GetKeys(KeyKind Kind, int N) {
  static std::map<std::pair<int, int>, std::unique_ptr<KeySet>> Cache;
  std::unique_ptr<KeySet>& Slot = Cache[{static_cast<int>(Kind), N}];
  if (!Slot)
    Slot = MakeKeys(Kind, N);
  return *Slot;
}

} // namespace ZorBench
