//===- TableBench.h - Checks and benchmarks of one table --------*- C++ -*-===//
//
// AddTable<Adapter>(...) first checks the container on every key set of the
// run (size, membership, order, positions, removal), measures the heap it
// holds, and only then registers its benchmarks:
//
//   tables/<keys>/<set|map>/<container>/<operation>/<N>
//
// Operations: insert (N keys into a new container), hit and miss (Contains
// of every key, of N absent keys), remove (every key, in random order), walk
// (the whole container), elem-at and index-of (random positions, random
// elements; ordered containers only). Each reports the time of one iteration
// and the operations it did ("ops"); insert also carries bytes_per_elem and
// buckets_per_elem.
//
//===----------------------------------------------------------------------===//
#ifndef ZORBENCH_TABLEBENCH_H
#define ZORBENCH_TABLEBENCH_H

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#if defined(ZOR_BENCH_HAVE_CALLGRIND)
#include <valgrind/callgrind.h>
#endif

namespace ZorBench {

/// Order-keeping erase that costs O(N) is timed only up to this size; above
/// it one removal pass would take minutes.
constexpr int MaxLinearRemoveSize = 10000;

template <class A> std::unique_ptr<A> Build(const KeySet& Keys) {
  auto Table = std::make_unique<A>();
  for (const void* Key : Keys.InsertOrder)
    Table->Insert(Key);
  return Table;
}

/// The most recently built container, shared by the read-only benchmarks of
/// one container and key set, which run one after the other. One slot for
/// the whole program, so that at most one prebuilt table is alive.
struct PrebuiltSlot {
  std::shared_ptr<void> Table;
  const KeySet* Keys = nullptr;
  const std::type_info* Type = nullptr;
};

inline PrebuiltSlot& GetPrebuiltSlot() {
  static PrebuiltSlot Slot;
  return Slot;
}

template <class A> const A& Prebuilt(const KeySet& Keys) {
  PrebuiltSlot& Slot = GetPrebuiltSlot();
  if (Slot.Keys != &Keys || !Slot.Type || *Slot.Type != typeid(A)) {
    Slot.Table.reset();
    ResetHeap();
    Slot.Table = std::shared_ptr<A>(Build<A>(Keys));
    Slot.Keys = &Keys;
    Slot.Type = &typeid(A);
  }
  return *static_cast<const A*>(Slot.Table.get());
}

struct TableFigures {
  double BytesPerElem = 0;
  double BucketsPerElem = -1;
};

template <class A> std::vector<const void*> Walk(const A& Table) {
  std::vector<const void*> Seen;
  Table.ForEach([&Seen](const void* Key) { Seen.push_back(Key); });
  return Seen;
}

/// The checks that must pass before a container's numbers count.
template <class A> TableFigures Verify(const std::string& Name, const KeySet& Keys) {
  const std::string Where =
      Name + " (" + KeyKindName(Keys.Kind) + ", N=" + std::to_string(Keys.N) + ")";
  TableFigures Figures;
  ResetHeap();
  auto Table = std::make_unique<A>();
  const std::size_t Before = HeapBytesInUse();
  for (const void* Key : Keys.InsertOrder)
    Table->Insert(Key);
  const std::size_t After = HeapBytesInUse();
  Figures.BytesPerElem = (static_cast<double>(After) - static_cast<double>(Before)) / Keys.N;
  if (Table->Buckets() >= 0)
    Figures.BucketsPerElem = Table->Buckets() / Keys.N;

  Check(Table->Size() == Keys.N, Where, "size after inserting N keys");
  for (std::size_t I = 0; I < Keys.InsertOrder.size() && I < 100; ++I)
    Table->Insert(Keys.InsertOrder[I]);
  Check(Table->Size() == Keys.N, Where, "a duplicate insertion changed the size");
  for (const void* Key : Keys.LookupOrder)
    Check(Table->Contains(Key), Where, "an inserted key is not found");
  for (const void* Key : Keys.Misses)
    Check(!Table->Contains(Key), Where, "an absent key is found");

  const std::vector<const void*> Seen = Walk(*Table);
  Check(static_cast<int>(Seen.size()) == Keys.N, Where, "the walk does not visit N keys");
  if constexpr (A::Ordered) {
    Check(Seen == Keys.InsertOrder, Where, "the walk is not in insertion order");
    for (std::size_t I = 0; I < Keys.Positions.size(); ++I) {
      Check(Table->ElemAt(Keys.Positions[I]) == Keys.PositionProbes[I], Where,
            "element at a position");
      Check(Table->IndexOf(Keys.PositionProbes[I]) == Keys.Positions[I], Where,
            "position of an element");
    }
    Check(Table->IndexOf(Keys.Misses.front()) == 0, Where, "position of an absent key");
  } else {
    const std::unordered_set<const void*> Distinct(Seen.begin(), Seen.end());
    Check(static_cast<int>(Distinct.size()) == Keys.N, Where, "the walk repeats a key");
  }

  // Removal in random order; linear erasers only on a prefix.
  std::size_t NbRemoved = Keys.RemoveOrder.size();
  if (A::LinearRemove && Keys.N > MaxLinearRemoveSize)
    NbRemoved = 2000;
  const std::size_t Half = NbRemoved / 2;
  std::unordered_set<const void*> Removed;
  for (std::size_t I = 0; I < Half; ++I) {
    Table->Remove(Keys.RemoveOrder[I]);
    Removed.insert(Keys.RemoveOrder[I]);
  }
  Check(Table->Size() == Keys.N - static_cast<int>(Half), Where, "size after removing half");
  for (std::size_t I = 0; I < Half; ++I)
    Check(!Table->Contains(Keys.RemoveOrder[I]), Where, "a removed key is still found");
  if constexpr (A::Ordered) {
    std::vector<const void*> Expected;
    for (const void* Key : Keys.InsertOrder)
      if (!Removed.count(Key))
        Expected.push_back(Key);
    Check(Walk(*Table) == Expected, Where, "removal changed the order of the others");
  }
  for (std::size_t I = Half; I < NbRemoved; ++I)
    Table->Remove(Keys.RemoveOrder[I]);
  Check(Table->Size() == Keys.N - static_cast<int>(NbRemoved), Where, "size after removal");
  return Figures;
}

inline benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* B,
                                                 long long Iterations, bool ManualTime) {
  const Config& C = GetConfig();
  B->Unit(benchmark::kNanosecond)->Iterations(Iterations);
  if (ManualTime)
    B->UseManualTime();
  if (C.Repetitions > 1) {
    B->Repetitions(C.Repetitions)->ReportAggregatesOnly(true);
    B->ComputeStatistics(
        "min", [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); });
  }
  return B;
}

