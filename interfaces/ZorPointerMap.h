//===- ZorPointerMap.h - Typed insertion-ordered map K* to V* ---*- C++ -*-===//
///
/// \file
/// `ZorPointerMap<K, V>` is a ZorHashTableWithAssoc that maps K* to V*: the
/// same table, with typed, const-correct signatures, lookups that return the
/// value (or an optional where null may be stored), an Insert that says
/// whether the key was new, and range-for over (key, value) pairs in
/// insertion order. Table may be any table derived from ZorHashTableWithAssoc;
/// use ZorMixedIndexTableWithAssoc for addresses of heap objects.
/// Header-only: every member is an inline call of the table's own
/// operations, in the client's binary.
///
/// Contract: that of ZorHashTableWithAssoc.h and ZorHashTableBase.h.
///  * Ownership: the map owns its table (reachable with Raw), never what keys
///    or values point at. Not copyable.
///  * Keys and values go in as K* and V* and come out as K* and V*: use
///    `ZorPointerMap<const X, const Y>` for const objects.
///  * Misses: Find gives null (as does a value stored as null: Lookup tells
///    the two apart), the bool results false, GetIndex 0. A present key keeps
///    its first value on Insert; ModifyAssoc and InsertOrAssign replace it.
///    A null key may be stored but is never removed by key.
///  * Threads: one thread modifies a map at a time; several may read one that
///    nobody modifies.
///  * Iterators and walks survive insertions, growth and ModifyAssoc;
///    removing the key under a walk's cursor, or RemoveAll, must not happen
///    during the walk.
///    erase(iterator) and RemoveIf remove while walking, safely.
///
//===----------------------------------------------------------------------===//
#ifndef ZORPOINTERMAP_H
#define ZORPOINTERMAP_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableWithAssoc.h"
#include "ZorRange.h"

#include <optional>
#include <type_traits>
#include <utility>

/// A typed insertion-ordered map from K* to V*; see ZorPointerMap.h.
template <class K, class V, class Table = ZorHashTableWithAssoc> class ZorPointerMap {
  static_assert(std::is_base_of_v<ZorHashTableWithAssoc, Table>,
                "Table is a ZorHashTableWithAssoc");

public:
  /// The cursor of a walk: a move-only input iterator yielding `Pair<K, V>`.
  using iterator =
      ZorRange::Cursor<typename ZorRange::Range<Table, ZorRange::ReadPair<K, V>>::Iterator,
                       ZorRange::ReadPair<K, V>>;

  /// An empty map of 31 buckets.
  ZorPointerMap() = default;
  /// An empty map of Count buckets (see ZorHashTableBase).
  explicit ZorPointerMap(unsigned int Count) : Storage(Count) {}
  ZorPointerMap(const ZorPointerMap&) = delete;
  ZorPointerMap& operator=(const ZorPointerMap&) = delete;

  /// Stores the pair unless Key is present, whose value then stays. True
  /// when it was stored now: one chain walk, the element count tells. False
  /// also when the table refuses the key (an unusable bucket count).
  bool Insert(K* Key, V* Value) {
    const int Before = Storage.GetNbElems();
    Storage.Insert(Key, Value);
    return Storage.GetNbElems() != Before;
  }
  /// Stores the pair, or replaces the value of a present Key. True when the
  /// key is new. One chain walk when new, two when present.
  bool InsertOrAssign(K* Key, V* Value) {
    if (Insert(Key, Value))
      return true;
    Storage.ModifyAssoc(Key, Value);
    return false;
  }
  /// The value of Key; when absent, Make() is stored and returned. Make is
  /// called only for a new key. One chain walk when present, two when new.
  template <class Make> V* FindOrInsert(K* Key, Make&& MakeValue) {
    void* Found = nullptr;
    if (Storage.GetAssoc(Key, Found))
      return static_cast<V*>(Found);
    V* Value = std::forward<Make>(MakeValue)();
    Storage.Insert(Key, Value);
    return Value;
  }
  /// The value of Key, or null when absent (or stored as null).
  V* Find(const K* Key) const {
    void* Found = nullptr;
    Storage.GetAssoc(Key, Found);
    return static_cast<V*>(Found);
  }
  /// The value of Key, which may be null, or nullopt when absent.
  std::optional<V*> Lookup(const K* Key) const {
    void* Found = nullptr;
    if (!Storage.GetAssoc(Key, Found))
      return std::nullopt;
    return static_cast<V*>(Found);
  }
  /// True when Key is present.
  bool Contains(const K* Key) const { return Storage.Contains(Key) != 0; }
  /// Replaces the value of a present Key; false, and nothing stored, when
  /// absent.
  bool ModifyAssoc(const K* Key, V* Value) { return Storage.ModifyAssoc(Key, Value) != 0; }
  /// Removes Key and hands back its value, or nullopt when absent (always
  /// for a null key).
  std::optional<V*> Take(const K* Key) {
    void* Found = nullptr;
    if (!Storage.GetAssocAndRemove(Key, Found))
      return std::nullopt;
    return static_cast<V*>(Found);
  }
  /// Removes Key; true when it was there and is gone (never for null).
  bool Remove(const K* Key) {
    const int Before = Storage.GetNbElems();
    Storage.Remove(Key);
    return Storage.GetNbElems() != Before;
  }
  /// Empties the map; the bucket array stays.
  void RemoveAll() { Storage.RemoveAll(); }
  /// The number of keys.
  int GetNbElems() const { return Storage.GetNbElems(); }
  /// True when the map holds no key.
  bool IsEmpty() const { return Storage.GetNbElems() == 0; }
  /// The 1-based position of Key, 0 when absent.
  /// \note Walks insertion order: linear in the position.
  int GetIndex(const K* Key) const { return Storage.GetIndex(Key, nullptr); }
  /// Key and value at a 1-based Position, or nullopt when out of range.
  /// \note Linear in Position.
  std::optional<ZorRange::Pair<K, V>> GetElemAndAssoc(int Position) const {
    void* Key = nullptr;
    void* Value = nullptr;
    if (!Storage.GetElemAndAssoc(Position, Key, Value))
      return std::nullopt;
    return ZorRange::Pair<K, V>{static_cast<K*>(Key), static_cast<V*>(Value)};
  }

  /// A walk over (key, value) pairs in insertion order.
  iterator begin() const { return ZorRange::Pairs<K, V>(Storage).begin(); }
  /// The end of every walk.
  ZorRange::Sentinel end() const noexcept { return {}; }

  /// Removes the key under It (which must not be at the end) and gives the
  /// cursor on the one that followed, as the standard containers' erase does:
  /// `It = X.erase(std::move(It))`. A null key stays, and the
  /// cursor still moves on.
  iterator erase(iterator It) {
    return ZorRange::EraseAt(std::move(It), [this](auto Value) { Remove(Value.Elem); });
  }
  /// Removes every key for which Pred(`ZorRange::Pair<K, V>`) is true, in one walk;
  /// returns how many were removed. Pred must not change the map.
  template <class Predicate> int RemoveIf(Predicate&& Pred) {
    return ZorRange::RemoveMatching(*this, std::forward<Predicate>(Pred),
                                    [this](auto Value) { return Remove(Value.Elem); });
  }

  /// The table itself, for what the map does not offer.
  Table& Raw() noexcept { return Storage; }
  /// The table itself, for what the map does not offer.
  const Table& Raw() const noexcept { return Storage; }

private:
  Table Storage;
};

#endif // ZORPOINTERMAP_H
