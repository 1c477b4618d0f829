//===- ZorRange.h - Range-for over the tables -------------------*- C++ -*-===//
///
/// \file
/// Range-for over any table of the library, in insertion order:
///
/// \code
///   for (const void* E : ZorRange::Elements(Set)) ...
///   for (auto [Elem, Assoc] : ZorRange::Pairs(Table)) ...
///   for (auto [Tag, Vertex] : ZorRange::Tags(VertexByTag)) ...
///   for (Particle* P : ZorRange::Elements<Particle>(Set)) ...
/// \endcode
///
/// Each walk is one iterator from the table's GetIterator, owned by the
/// range's cursor and released when the loop ends, however it ends. Per
/// element it makes the calls of the hand-written loop (End, GetElem or
/// GetElemAndAssoc, ++) and nothing more. Header-only; nothing is added to
/// the library's exports.
///
/// Contract:
///  * Ownership: a range holds a pointer to its table and nothing else; the
///    table must outlive every walk. Each begin() makes a new iterator (one
///    small allocation), so a range may be walked again.
///  * Typed forms (`Elements<T>`, `Pairs<K, V>`) cast the stored pointers to T*,
///    K* and V* without a check: the caller states what the table holds.
///    The untyped forms give const void* elements, as they went in.
///  * A table changed during a walk behaves as for its iterator
///    (ZorHashTableBaseIterator.h): insertions are reached later; removing
///    the element under the cursor, or RemoveAll, must not happen in the
///    loop body while the walk goes on. To remove while walking, use the
///    wrappers' RemoveIf, the free RemoveIf below, or erase(iterator), which
///    moves the cursor off an element before removing it.
///  * Threads: a walk reads its table only, so walks over a table that nobody
///    modifies may run on several threads.
///
//===----------------------------------------------------------------------===//
#ifndef ZORRANGE_H
#define ZORRANGE_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorIteratorHandle.h"
#include "ZorVertexTagVertexHashTable.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

/// Range-for over the tables; see ZorRange.h.
namespace ZorRange {

/// An element and its associated pointer, as Pairs yields them.
template <class K, class V> struct Pair {
  K* Elem;  ///< The element.
  V* Assoc; ///< Its associated pointer.
};

/// A tag and the pointer stored with it, as Tags yields them.
template <class P> struct Tagged {
  unsigned int Tag; ///< The tag.
  P* Pointer;       ///< The vertex or face stored with it.
};

/// The end of every range: a cursor equals it once its iterator is at the end.
struct Sentinel {};

/// The cursor of a range: a move-only input iterator that owns its library
/// iterator. Read is a stateless function object that gives the value under
/// a library iterator.
template <class Iterator, class Read> class Cursor {
public:
  using iterator_category = std::input_iterator_tag; ///< A single pass.
  /// What the cursor yields, by value.
  using value_type = decltype(Read{}(std::declval<const Iterator&>()));
  using difference_type = std::ptrdiff_t; ///< For the standard's iterator traits.
  using pointer = void;                   ///< Values are made, not referred to.
  using reference = value_type;           ///< Values are made, not referred to.

  /// Owns It, which must not be null.
  explicit Cursor(Iterator* It) noexcept : Handle(It) {}

  /// The value under the cursor.
  value_type operator*() const { return Read{}(*Handle); }
  /// Moves one element on.
  Cursor& operator++() {
    ++*Handle;
    return *this;
  }
  /// The iterator walked, for what the range does not offer.
  Iterator* Get() const noexcept { return Handle.Get(); }

  /// True once the walk has passed the last element.
  friend bool operator==(const Cursor& C, Sentinel) { return C.Handle->End() != 0; }
  /// True while the cursor is on an element.
  friend bool operator!=(const Cursor& C, Sentinel) { return C.Handle->End() == 0; }

private:
  ZorIteratorHandle<Iterator> Handle;
};

/// A walk over one table; see ZorRange.h.
template <class Table, class Read> class Range {
public:
  /// The library iterator of the table.
  using Iterator = std::remove_pointer_t<decltype(std::declval<const Table&>().GetIterator())>;

  /// A range over Walked, which must outlive every walk.
  explicit Range(const Table& Walked) noexcept : T(&Walked) {}
  /// A new walk from the first element.
  Cursor<Iterator, Read> begin() const { return Cursor<Iterator, Read>(T->GetIterator()); }
  /// The end of every walk.
  Sentinel end() const noexcept { return {}; }

private:
  const Table* T;
};

/// Reads the element under a cursor as an E*.
template <class E> struct ReadElem {
  /// The element under It.
  template <class Iterator> E* operator()(const Iterator& It) const {
    return static_cast<E*>(It.GetElem());
  }
};

/// Reads element and associated pointer under a cursor, in one call.
template <class K, class V> struct ReadPair {
  /// Both pointers under It.
  Pair<K, V> operator()(const ZorHashTableWithAssocIterator& It) const {
    void* Elem = nullptr;
    void* Assoc = nullptr;
    It.GetElemAndAssoc(Elem, Assoc);
    return {static_cast<K*>(Elem), static_cast<V*>(Assoc)};
  }
};

/// Reads the tag and its pointer under a cursor.
template <class P> struct ReadTagged {
  /// The tag (the element's pointer value) and the pointer under It.
  Tagged<P> operator()(const ZorHashTableWithAssocIterator& It) const {
    void* Elem = nullptr;
    void* Assoc = nullptr;
    It.GetElemAndAssoc(Elem, Assoc);
    return {static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(Elem)),
            static_cast<P*>(Assoc)};
  }
};