inline double Seconds(std::chrono::steady_clock::duration D) {
  return std::chrono::duration<double>(D).count();
}

/// Registrations wait until every container has been named, then run key set
/// by key set (kind, then N), so that all containers of one key set are
/// measured side by side rather than minutes apart.
struct PendingTable {
  KeyKind Kind;
  int N;
  std::function<void()> Register;
};

inline std::vector<PendingTable>& GetPendingTables() {
  static std::vector<PendingTable> Pending;
  return Pending;
}

/// Checks the container on one key set, then registers its benchmarks.
template <class A>
void RegisterTableAt(const std::string& Group, const std::string& Name, const KeySet* Keys) {
  const Config& C = GetConfig();
  const int N = Keys->N;
  const TableFigures Figures = Verify<A>(Name, *Keys);
  const std::string Prefix =
      std::string("tables/") + KeyKindName(Keys->Kind) + "/" + Group + "/" + Name + "/";
  const std::string Suffix = "/" + std::to_string(N);
  const double Ops = N;
  Configure(benchmark::RegisterBenchmark((Prefix + "insert" + Suffix).c_str(),
                                         [Keys, Figures](benchmark::State& State) {
                                           for (auto _ : State) {
                                             ResetHeap();
                                             auto Table = std::make_unique<A>();
                                             const auto Start = std::chrono::steady_clock::now();
                                             for (const void* Key : Keys->InsertOrder)
                                               Table->Insert(Key);
                                             const auto End = std::chrono::steady_clock::now();
                                             benchmark::DoNotOptimize(Table->Size());
                                             State.SetIterationTime(Seconds(End - Start));
                                           }
                                           State.counters["ops"] = Keys->N;
                                           State.counters["bytes_per_elem"] = Figures.BytesPerElem;
                                           State.counters["buckets_per_elem"] =
                                               Figures.BucketsPerElem;
                                         }),
            C.Iterations(Ops), true);

  auto AddLookups = [&](const char* Op, const std::vector<const void*>* Probes) {
    Configure(benchmark::RegisterBenchmark((Prefix + Op + Suffix).c_str(),
                                           [Keys, Probes](benchmark::State& State) {
                                             const A& Table = Prebuilt<A>(*Keys);
                                             for (auto _ : State) {
                                               int Found = 0;
                                               for (const void* Key : *Probes)
                                                 Found += Table.Contains(Key);
                                               benchmark::DoNotOptimize(Found);
                                             }
                                             State.counters["ops"] = Keys->N;
                                           }),
              C.Iterations(Ops), false);
  };
  AddLookups("hit", &Keys->LookupOrder);
  AddLookups("miss", &Keys->Misses);

  Configure(benchmark::RegisterBenchmark((Prefix + "walk" + Suffix).c_str(),
                                         [Keys](benchmark::State& State) {
                                           const A& Table = Prebuilt<A>(*Keys);
                                           for (auto _ : State) {
                                             std::uintptr_t Sum = 0;
                                             Table.ForEach([&Sum](const void* Key) {
                                               Sum += reinterpret_cast<std::uintptr_t>(Key);
                                             });
                                             benchmark::DoNotOptimize(Sum);
                                           }
                                           State.counters["ops"] = Keys->N;
                                         }),
            C.Iterations(Ops), false);

  if constexpr (A::Ordered) {
    // Positional access walks for most ordered containers: fewer probes
    // at large N keep each iteration short.
    const int NbProbes =
        std::max(8, std::min(static_cast<int>(Keys->Positions.size()), (1 << 22) / N));
    const double Work = static_cast<double>(NbProbes) * N / 20;
    Configure(
        benchmark::RegisterBenchmark((Prefix + "elem-at" + Suffix).c_str(),
                                     [Keys, NbProbes](benchmark::State& State) {
                                       const A& Table = Prebuilt<A>(*Keys);
                                       for (auto _ : State) {
                                         std::uintptr_t Sum = 0;
                                         for (int I = 0; I < NbProbes; ++I)
                                           Sum += reinterpret_cast<std::uintptr_t>(Table.ElemAt(
                                               Keys->Positions[static_cast<std::size_t>(I)]));
                                         benchmark::DoNotOptimize(Sum);
                                       }
                                       State.counters["ops"] = NbProbes;
                                     }),
        C.Iterations(Work), false);
    Configure(benchmark::RegisterBenchmark(
                  (Prefix + "index-of" + Suffix).c_str(),
                  [Keys, NbProbes](benchmark::State& State) {
                    const A& Table = Prebuilt<A>(*Keys);
                    for (auto _ : State) {
                      long long Sum = 0;
                      for (int I = 0; I < NbProbes; ++I)
                        Sum += Table.IndexOf(Keys->PositionProbes[static_cast<std::size_t>(I)]);
                      benchmark::DoNotOptimize(Sum);
                    }
                    State.counters["ops"] = NbProbes;
                  }),
              C.Iterations(Work), false);
  }

  if (!A::LinearRemove || N <= MaxLinearRemoveSize)
    Configure(benchmark::RegisterBenchmark((Prefix + "remove" + Suffix).c_str(),
                                           [Keys](benchmark::State& State) {
                                             for (auto _ : State) {
                                               ResetHeap();
                                               auto Table = Build<A>(*Keys);
                                               const auto Start = std::chrono::steady_clock::now();
                                               for (const void* Key : Keys->RemoveOrder)
                                                 Table->Remove(Key);
                                               const auto End = std::chrono::steady_clock::now();
                                               benchmark::DoNotOptimize(Table->Size());
                                               State.SetIterationTime(Seconds(End - Start));
                                             }
                                             State.counters["ops"] = Keys->N;
                                           }),
              C.Iterations(Ops), true);
}

