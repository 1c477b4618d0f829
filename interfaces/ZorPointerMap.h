//===- ZorPointerMap.h - Typed insertion-ordered map K* to V* ---*- C++ -*-===//
///
/// \file
/// `ZorPointerMap<K, V>` is a ZorHashTableWithAssoc that maps K* to V*, as a
/// standard container: a bidirectional range of (key, value) pairs in
/// insertion order, copyable, movable and swappable, with the standard's
/// vocabulary (size, empty, contains, find, at, insert, erase, erase_if, ...)
/// beside the library's own (Insert returning whether the key was new, Find
/// returning the value, Lookup, FindOrInsert, Take, RemoveIf, ...). Table may
/// be any table derived from ZorHashTableWithAssoc; use
/// ZorMixedIndexTableWithAssoc for addresses of heap objects. Header-only:
/// every member is an inline read of the table or a call of its own
/// operations, in the client's binary.
///
/// Contract: that of ZorHashTableWithAssoc.h and ZorHashTableBase.h, and of
/// the common part in ZorRange.h (ZorRange::Container: copies, moves, counts,
/// misuse).
///  * Ownership: the map owns its table (reachable with Raw), never what keys
///    or values point at.
///  * Keys and values go in as K* and V* and come out as K* and V*: use
///    `ZorPointerMap<const X, const Y>` for const objects. A walk yields
///    `ZorRange::Pair<K, V>` by value: `for (auto [Key, Value] : Map)`.
///  * Misses: Find gives null (as does a value stored as null: Lookup tells
///    the two apart), find gives end(), at throws std::out_of_range, the bool
///    results false, GetIndex 0. A present key keeps its first value on
///    Insert; ModifyAssoc and InsertOrAssign replace it. A null key may be
///    stored but is never removed by key.
///  * Threads: one thread modifies a map at a time; several may read one that
///    nobody modifies.
///  * Invalidation, as for std::list: insertion (and the doubling of the
///    buckets) and ModifyAssoc invalidate no cursor; removing a key
///    invalidates only the cursors on it; RemoveAll, clear and a move from
///    the map invalidate all. erase(iterator) and RemoveIf remove while
///    walking.
///
//===----------------------------------------------------------------------===//
#ifndef ZORPOINTERMAP_H
#define ZORPOINTERMAP_H

#include "ZorHashTableWithAssoc.h"
#include "ZorRange.h"

#include <type_traits>

/// A typed insertion-ordered map from K* to V*; see ZorPointerMap.h.
template <class K, class V, class Table = ZorHashTableWithAssoc>
class ZorPointerMap
    : public ZorRange::AssocContainer<ZorPointerMap<K, V, Table>, Table, ZorRange::ReadPair<K, V>> {
  static_assert(std::is_base_of_v<ZorHashTableWithAssoc, Table>,
                "Table is a ZorHashTableWithAssoc");
  using Base =
      ZorRange::AssocContainer<ZorPointerMap<K, V, Table>, Table, ZorRange::ReadPair<K, V>>;

public:
  using Base::Base;
};

#endif // ZORPOINTERMAP_H
