//===- AllocationFailureInjector.h - Counting, failing operator new -*- C++ -*-===//
//
// Test support: a test executable that links AllocationFailureInjector.cpp
// replaces the global operator new/new[]/delete/delete[]. Every allocation
// and release is counted, and the injector can be armed to throw
// std::bad_alloc at the Nth allocation from now. Counters are per process and
// not synchronised: use them from one thread.
//
//===----------------------------------------------------------------------===//
#ifndef ZORTESTS_ALLOCATIONFAILUREINJECTOR_H
#define ZORTESTS_ALLOCATIONFAILUREINJECTOR_H

#include <cstddef>
#include <functional>

namespace AllocationFailureInjector {
/// Whether the replaced operators also serve the allocations made inside the
/// library. Not where it is a Windows DLL: a DLL is bound to the C++ runtime's
/// operators when it is linked, and no definition in the executable takes
/// their place. Tests that count the library's allocations skip there.
#if defined(_WIN32)
constexpr bool ServesTheLibrary = false;
#else
constexpr bool ServesTheLibrary = true;
#endif
constexpr const char* NotServingTheLibrary =
    "the counting operator new cannot replace a DLL's (Windows)";

/// Allocations made since the process started (operator new and new[]).
std::size_t Allocations();
/// Releases of non-null pointers since the process started.
std::size_t Releases();
/// Bytes currently held through the replaced operators.
std::size_t LiveBytes();
/// Makes the Nth allocation from now (1-based) throw std::bad_alloc; 0 disarms.
void FailAt(std::size_t N);
/// 1 once an armed failure has fired, until the next FailAt.
bool Fired();

/// Allocation balance over a scope: Leaked() is allocations minus releases
/// made since construction.
class Scope {
public:
  Scope() : StartAllocations(Allocations()), StartReleases(Releases()) {}
  std::size_t AllocationsSince() const { return Allocations() - StartAllocations; }
  long long Leaked() const {
    return static_cast<long long>(Allocations() - StartAllocations) -
           static_cast<long long>(Releases() - StartReleases);
  }

private:
  std::size_t StartAllocations;
  std::size_t StartReleases;
};

/// Runs Body once unarmed to count its allocations, then once more for every
/// N from 1 to that count with the Nth allocation failing. Body gets N (0 for
/// the counting run) and must build, use and destroy everything it makes.
/// Returns the number of allocation points exercised.
std::size_t ForEachAllocationFailure(const std::function<void(std::size_t N)>& Body);
} // namespace AllocationFailureInjector

#endif // ZORTESTS_ALLOCATIONFAILUREINJECTOR_H
