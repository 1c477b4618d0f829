//===- LayerCost.cpp - The header-only layer against the raw calls ---------===//
//
// One measured job per run, for callgrind: a walk or a lookup written with
// the raw interface, or the same written with the layer (ZorRange, the typed
// wrappers). Collection is switched on only around the measured rounds, so
// callgrind's total divided by N * Rounds is the cost per element.
//
//   valgrind --tool=callgrind --collect-atstart=no zor_layer_cost <job> [N] [Rounds]
//   bash bench/layer-callgrind.sh      # every job, raw beside layer
//   zor_layer_cost memory [N]          # bytes and buckets per element
//
// Without valgrind the program runs the job and prints its checksum.
//
//===----------------------------------------------------------------------===//
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableUtilities.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorMixedIndex.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorRange.h"
#include "ZorTagMap.h"
#include "ZorVertexTagVertexHashTable.h"

#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

struct Item {
  std::uintptr_t Id;
};

struct Fixture {
  explicit Fixture(int N) {
    for (int I = 0; I < N; ++I)
      Items.push_back(std::make_unique<Item>(Item{static_cast<std::uintptr_t>(I)}));
    for (auto& E : Items) {
      RawSet.Insert(E.get());
      Set.Insert(E.get());
      RawMap.Insert(E.get(), E.get());
      Map.Insert(E.get(), E.get());
      const auto Tag = static_cast<unsigned int>(E->Id + 1);
      RawTags.Insert(Tag, reinterpret_cast<ZorVertex*>(E.get()));
      Tags.Insert(Tag, reinterpret_cast<ZorVertex*>(E.get()));
    }
  }
  std::vector<std::unique_ptr<Item>> Items;
  ZorHashTable RawSet;
  ZorPointerSet<Item> Set;
  ZorHashTableWithAssoc RawMap;
  ZorPointerMap<Item, Item> Map;
  ZorVertexTagVertexHashTable RawTags;
  ZorTagMap<ZorVertex> Tags;
};

// Each job returns a checksum so that nothing is optimised away; raw and
// layer forms of a job return the same one.
using Job = std::uintptr_t (*)(const Fixture&);

__attribute__((noinline)) std::uintptr_t WalkSetRaw(const Fixture& F) {
  std::uintptr_t Sum = 0;
  ZorHashTableIterator* It = F.RawSet.GetIterator();
  for (; !It->End(); ++*It)
    Sum += static_cast<const Item*>(It->GetElem())->Id;
  It->Release();
  return Sum;
}
__attribute__((noinline)) std::uintptr_t WalkSetLayer(const Fixture& F) {
  std::uintptr_t Sum = 0;
  for (const Item* E : F.Set)
    Sum += E->Id;
  return Sum;
}
__attribute__((noinline)) std::uintptr_t WalkPairsRaw(const Fixture& F) {
  std::uintptr_t Sum = 0;
  ZorHashTableWithAssocIterator* It = F.RawMap.GetIterator();
  for (; !It->End(); ++*It) {
    void* Key = nullptr;
    void* Value = nullptr;
    It->GetElemAndAssoc(Key, Value);
    Sum += static_cast<Item*>(Key)->Id + static_cast<Item*>(Value)->Id;
  }
  It->Release();
  return Sum;
}
__attribute__((noinline)) std::uintptr_t WalkPairsLayer(const Fixture& F) {
  std::uintptr_t Sum = 0;
  for (auto [Key, Value] : F.Map)
    Sum += Key->Id + Value->Id;
  return Sum;
}
__attribute__((noinline)) std::uintptr_t WalkTagsRaw(const Fixture& F) {
  std::uintptr_t Sum = 0;
  ZorHashTableWithAssocIterator* It = F.RawTags.GetIterator();
  for (; !It->End(); ++*It) {
    void* Element = nullptr;
    void* Vertex = nullptr;
    It->GetElemAndAssoc(Element, Vertex);
    Sum += ZorHashTableUtilities::CastPointerToKivULONG32(Element) +
           reinterpret_cast<Item*>(Vertex)->Id;
  }
  It->Release();
  return Sum;
}
__attribute__((noinline)) std::uintptr_t WalkTagsLayer(const Fixture& F) {
  std::uintptr_t Sum = 0;
  for (auto [Tag, Vertex] : F.Tags)
    Sum += Tag + reinterpret_cast<Item*>(Vertex)->Id;
  return Sum;
}
__attribute__((noinline)) std::uintptr_t LookupRaw(const Fixture& F) {
  std::uintptr_t Sum = 0;
  for (const auto& E : F.Items) {
    void* Found = nullptr;
    F.RawMap.GetAssoc(E.get(), Found);
    Sum += static_cast<Item*>(Found)->Id;
  }
  return Sum;
}
__attribute__((noinline)) std::uintptr_t LookupLayer(const Fixture& F) {
  std::uintptr_t Sum = 0;
  for (const auto& E : F.Items)
    Sum += F.Map.Find(E.get())->Id;
  return Sum;
}
__attribute__((noinline)) std::uintptr_t LookupTagRaw(const Fixture& F) {
  std::uintptr_t Sum = 0;
  for (const auto& E : F.Items)
    Sum += reinterpret_cast<Item*>(F.RawTags.GetVertexFromTag(static_cast<unsigned int>(E->Id + 1)))
               ->Id;
  return Sum;
}
__attribute__((noinline)) std::uintptr_t LookupTagLayer(const Fixture& F) {
  std::uintptr_t Sum = 0;
  for (const auto& E : F.Items)
    Sum += reinterpret_cast<Item*>(F.Tags.Find(static_cast<unsigned int>(E->Id + 1)))->Id;
  return Sum;
}
// Find-or-insert of present keys, the common case of a mesh walk: raw
// Contains then Insert on a miss; the layer's Insert tells by the count.
__attribute__((noinline)) std::uintptr_t InsertIfAbsentRaw(const Fixture& F) {
  std::uintptr_t New = 0;
  auto& Set = const_cast<ZorHashTable&>(F.RawSet);
  for (const auto& E : F.Items)
    if (!Set.Contains(E.get())) {
      Set.Insert(E.get());
      ++New;
    }
  return New + 1;
}
__attribute__((noinline)) std::uintptr_t InsertIfAbsentLayer(const Fixture& F) {
  std::uintptr_t New = 0;
  auto& Set = const_cast<ZorPointerSet<Item>&>(F.Set);
  for (const auto& E : F.Items)
    New += Set.Insert(E.get());
  return New + 1;
}

