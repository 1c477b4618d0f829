//===- ZorMixedIndex.h - A bucket index for spread-out keys -----*- C++ -*-===//
///
/// \file
/// `ZorMixedIndex<Table>` is any table of the library with an EvalIndex that
/// mixes the pointer value before it picks a bucket. Use it for elements whose
/// values share their low bits: addresses of heap objects, or tags such as
/// `Id << 16`. Header-only; nothing is added to the library's exports.
///
/// Why: the default bucket is the pointer value modulo the bucket count. Heap
/// addresses share their low bits (a 48-byte object sits in a 64-byte malloc
/// chunk, so all such addresses are multiples of 64), and once the bucket
/// count is a multiple of 64 the modulo reaches only one bucket in 64. Chains
/// stay long, and since growth follows chain length the table ends with many
/// buckets per element (`zor_layer_cost memory N` prints how many).
/// Consecutive small tags do not have the problem (they fill consecutive
/// buckets), which is why the default stays.
///
/// How: the value's high bits are folded into its low ones (a shift and an
/// exclusive or), a multiplicative (Fibonacci) mix spreads every bit over the
/// high half of a 64-bit product, and the bucket is that half scaled to the
/// bucket count by a multiplication, not a division. Keys that form an
/// arithmetic progression (objects allocated one after the other; tags, also
/// `Id << 16`) land almost evenly, so chains stay short with at most about one
/// bucket per element; scattered keys end near two, as with any good hash.
///
/// Contract: that of Table, unchanged (ownership, misses, the null element,
/// threads, iterators, growth by doubling); only which elements share a chain
/// differs, and so the bucket count a table grows to. Insertion order and
/// positions are the same as with the default index.
///
//===----------------------------------------------------------------------===//
#ifndef ZORMIXEDINDEX_H
#define ZORMIXEDINDEX_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableBase.h"

#include <cstdint>

/// Table with a mixing EvalIndex; see ZorMixedIndex.h. Table is
/// ZorHashTable, ZorHashTableWithAssoc, a tag table, or a class derived from
/// one of them that keeps the core's EvalIndex contract.
template <class Table> class ZorMixedIndex : public Table {
public:
  using Table::Table;

protected:
  /// A bucket in [0, HashTableSize) that depends on the element and the
  /// bucket count alone, as the core requires. Only called with a positive
  /// bucket count.
  int EvalIndex(const void* Element) const override {
    auto Value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Element));
    // Folding bits 23 and up into the low ones first: a value with s low zero
    // bits would otherwise meet only the constant modulo 2^(64 - s), which
    // for s = 16 spreads tags Id << 16 badly once there are tens of thousands.
    Value ^= Value >> 23;
    // 2^64 divided by the golden ratio: the high 32 bits of the product are
    // well mixed even when the value's low bits are all zero.
    const std::uint64_t Mixed = (Value * 0x9E3779B97F4A7C15ull) >> 32;
    return static_cast<int>((Mixed * static_cast<std::uint32_t>(this->HashTableSize)) >> 32);
  }
};

#endif // ZORMIXEDINDEX_H
