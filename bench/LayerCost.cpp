//===- LayerCost.cpp - The header-only layer against the raw calls ---------===//
//
// One measured job per run, for callgrind: a walk or a lookup written with
// the raw interface, or the same written with the layer (ZorRange, the typed
// wrappers). Collection is switched on only around the measured rounds, so
// callgrind's total divided by N * Rounds is the cost per element.
//
//   valgrind --tool=callgrind --collect-atstart=no zor_layer_cost <job> [N] [Rounds]
//   bash bench/layer-callgrind.sh      # every job, raw beside layer
//
// Without valgrind the program runs the job and prints its checksum.
//
//===----------------------------------------------------------------------===//
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableUtilities.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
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
#include <memory>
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
