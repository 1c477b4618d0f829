//===- PlainLibraryBenchmarks.cpp - The plain -fPIC rebuild ----------------===//
//
// Compiled with PlainLibraryNames.h force-included: every library name here
// means the renamed class of the plain rebuild (ZorHashTable is
// PlainZorHashTable, and so on). The rows it adds show what the real
// library's code-generation and link flags are worth, on the same sources.
//
//===----------------------------------------------------------------------===//
#include "TableAdapters.h"
#include "TableBench.h"

#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorVertexTagVertexHashTable.h"

namespace ZorBench {

namespace {
using PlainSet = ZorSetAdapter<ZorHashTable>;
using PlainTagTable = ZorTagAdapter<ZorVertexTagVertexHashTable, ZorVertex>;
} // namespace

void RegisterPlainLibraryBenchmarks() {
  AddTable<PlainSet>("set", "plain-fPIC", {KeyKind::Tags, KeyKind::Heap});
  AddTable<PlainTagTable>("map", "plain-fPIC", {KeyKind::Tags});
  AddInstructionCounter("plain", CountPhases<PlainSet>);
}

} // namespace ZorBench
