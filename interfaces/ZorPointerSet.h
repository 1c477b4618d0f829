//===- ZorPointerSet.h - Typed insertion-ordered set of T* ------*- C++ -*-===//
///
/// \file
/// `ZorPointerSet<T>` is a ZorHashTable of T*: the same table, with typed,
/// const-correct signatures, bool results, an Insert that says whether the
/// element was new, and range-for in insertion order. Table may be any table
/// derived from ZorHashTable; use ZorMixedIndexTable for addresses of heap
/// objects. Header-only: every member is an inline call of the table's own
/// operation, in the client's binary.
///
/// Contract: that of ZorHashTable.h and ZorHashTableBase.h.
///  * Ownership: the set owns its table (reachable with Raw), never the
///    objects pointed at. Not copyable.
///  * Elements go in as T* and come out as T*: a set of const objects is a
///    `ZorPointerSet<const X>`.
///  * Misses: false, null or 0. A null element may be stored; GetElem then
///    gives null at its position, as on a miss (GetNbElems tells them apart),
///    and Remove(nullptr) leaves it in place.
///  * Threads: one thread modifies a set at a time; several may read one that
///    nobody modifies.
///  * Iterators and walks survive insertions and growth; removing the element
///    under a walk's cursor, or RemoveAll, must not happen during the walk.
///    erase(iterator) and RemoveIf remove while walking, safely.
///
//===----------------------------------------------------------------------===//
#ifndef ZORPOINTERSET_H
#define ZORPOINTERSET_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTable.h"
#include "ZorRange.h"

#include <type_traits>
#include <utility>

/// A typed insertion-ordered set of T*; see ZorPointerSet.h.
template <class T, class Table = ZorHashTable> class ZorPointerSet {
  static_assert(std::is_base_of_v<ZorHashTable, Table>, "Table is a ZorHashTable");

public:
  /// The cursor of a walk: a move-only input iterator yielding T*.
  using iterator =
      ZorRange::Cursor<typename ZorRange::Range<Table, ZorRange::ReadElem<T>>::Iterator,
                       ZorRange::ReadElem<T>>;

  /// An empty set of 31 buckets.
  ZorPointerSet() = default;
  /// An empty set of Count buckets (see ZorHashTableBase).
  explicit ZorPointerSet(unsigned int Count) : Storage(Count) {}
  ZorPointerSet(const ZorPointerSet&) = delete;
  ZorPointerSet& operator=(const ZorPointerSet&) = delete;

  /// Appends Element unless it is present. True when it was stored now: one
  /// chain walk, the element count tells. False also when the table refuses
  /// it (a table built with an unusable bucket count).
  bool Insert(T* Element) {
    const int Before = Storage.GetNbElems();
    Storage.Insert(Element);
    return Storage.GetNbElems() != Before;
  }
  /// True when Element is present.
  bool Contains(const T* Element) const { return Storage.Contains(Element) != 0; }
  /// Removes Element; true when it was there and is gone (never for null).
  bool Remove(const T* Element) {
    const int Before = Storage.GetNbElems();
    Storage.Remove(Element);
    return Storage.GetNbElems() != Before;
  }
  /// Empties the set; the bucket array stays.
  void RemoveAll() { Storage.RemoveAll(); }
  /// The number of elements.
  int GetNbElems() const { return Storage.GetNbElems(); }
  /// True when the set holds no element.
  bool IsEmpty() const { return Storage.GetNbElems() == 0; }
  /// The 1-based position of Element, 0 when absent.
  /// \note Walks insertion order: linear in the position.
  int GetIndex(const T* Element) const { return Storage.GetIndex(Element); }
  /// The element at a 1-based Position, null when out of range.
  /// \note Linear in Position.
  T* GetElem(int Position) const {
    void* Element = nullptr;
    Storage.GetElem(Position, Element);
    return static_cast<T*>(Element);
  }

  /// A walk over the elements in insertion order.
  iterator begin() const { return ZorRange::Elements<T>(Storage).begin(); }
  /// The end of every walk.
  ZorRange::Sentinel end() const noexcept { return {}; }

  /// Removes the element under It (which must not be at the end) and gives the
  /// cursor on the one that followed, as the standard containers' erase does:
  /// `It = X.erase(std::move(It))`. A null element stays, and the
  /// cursor still moves on.
  iterator erase(iterator It) {
    return ZorRange::EraseAt(std::move(It), [this](auto Value) { Remove(Value); });
  }
  /// Removes every element for which Pred(T*) is true, in one walk;
  /// returns how many were removed. Pred must not change the set.
  template <class Predicate> int RemoveIf(Predicate&& Pred) {
    return ZorRange::RemoveMatching(*this, std::forward<Predicate>(Pred),
                                    [this](auto Value) { return Remove(Value); });
  }

  /// The table itself, for what the set does not offer.
  Table& Raw() noexcept { return Storage; }
  /// The table itself, for what the set does not offer.
  const Table& Raw() const noexcept { return Storage; }

private:
  Table Storage;
};

#endif // ZORPOINTERSET_H