/// The elements of any table, as E* (const void* by default).
template <class E = const void, class Table> Range<Table, ReadElem<E>> Elements(const Table& T) {
  return Range<Table, ReadElem<E>>(T);
}

/// Element and associated pointer of a ZorHashTableWithAssoc or a table
/// derived from it, as `Pair<K, V>` (const void and void by default).
template <class K = const void, class V = void, class Table>
Range<Table, ReadPair<K, V>> Pairs(const Table& T) {
  static_assert(std::is_base_of_v<ZorHashTableWithAssoc, Table>,
                "Pairs walks tables with associated values");
  return Range<Table, ReadPair<K, V>>(T);
}

/// Tag and vertex of a ZorVertexTagVertexHashTable (or a table derived
/// from it), as `Tagged<ZorVertex>`.
template <class Table,
          std::enable_if_t<std::is_base_of_v<ZorVertexTagVertexHashTable, Table>, int> = 0>
Range<Table, ReadTagged<ZorVertex>> Tags(const Table& T) {
  return Range<Table, ReadTagged<ZorVertex>>(T);
}

/// Tag and face of a ZorFaceTagFaceHashTable (or a table derived from it),
/// as `Tagged<ZorFace>`.
template <class Table, std::enable_if_t<std::is_base_of_v<ZorFaceTagFaceHashTable, Table>, int> = 0>
Range<Table, ReadTagged<ZorFace>> Tags(const Table& T) {
  return Range<Table, ReadTagged<ZorFace>>(T);
}

/// Moves It past its element, then hands that element's value to Remove:
/// the erasure behind the wrappers' erase(iterator). It must not be at the
/// end. The cursor returned is on the element that followed, or at the end.
template <class Iterator, class Read, class Remove>
Cursor<Iterator, Read> EraseAt(Cursor<Iterator, Read> It, Remove&& RemoveValue) {
  const auto Value = *It;
  ++It; // off the element before it goes: its atom is freed by the removal
  RemoveValue(Value);
  return It;
}

/// One walk over Walk that hands every value for which Pred is true to
/// Remove (a callable that returns true when it removed the value), each
/// after the cursor has moved off it. Returns how many were removed. Pred
/// must not change the table.
template <class Walk, class Predicate, class Remove>
int RemoveMatching(const Walk& W, Predicate&& Pred, Remove&& RemoveValue) {
  int Removed = 0;
  for (auto It = W.begin(); It != Sentinel{};) {
    const auto Value = *It;
    ++It;
    if (Pred(Value) && RemoveValue(Value))
      ++Removed;
  }
  return Removed;
}

/// Removes from a ZorPointerSet, ZorPointerMap or ZorTagMap every value of
/// its walk for which Pred is true (an element, a Pair or a Tagged), in the
/// manner of std::erase_if; returns how many were removed.
template <class Container, class Predicate> int RemoveIf(Container& C, Predicate&& Pred) {
  return C.RemoveIf(std::forward<Predicate>(Pred));
}

} // namespace ZorRange

#endif // ZORRANGE_H