/// Queues the container's checks and benchmarks on every key set of the run.
/// Group is "set" or "map".
template <class A>
void AddTable(const std::string& Group, const std::string& Name,
              const std::vector<KeyKind>& Kinds) {
  for (const KeyKind Kind : Kinds)
    for (const int N : GetConfig().TableSizes)
      GetPendingTables().push_back({Kind, N, [Group, Name, Kind, N] {
                                      RegisterTableAt<A>(Group, Name, &GetKeys(Kind, N));
                                    }});
}

/// Runs the queued registrations, key set by key set.
inline void FlushPendingTables() {
  std::vector<PendingTable>& Pending = GetPendingTables();
  std::stable_sort(Pending.begin(), Pending.end(),
                   [](const PendingTable& L, const PendingTable& R) {
                     if (L.Kind != R.Kind)
                       return L.Kind < R.Kind;
                     return L.N < R.N;
                   });
  for (const PendingTable& P : Pending)
    P.Register();
  Pending.clear();
}

/// Stands for no container at all: the counting loops with nothing in their
/// body but the key, so that callgrind.sh can show what the loop itself costs.
class LoopOnlyAdapter {
public:
  void Insert(const void* Key) { benchmark::DoNotOptimize(Key); }
  bool Contains(const void* Key) const {
    benchmark::DoNotOptimize(Key);
    return false;
  }
  template <class F> void ForEach(F&&) const {}
  int Size() const { return 0; }
};

