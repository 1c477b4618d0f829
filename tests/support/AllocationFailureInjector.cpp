//===- AllocationFailureInjector.cpp - Counting, failing operator new ------===//
#include "AllocationFailureInjector.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
#if defined(_WIN32)
std::size_t UsableSize(void* Block) { return _msize(Block); }
#else
std::size_t UsableSize(void* Block) { return malloc_usable_size(Block); }
#endif

// Plain integers: the replaced operators may run before main and must not
// depend on constructors of other objects.
std::size_t AllocationCount = 0;
std::size_t ReleaseCount = 0;
std::size_t LiveByteCount = 0;
std::size_t FailCountdown = 0;
bool FailureFired = false;

void* Allocate(std::size_t Size) {
  // With FailCountdown at 2, the first call lowers it to 1 and succeeds, the second reaches 0 and
  // throws. Zero also means disarmed, so later calls succeed again, and the failed call is not
  // counted.
  if (FailCountdown != 0 && --FailCountdown == 0) {
    FailureFired = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would look like exhausted memory, so an empty request takes
  // one byte.
  void* Block = std::malloc(Size ? Size : 1);
  if (!Block)
    throw std::bad_alloc();
  ++AllocationCount;
  // Counts the block's usable size, not Size, because Release gets only the pointer and must
  // subtract the same amount.
  LiveByteCount += UsableSize(Block);
  return Block;
}

void Release(void* Block) noexcept {
  if (!Block)
    return;
  ++ReleaseCount;
  // The size must be read before free, while the block is still valid.
  LiveByteCount -= UsableSize(Block);
  std::free(Block);
}
} // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
// Shares the countdown with the throwing form, but an injected failure reaches the caller as null.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(Size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(Size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* Block) noexcept { Release(Block); }
void operator delete[](void* Block) noexcept { Release(Block); }
void operator delete(void* Block, std::size_t) noexcept { Release(Block); }
void operator delete[](void* Block, std::size_t) noexcept { Release(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { Release(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { Release(Block); }

namespace AllocationFailureInjector {
std::size_t Allocations() { return AllocationCount; }
std::size_t Releases() { return ReleaseCount; }
std::size_t LiveBytes() { return LiveByteCount; }
void FailAt(std::size_t N) {
  FailCountdown = N;
  FailureFired = false;
}
bool Fired() { return FailureFired; }

std::size_t ForEachAllocationFailure(const std::function<void(std::size_t N)>& Body) {
  // Takes its baseline before the unarmed run, so earlier allocations stay out of the count.
  const Scope Counting;
  Body(0);
  const std::size_t Points = Counting.AllocationsSince();
  for (std::size_t N = 1; N <= Points; ++N) {
    FailAt(N);
    Body(N);
    // Disarms a countdown that Body did not use up, and clears Fired(), so Body itself must check
    // that.
    FailAt(0);
  }
  return Points;
}
} // namespace AllocationFailureInjector