// Insertion of new keys into an emptied table, the other case.
__attribute__((noinline)) std::uintptr_t InsertNewRaw(const Fixture& F) {
  std::uintptr_t New = 0;
  auto& Set = const_cast<ZorHashTable&>(F.RawSet);
  Set.RemoveAll();
  for (const auto& E : F.Items)
    if (!Set.Contains(E.get())) {
      Set.Insert(E.get());
      ++New;
    }
  return New;
}
__attribute__((noinline)) std::uintptr_t InsertNewLayer(const Fixture& F) {
  std::uintptr_t New = 0;
  auto& Set = const_cast<ZorPointerSet<Item>&>(F.Set);
  Set.RemoveAll();
  for (const auto& E : F.Items)
    New += Set.Insert(E.get());
  return New;
}

//--- Heap keys: the default index against the mixed one ------------------------
// Lookups of every key of tables filled with the addresses of 48-byte
// objects allocated one after the other.
template <class Table> struct HeapTable {
  explicit HeapTable(const Fixture& F) {
    for (const auto& E : F.Items)
      Insert(E.get());
  }
  void Insert(const Item* E) {
    if constexpr (std::is_base_of_v<ZorHashTableWithAssoc, Table>)
      T.Insert(E, E);
    else
      T.Insert(E);
  }
  Table T;
};
template <class Table> std::uintptr_t ContainsAll(const Fixture& F) {
  static const HeapTable<Table> H(F); // built outside the measured rounds
  std::uintptr_t Found = 0;
  for (const auto& E : F.Items)
    Found += H.T.Contains(E.get());
  return Found;
}
__attribute__((noinline)) std::uintptr_t HeapDefault(const Fixture& F) {
  return ContainsAll<ZorHashTable>(F);
}
__attribute__((noinline)) std::uintptr_t HeapMixed(const Fixture& F) {
  return ContainsAll<ZorMixedIndexTable>(F);
}
__attribute__((noinline)) std::uintptr_t HeapAssocDefault(const Fixture& F) {
  return ContainsAll<ZorHashTableWithAssoc>(F);
}
__attribute__((noinline)) std::uintptr_t HeapAssocMixed(const Fixture& F) {
  return ContainsAll<ZorMixedIndexTableWithAssoc>(F);
}