/// The phases that callgrind.sh counts (insert, hit, miss, walk), each
/// between client requests that switch collection on and off and then write
/// a dump.
template <class A> int CountPhases(const KeySet& Keys) {
  std::unique_ptr<A> Table;
  if constexpr (std::is_constructible_v<A, int>)
    Table = std::make_unique<A>(Keys.N); // built for the count
  else
    Table = std::make_unique<A>();
#if defined(ZOR_BENCH_HAVE_CALLGRIND)
#define ZOR_BENCH_COLLECT() CALLGRIND_TOGGLE_COLLECT
#define ZOR_BENCH_DUMP(Phase) CALLGRIND_DUMP_STATS_AT(Phase)
#else
#define ZOR_BENCH_COLLECT() (void)0
#define ZOR_BENCH_DUMP(Phase) (void)0
#endif
  ZOR_BENCH_COLLECT();
  for (const void* Key : Keys.InsertOrder)
    Table->Insert(Key);
  ZOR_BENCH_COLLECT();
  ZOR_BENCH_DUMP("insert");

  int Hits = 0;
  ZOR_BENCH_COLLECT();
  for (const void* Key : Keys.LookupOrder)
    Hits += Table->Contains(Key);
  ZOR_BENCH_COLLECT();
  ZOR_BENCH_DUMP("hit");

  int Misses = 0;
  ZOR_BENCH_COLLECT();
  for (const void* Key : Keys.Misses)
    Misses += Table->Contains(Key);
  ZOR_BENCH_COLLECT();
  ZOR_BENCH_DUMP("miss");

  std::uintptr_t Sum = 0;
  ZOR_BENCH_COLLECT();
  Table->ForEach([&Sum](const void* Key) { Sum += reinterpret_cast<std::uintptr_t>(Key); });
  ZOR_BENCH_COLLECT();
  ZOR_BENCH_DUMP("walk");
  benchmark::DoNotOptimize(Sum);
#undef ZOR_BENCH_COLLECT
#undef ZOR_BENCH_DUMP
  if (!std::is_same_v<A, LoopOnlyAdapter> &&
      (Table->Size() != Keys.N || Hits != Keys.N || Misses != 0)) {
    std::fprintf(stderr, "zor_bench: wrong results while counting\n");
    return 1;
  }
  std::printf("ops %d\n", Keys.N);
  return 0;
}

} // namespace ZorBench

#endif // ZORBENCH_TABLEBENCH_H
