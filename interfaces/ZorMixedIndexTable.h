//===- ZorMixedIndexTable.h - A set for heap addresses ----------*- C++ -*-===//
///
/// \file
/// A ZorHashTable for elements that are addresses of heap objects: its
/// bucket index mixes the pointer value (ZorMixedIndex.h says why and how),
/// so chains stay short where the default index leaves long chains and many
/// buckets per element. Pick it over ZorHashTable for pointers to objects from new or
/// malloc; keep ZorHashTable for small integer keys.
///
/// The contract is that of ZorHashTable.h and ZorHashTableBase.h, unchanged.
/// Header-only: the class lives in the client's binary.
///
//===----------------------------------------------------------------------===//
#ifndef ZORMIXEDINDEXTABLE_H
#define ZORMIXEDINDEXTABLE_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTable.h"
#include "ZorMixedIndex.h"

/// An insertion-ordered set of heap addresses; see ZorMixedIndexTable.h.
class ZorMixedIndexTable : public ZorMixedIndex<ZorHashTable> {
public:
  /// An empty table of 31 buckets.
  ZorMixedIndexTable() = default;
  /// An empty table of Count buckets (see ZorHashTableBase).
  explicit ZorMixedIndexTable(unsigned int Count) : ZorMixedIndex<ZorHashTable>(Count) {}
};

#endif // ZORMIXEDINDEXTABLE_H
