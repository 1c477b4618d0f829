//===- TableBenchmarks.cpp - The library's tables and their peers ----------===//
//
// Registers, in report order, every table of the two families: sets on both
// key kinds, maps on tag keys (the tag tables' case). The baseline of the
// sets is std::unordered_set, that of the maps std::unordered_map.
//
//===----------------------------------------------------------------------===//
#include "TableAdapters.h"
#include "TableBench.h"

#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorMixedIndexTable.h"
#include "ZorVertexTagVertexHashTable.h"

namespace ZorBench {

namespace {
using LibrarySet = ZorSetAdapter<ZorHashTable>;
using MixedSet = ZorSetAdapter<ZorMixedIndexTable>;
using LibraryTagTable = ZorTagAdapter<ZorVertexTagVertexHashTable, ZorVertex>;
using PresizedTagTable = ZorPresizedTagAdapter<ZorVertexTagVertexHashTable, ZorVertex>;
} // namespace

// Fills two registries in one pass: AddTable takes the containers to be timed,
// AddInstructionCounter the ones that --count can run. main calls this for --list-counters and
// --count as well, and both return before FlushPendingTables, so the counters must be in place
// when this function returns.
void RegisterTableBenchmarks() {
  const std::vector<KeyKind> Both = {KeyKind::Tags, KeyKind::Heap};
  const std::vector<KeyKind> Tags = {KeyKind::Tags};

  // Role records the pair and hands back its second argument, so the name is written once and
  // serves as both the row's label and the report's context. Here main later emits
  // zor_role_library with the value ZorHashTable. Roles live in a map keyed by the first argument,
  // so reusing a key would replace the earlier container.
  AddTable<LibrarySet>("set", Role("library", "ZorHashTable"), Both);
  AddTable<MixedSet>("set", Role("mixed", "ZorMixedIndexTable"), Both);
  AddTable<LimitAdapter<false>>("set", Role("limit", "limit"), Both);
  AddTable<LimitAdapter<false, true>>("set", Role("limit-mixed", "limit-mixed"), Both);
  AddTable<LimitCallAdapter<false>>("set", Role("limit-call", "limit-call"), Both);
  AddTable<StdUnorderedSetAdapter>("set", Role("unordered", "std::unordered_set"), Both);
  AddTable<StdMapListAdapter<false>>("set", Role("map-list", "std::unordered_map+list"), Both);
  // A plain name without Role gives a row that gets no zor_role_ entry in the context.
  AddTable<TypedSetAdapter>("set", "ZorPointerSet", Both);
#if defined(ZOR_BENCH_HAVE_TSL)
  AddTable<TslSetAdapter>("set", "tsl::ordered_set", Both);
#endif
#if defined(ZOR_BENCH_HAVE_LLVM)
  AddTable<LlvmSetVectorAdapter>("set", "llvm::SetVector", Both);
#endif
#if defined(ZOR_BENCH_HAVE_ABSL)
  AddTable<AbslSetAdapter>("set", "absl::flat_hash_set", Both);
#endif

  // "limit" and "std::unordered_map+list" name rows in both families; the first argument tells
  // them apart.
  AddTable<LibraryTagTable>("map", "ZorVertexTagVertexHashTable", Tags);
  AddTable<LimitAdapter<true>>("map", "limit", Tags);
  AddTable<StdUnorderedMapAdapter>("map", "std::unordered_map", Tags);
  AddTable<StdMapListAdapter<true>>("map", "std::unordered_map+list", Tags);
  AddTable<TypedMapAdapter>("map", "ZorPointerMap", Tags);
  AddTable<TypedTagMapAdapter>("map", "ZorTagMap<ZorVertex>", Tags);
#if defined(ZOR_BENCH_HAVE_TSL)
  AddTable<TslMapAdapter>("map", "tsl::ordered_map", Tags);
#endif
#if defined(ZOR_BENCH_HAVE_LLVM)
  AddTable<LlvmMapVectorAdapter>("map", "llvm::MapVector", Tags);
#endif
#if defined(ZOR_BENCH_HAVE_ABSL)
  AddTable<AbslMapAdapter>("map", "absl::flat_hash_map", Tags);
#endif

  // Counter names must hold no colon, because CountInstructions cuts the request at its first two.
  // "unordered_set:tags:1000" splits into unordered_set, tags and 1000, while
  // "std::unordered_set:tags:1000" would give the container "std" with an empty key kind and be
  // refused. Names must also be unique: a second entry under the same name replaces the first.
  AddInstructionCounter("loop", CountPhases<LoopOnlyAdapter>);
  AddInstructionCounter("library", CountPhases<LibrarySet>);
  AddInstructionCounter("library-presized", CountPhases<ZorPresizedSetAdapter<ZorHashTable>>);
  // Same adapter as library-presized with another table type, so a difference between the two
  // counts comes from the table alone.
  AddInstructionCounter("library-presized-virtual-index",
                        CountPhases<ZorPresizedSetAdapter<VirtualIndexTable>>);
  AddInstructionCounter("mixed", CountPhases<MixedSet>);
  AddInstructionCounter("tag-table", CountPhases<LibraryTagTable>);
  // PresizedTagTable is registered for counting only; it has no timed row above.
  AddInstructionCounter("tag-table-presized", CountPhases<PresizedTagTable>);
  AddInstructionCounter("limit", CountPhases<LimitAdapter<false>>);
  AddInstructionCounter("limit-call", CountPhases<LimitCallAdapter<false>>);
  AddInstructionCounter("unordered_set", CountPhases<StdUnorderedSetAdapter>);
  AddInstructionCounter("unordered_map", CountPhases<StdUnorderedMapAdapter>);
  AddInstructionCounter("unordered_map-tag", CountPhases<StdTagMapAdapter>);
  AddInstructionCounter("unordered_map+list", CountPhases<StdMapListAdapter<false>>);
  AddInstructionCounter("typed-set", CountPhases<TypedSetAdapter>);
  AddInstructionCounter("typed-map", CountPhases<TypedMapAdapter>);
  AddInstructionCounter("typed-tag-map", CountPhases<TypedTagMapAdapter>);
}

} // namespace ZorBench
