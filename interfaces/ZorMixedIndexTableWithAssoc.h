//===- ZorMixedIndexTableWithAssoc.h - Values by heap address ---*- C++ -*-===//
///
/// \file
/// A ZorHashTableWithAssoc for elements that are addresses of heap objects:
/// its bucket index mixes the pointer value (ZorMixedIndex.h says why and
/// how), so chains stay short where the default index leaves long chains and
/// many buckets per element. Pick it over ZorHashTableWithAssoc for pointers to objects
/// from new or malloc; keep ZorHashTableWithAssoc for small integer keys.
///
/// The contract is that of ZorHashTableWithAssoc.h and ZorHashTableBase.h,
/// unchanged. Header-only: the class lives in the client's binary.
///
//===----------------------------------------------------------------------===//
#ifndef ZORMIXEDINDEXTABLEWITHASSOC_H
#define ZORMIXEDINDEXTABLEWITHASSOC_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableWithAssoc.h"
#include "ZorMixedIndex.h"

/// An insertion-ordered table of heap addresses, each carrying an associated
/// pointer; see ZorMixedIndexTableWithAssoc.h.
class ZorMixedIndexTableWithAssoc : public ZorMixedIndex<ZorHashTableWithAssoc> {
public:
  /// An empty table of 31 buckets.
  ZorMixedIndexTableWithAssoc() = default;
  /// An empty table of Count buckets (see ZorHashTableBase).
  explicit ZorMixedIndexTableWithAssoc(unsigned int Count)
      : ZorMixedIndex<ZorHashTableWithAssoc>(Count) {}
};

#endif // ZORMIXEDINDEXTABLEWITHASSOC_H