// Heap bytes per element, from the allocator's own count, and buckets per
// element, for heap keys and for tags that share their low 16 bits.
template <class Table> class Probe : public Table {
public:
  int Buckets() const { return this->GetHashTableSize(); }
};
// What the allocator hands out: small chunks and mapped blocks (a large
// bucket array is mapped).
std::size_t HeapInUse() {
  const struct mallinfo2 Info = mallinfo2();
  return Info.uordblks + Info.hblkhd;
}
template <class Table, class Fill> void PrintMemory(const char* Name, int N, Fill&& Insert) {
  const std::size_t Before = HeapInUse();
  auto* T = new Probe<Table>;
  for (int I = 0; I < N; ++I)
    Insert(*T, I);
  const std::size_t After = HeapInUse();
  std::printf("| %s | %d | %.1f | %.2f |\n", Name, N, static_cast<double>(After - Before) / N,
              static_cast<double>(T->Buckets()) / N);
  delete T;
}
void PrintMemoryTable(const Fixture& F) {
  const int N = static_cast<int>(F.Items.size());
  std::printf("| table | N | bytes per element | buckets per element |\n|---|---|---|---|\n");
  auto Set = [&F](auto& T, int I) { T.Insert(F.Items[I].get()); };
  auto Assoc = [&F](auto& T, int I) { T.Insert(F.Items[I].get(), nullptr); };
  auto Tag = [](auto& T, int I) { T.Insert(static_cast<unsigned int>(I + 1) << 16, nullptr); };
  PrintMemory<ZorHashTable>("ZorHashTable, heap keys", N, Set);
  PrintMemory<ZorMixedIndexTable>("ZorMixedIndexTable, heap keys", N, Set);
  PrintMemory<ZorHashTableWithAssoc>("ZorHashTableWithAssoc, heap keys", N, Assoc);
  PrintMemory<ZorMixedIndexTableWithAssoc>("ZorMixedIndexTableWithAssoc, heap keys", N, Assoc);
  PrintMemory<ZorVertexTagVertexHashTable>("ZorVertexTagVertexHashTable, tags Id << 16", N, Tag);
  PrintMemory<ZorMixedIndex<ZorVertexTagVertexHashTable>>(
      "ZorMixedIndex<ZorVertexTagVertexHashTable>, tags Id << 16", N, Tag);
  auto Dense = [](auto& T, int I) { T.Insert(static_cast<unsigned int>(I + 1), nullptr); };
  PrintMemory<ZorVertexTagVertexHashTable>("ZorVertexTagVertexHashTable, tags 1..N", N, Dense);
  PrintMemory<ZorMixedIndex<ZorVertexTagVertexHashTable>>(
      "ZorMixedIndex<ZorVertexTagVertexHashTable>, tags 1..N", N, Dense);
}

struct Entry {
  const char* Name;
  Job Run;
};
const Entry Jobs[] = {
    {"walk-set-raw", WalkSetRaw},
    {"walk-set-layer", WalkSetLayer},
    {"walk-pairs-raw", WalkPairsRaw},
    {"walk-pairs-layer", WalkPairsLayer},
    {"walk-tags-raw", WalkTagsRaw},
    {"walk-tags-layer", WalkTagsLayer},
    {"lookup-raw", LookupRaw},
    {"lookup-layer", LookupLayer},
    {"lookup-tag-raw", LookupTagRaw},
    {"lookup-tag-layer", LookupTagLayer},
    {"insert-present-raw", InsertIfAbsentRaw},
    {"insert-present-layer", InsertIfAbsentLayer},
    {"insert-new-raw", InsertNewRaw},
    {"insert-new-layer", InsertNewLayer},
    {"heap-contains-default", HeapDefault},
    {"heap-contains-mixed", HeapMixed},
    {"heap-assoc-contains-default", HeapAssocDefault},
    {"heap-assoc-contains-mixed", HeapAssocMixed},
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <job> [N] [Rounds]; jobs:", argv[0]);
    for (const Entry& E : Jobs)
      std::fprintf(stderr, " %s", E.Name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  const int N = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int Rounds = argc > 3 ? std::atoi(argv[3]) : 10;
  if (!std::strcmp(argv[1], "memory")) {
    PrintMemoryTable(Fixture(N));
    return 0;
  }
  for (const Entry& E : Jobs) {
    if (std::strcmp(E.Name, argv[1]) != 0)
      continue;
    const Fixture F(N);
    std::uintptr_t Sum = 0;
    CALLGRIND_TOGGLE_COLLECT;
    for (int Round = 0; Round < Rounds; ++Round)
      Sum += E.Run(F);
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%s N=%d rounds=%d checksum=%ju\n", E.Name, N, Rounds,
                static_cast<std::uintmax_t>(Sum));
    return 0;
  }
  std::fprintf(stderr, "%s: no job %s\n", argv[0], argv[1]);
  return 2;
}
