//===- ZorMixedIndexTable.h - A set for heap addresses ----------*- C++ -*-===//
//
// A ZorHashTable whose EvalIndex mixes the pointer value before it picks a
// bucket: the shape of a derived table for elements that are addresses of
// heap objects.
//
// Why: the default bucket is the pointer value modulo the bucket count. Heap
// addresses share their low bits (a 48-byte object sits in a 64-byte malloc
// chunk, so all such addresses are multiples of 64), and once the bucket count
// is a multiple of 64 the modulo reaches only one bucket in 64. Chains stay
// long, and since growth follows chain length the table ends with about 16
// buckets per element. Small integer keys (tags) do not have the problem,
// and clients rely on the default index, which is why it stays as it is.
//
// How: a multiplicative (Fibonacci) mix spreads every bit of the value over
// the high half of a 64-bit product, and the bucket is that half scaled to the
// bucket count by a multiplication, not a division. Keys that form an
// arithmetic progression (objects allocated one after the other; tags) land
// almost evenly, so chains stay short with well under one bucket per element.
//
// Everything else (order, positions, removal, iterators) is ZorHashTable's.
//
//===----------------------------------------------------------------------===//
#ifndef ZORMIXEDINDEXTABLE_H
#define ZORMIXEDINDEXTABLE_H

#include "ZorHashTable.h"

#include <cstdint>

class ZorMixedIndexTable : public ZorHashTable {
public:
  ZorMixedIndexTable() = default;
  explicit ZorMixedIndexTable(unsigned int Count) : ZorHashTable(Count) {}

protected:
  /// A bucket in [0, HashTableSize) that depends on the element and the
  /// bucket count alone, as the core requires. Only called with a positive
  /// bucket count.
  int EvalIndex(const void* Element) const override {
    const auto Value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Element));
    // 2^64 divided by the golden ratio: the high 32 bits of the product are
    // well mixed even when the value's low bits are all zero.
    const std::uint64_t Mixed = (Value * 0x9E3779B97F4A7C15ull) >> 32;
    return static_cast<int>((Mixed * static_cast<std::uint32_t>(HashTableSize)) >> 32);
  }
};

#endif // ZORMIXEDINDEXTABLE_H
