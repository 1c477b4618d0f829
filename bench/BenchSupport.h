//===- BenchSupport.h - Keys, sizes and heap accounting ---------*- C++ -*-===//
//
// What every benchmark of the program shares: the run's configuration (quick,
// full or smoke sizes), the key sets that all containers of a run see, the
// heap figures (bytes held, operator new calls) and the result checks that
// must pass before a container's numbers count.
//
//===----------------------------------------------------------------------===//
#ifndef ZORBENCH_BENCHSUPPORT_H
#define ZORBENCH_BENCHSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZorBench {

/// Sizes and repetition of one run of the program.
struct Config {
  std::vector<int> TableSizes;  // N for the tables
  std::vector<int> BitSetSizes; // number of bits for the bit sets
  int Repetitions = 1;
  bool Smoke = false; // tiny sizes, one iteration: checks only
  /// Operations one benchmark aims at; its iteration count follows from it.
  double OpsBudget = 3e5;
  /// Iterations for a benchmark whose iteration performs OpsPerIteration
  /// operations.
  long long Iterations(double OpsPerIteration) const;
};

const Config& GetConfig();

enum class KeyKind { Tags, Heap };
const char* KeyKindName(KeyKind Kind);

/// The keys of one run at one N, shared by every container.
///  * Tags: the integers 1..N as pointer values, inserted in that order; the
///    misses are N+1..2N.
///  * Heap: the addresses of N separately allocated 48-byte objects, inserted
///    in shuffled order; the misses are the addresses of N other objects.
/// Lookups and removals visit the keys in their own shuffled orders.
struct KeySet {
  KeyKind Kind;
  int N;
  std::vector<const void*> InsertOrder;
  std::vector<const void*> LookupOrder;
  std::vector<const void*> Misses;
  std::vector<const void*> RemoveOrder;
  std::vector<int> Positions;              // random 1-based positions
  std::vector<const void*> PositionProbes; // keys at random positions
};

/// The key set of a kind and size, built on first use and kept for the run.
const KeySet& GetKeys(KeyKind Kind, int N);

/// Grows the heap by Bytes and touches it once, and keeps malloc from giving
/// memory back to the system, so that no container pays the page faults of a
/// growing heap inside a timed region. Called once, before the keys exist.
void PrepareHeap(std::size_t Bytes);
/// Merges malloc's cached free chunks back into the heap, so that
/// the next container is laid out as on a fresh heap rather than in the free
/// order of the one before it. Called outside the timed regions.
void ResetHeap();
/// Bytes the heap holds now, malloc's overhead included (mallinfo2).
std::size_t HeapBytesInUse();
/// Calls of the global operator new so far (the program replaces it).
std::uint64_t OperatorNewCalls();

/// Ends the program with a message when a result check fails: a container
/// whose results are wrong has no numbers worth reporting.
void Check(bool Condition, const std::string& Container, const std::string& What);

/// Records Container as the one that plays Role in the report's targets
/// (bench/report.py reads the context entry zor_role_<Role>), and returns it,
/// so that a container is named in one place.
std::string Role(const std::string& Role, const std::string& Container);

/// Registration hooks, one per source. main runs the table, bit set and time
/// stamp hooks in that order.
void RegisterTableBenchmarks();
void RegisterBitSetBenchmarks();
void RegisterTimeStampBenchmarks();

/// Instruction counting under callgrind: runs the insert, contains-hit,
/// contains-miss and walk phases of one container, each between two client
/// requests.
/// Request is container:keys:N. Returns the process exit code.
int CountInstructions(const std::string& Request);
using CountFunction = std::function<int(const KeySet&)>;
void AddInstructionCounter(const std::string& Container, CountFunction Count);

} // namespace ZorBench

#endif // ZORBENCH_BENCHSUPPORT_H
