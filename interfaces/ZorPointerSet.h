//===- ZorPointerSet.h - Typed insertion-ordered set of T* ------*- C++ -*-===//
///
/// \file
/// `ZorPointerSet<T>` is a ZorHashTable of T* as a standard container: a
/// bidirectional range in insertion order, copyable, movable and swappable,
/// with the standard's vocabulary (size, empty, contains, find, insert,
/// erase, erase_if, ...) beside the library's own (GetNbElems, IsEmpty,
/// Contains, Insert returning whether the element was new, RemoveIf, ...).
/// Table may be any table derived from ZorHashTable; use ZorMixedIndexTable
/// for addresses of heap objects. Header-only: every member is an inline
/// read of the table or a call of its own operations, in the client's binary.
///
/// Contract: that of ZorHashTable.h and ZorHashTableBase.h, and of the
/// common part in ZorRange.h (ZorRange::Container: copies, moves, counts,
/// misuse).
///  * Ownership: the set owns its table (reachable with Raw), never the
///    objects pointed at.
///  * Elements go in as T* and come out as T*: a set of const objects is a
///    `ZorPointerSet<const X>`.
///  * Misses: false, null, 0 or end(). A null element may be stored; GetElem
///    then gives null at its position, as on a miss (GetNbElems tells them
///    apart), and Remove(nullptr) leaves it in place.
///  * Threads: one thread modifies a set at a time; several may read one that
///    nobody modifies.
///  * Invalidation, as for std::list: insertion (and the doubling of the
///    buckets) invalidates no cursor; removing an element invalidates only
///    the cursors on it; RemoveAll, clear and a move from the set invalidate
///    all. erase(iterator) and RemoveIf remove while walking.
///
//===----------------------------------------------------------------------===//
#ifndef ZORPOINTERSET_H
#define ZORPOINTERSET_H

#include "ZorHashTable.h"
#include "ZorRange.h"

#include <type_traits>

/// A typed insertion-ordered set of T*; see ZorPointerSet.h.
template <class T, class Table = ZorHashTable>
class ZorPointerSet
    : public ZorRange::Container<ZorPointerSet<T, Table>, Table, ZorRange::ReadElem<T>> {
  static_assert(std::is_base_of_v<ZorHashTable, Table>, "Table is a ZorHashTable");
  using Base = ZorRange::Container<ZorPointerSet<T, Table>, Table, ZorRange::ReadElem<T>>;

public:
  using Base::Base;

  /// Appends Element unless it is present. True when it was stored now: one
  /// chain walk, the element count tells. False also when the table refuses
  /// it (a client index).
  bool Insert(T* Element) { return this->InsertValue(Element); }
  /// The element at a 1-based Position, null when out of range.
  /// \note Linear in Position.
  T* GetElem(int Position) const { return this->ValueAt(Position).value_or(nullptr); }
};

#endif // ZORPOINTERSET_H
