//===- ZorRange.h - Range-for and cursors over the tables -------*- C++ -*-===//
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
/// A cursor is the atom under it and its table: it follows the atoms' order
/// links, allocates nothing, calls nothing, and is the cursor of the typed
/// containers too (ZorPointerSet, ZorPointerMap, ZorTagMap), whose common
/// part, Container below, lives here. Header-only; nothing is added to the
/// library's exports.
///
/// Contract:
///  * Ownership: a range holds a pointer to its table and nothing else; the
///    table must outlive its cursors. A range may be walked any number of
///    times, from several threads when nobody modifies the table.
///  * Cursors are bidirectional: copyable, default-constructible, compared by
///    the atom under them (every end compares equal), `--end()` is the last
///    element. `*It` makes its value (T*, Pair, Tagged) rather than referring
///    to one, so iterator_category says input (C++17's strength for such
///    values) and iterator_concept bidirectional, as the standard's views do;
///    std::ranges algorithms and views take them as bidirectional. The
///    pre-C++20 helpers go by the category: std::prev, and std::advance by a
///    negative count, are not for these cursors; -- and std::ranges::prev are.
///  * Typed forms (`Elements<T>`, `Pairs<K, V>`) cast the stored pointers to T*,
///    K* and V* without a check: the caller states what the table holds.
///    The untyped forms give const void* elements, as they went in.
///  * Invalidation, as for std::list: inserting (also when the buckets
///    double) invalidates no cursor, and a walk reaches the elements
///    inserted during it; removing an element invalidates only the cursors
///    on it; RemoveAll and destroying the table invalidate all. To remove
///    while walking, use erase(iterator) or RemoveIf of the containers.
///
//===----------------------------------------------------------------------===//
#ifndef ZORRANGE_H
#define ZORRANGE_H

#include "ZorAtomLayout.h"
#include "ZorBucketCount.h"
#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorVertexTagVertexHashTable.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

/// Range-for over the tables, and the cursors of the typed containers; see
/// ZorRange.h.
namespace ZorRange {

/// An element and its associated pointer, as Pairs yields them.
template <class K, class V> struct Pair {
  K* Elem;  ///< The element.
  V* Assoc; ///< Its associated pointer.

  /// Both pointers equal.
  friend bool operator==(const Pair& A, const Pair& B) noexcept {
    return A.Elem == B.Elem && A.Assoc == B.Assoc;
  }
  /// Either pointer differs.
  friend bool operator!=(const Pair& A, const Pair& B) noexcept { return !(A == B); }
};

/// A tag and the pointer stored with it, as Tags yields them.
template <class P> struct Tagged {
  unsigned int Tag; ///< The tag.
  P* Pointer;       ///< The vertex or face stored with it.

  /// Same tag and pointer.
  friend bool operator==(const Tagged& A, const Tagged& B) noexcept {
    return A.Tag == B.Tag && A.Pointer == B.Pointer;
  }
  /// Another tag or pointer.
  friend bool operator!=(const Tagged& A, const Tagged& B) noexcept { return !(A == B); }
};

/// Reads an element as an E*; the key of a set is the element.
template <class E> struct ReadElem {
  using value_type = E*;      ///< What a cursor yields.
  using key_type = const E*;  ///< What lookups take.
  using stored_key = E*;      ///< What insertion takes.
  /// The element of Atom.
  static value_type Get(const ZorHashTableAtomBase* Atom) noexcept {
    return static_cast<E*>(const_cast<void*>(ZorAtomLayout::ElemOf(Atom)));
  }
  /// The key of a value.
  static key_type KeyOf(value_type Value) noexcept { return Value; }
  /// The table's element for Key.
  static const void* ElementOf(key_type Key) noexcept { return Key; }
  /// Stores Value in T, a ZorHashTable or a class derived from one.
  template <class Table> static void InsertInto(Table& T, value_type Value) { T.Insert(Value); }
};

/// Reads element and associated pointer; the key of a map is the element.
template <class K, class V> struct ReadPair {
  using value_type = Pair<K, V>; ///< What a cursor yields.
  using key_type = const K*;     ///< What lookups take.
  using stored_key = K*;         ///< What insertion takes.
  using mapped_type = V*;        ///< The value of a key.
  /// Both pointers of Atom, an atom with an associated pointer.
  static value_type Get(const ZorHashTableAtomBase* Atom) noexcept {
    return {static_cast<K*>(const_cast<void*>(ZorAtomLayout::ElemOf(Atom))),
            static_cast<V*>(ZorAtomLayout::AssocOf(Atom))};
  }
  /// The key of a value.
  static key_type KeyOf(const value_type& Value) noexcept { return Value.Elem; }
  /// The value of a value.
  static mapped_type MappedOf(const value_type& Value) noexcept { return Value.Assoc; }
  /// The value made of a key and its value.
  static value_type Make(stored_key Key, mapped_type Mapped) noexcept { return {Key, Mapped}; }
  /// The table's element for Key.
  static const void* ElementOf(key_type Key) noexcept { return Key; }
  /// Stores Value in T, a ZorHashTableWithAssoc or a class derived from one.
  template <class Table> static void InsertInto(Table& T, const value_type& Value) {
    T.Insert(Value.Elem, Value.Assoc);
  }
};

/// Reads tag and pointer; the key of a tag map is the tag.
template <class P> struct ReadTagged {
  using value_type = Tagged<P>;   ///< What a cursor yields.
  using key_type = unsigned int;  ///< What lookups take.
  using stored_key = unsigned int; ///< What insertion takes.
  using mapped_type = P*;         ///< The pointer of a tag.
  /// The tag (the element's pointer value) and the pointer of Atom.
  static value_type Get(const ZorHashTableAtomBase* Atom) noexcept {
    return {static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(ZorAtomLayout::ElemOf(Atom))),
            static_cast<P*>(ZorAtomLayout::AssocOf(Atom))};
  }
  /// The tag of a value.
  static key_type KeyOf(const value_type& Value) noexcept { return Value.Tag; }
  /// The pointer of a value.
  static mapped_type MappedOf(const value_type& Value) noexcept { return Value.Pointer; }
  /// The value made of a tag and its pointer.
  static value_type Make(stored_key Tag, mapped_type Mapped) noexcept { return {Tag, Mapped}; }
  /// The element of a tag: its 32 bits zero-extended to a pointer value, as
  /// the tag tables widen it.
  static const void* ElementOf(key_type Tag) noexcept {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Tag));
  }
  /// Stores Value in T, a tag table or a class derived from one.
  template <class Table> static void InsertInto(Table& T, const value_type& Value) {
    T.Insert(Value.Tag, Value.Pointer);
  }
};

/// Compares equal to every cursor at the end; walks written against the
/// sentinel keep compiling. end() gives a cursor.
struct Sentinel {};

template <class Table, class Read> class Range;
template <class Derived, class Table, class Read> class Container;

/// The cursor of every range and typed container: the atom under it and its
/// table. Read (ReadElem, ReadPair, ReadTagged) makes the value of an atom.
/// One type serves as iterator and const_iterator: values are made, and no
/// value refers into the table.
template <class Read> class Cursor {
public:
  using iterator_concept = std::bidirectional_iterator_tag; ///< Its C++20 strength.
  using iterator_category = std::input_iterator_tag;        ///< Values are made, not referred to.
  using value_type = typename Read::value_type;             ///< What the cursor yields.
  using difference_type = std::ptrdiff_t;                   ///< For the iterator traits.
  using pointer = void;                                     ///< Values are made, not referred to.
  using reference = value_type;                             ///< Values are made, not referred to.

  /// A cursor of no table, equal to every end.
  Cursor() noexcept = default;

  /// The value under the cursor, which must not be at the end.
  reference operator*() const noexcept { return Read::Get(Atom); }
  /// Moves to the next element in insertion order, or to the end.
  Cursor& operator++() noexcept {
    Atom = ZorAtomLayout::NextOf(Atom);
    return *this;
  }
  /// Moves on; gives the cursor as it was.
  Cursor operator++(int) noexcept {
    Cursor Was = *this;
    ++*this;
    return Was;
  }
  /// Moves to the previous element; from the end, to the last one.
  Cursor& operator--() noexcept {
    Atom = Atom ? ZorAtomLayout::PrevOf(Atom) : ZorAtomLayout::Table::Last(*Walked);
    return *this;
  }
  /// Moves back; gives the cursor as it was.
  Cursor operator--(int) noexcept {
    Cursor Was = *this;
    --*this;
    return Was;
  }

  /// On the same element, or both at the end.
  friend bool operator==(const Cursor& A, const Cursor& B) noexcept { return A.Atom == B.Atom; }
  /// On different elements.
  friend bool operator!=(const Cursor& A, const Cursor& B) noexcept { return A.Atom != B.Atom; }
  /// At the end.
  friend bool operator==(const Cursor& C, Sentinel) noexcept { return !C.Atom; }
  /// On an element.
  friend bool operator!=(const Cursor& C, Sentinel) noexcept { return C.Atom != nullptr; }

private:
  template <class, class> friend class Range;
  template <class, class, class> friend class Container;
  Cursor(const ZorHashTableBase* Table, const ZorHashTableAtomBase* At) noexcept
      : Walked(Table), Atom(At) {}

  const ZorHashTableBase* Walked = nullptr; ///< For --end() and for erase's check.
  const ZorHashTableAtomBase* Atom = nullptr; ///< Null at the end.
};

/// A walk over one table; see ZorRange.h.
template <class Table, class Read> class Range {
  static_assert(std::is_base_of_v<ZorHashTableBase, Table>, "Table is a table of the library");

public:
  using iterator = Cursor<Read>;       ///< The cursor.
  using const_iterator = iterator;     ///< The same cursor.

  /// A range over Walked, which must outlive every cursor.
  explicit Range(const Table& Walked) noexcept : T(&Walked) {}
  /// The first element, or the end.
  iterator begin() const noexcept { return iterator(T, ZorAtomLayout::Table::First(*T)); }
  /// The end of every walk.
  iterator end() const noexcept { return iterator(T, nullptr); }
  /// The number of elements.
  std::size_t size() const noexcept {
    return static_cast<std::size_t>(static_cast<const ZorHashTableBase*>(T)->GetNbElems());
  }

private:
  const Table* T;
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

/// The common part of ZorPointerSet, ZorPointerMap and ZorTagMap (Derived):
/// a container that owns a Table and reads it with Read. It holds both
/// vocabularies, the library's (GetNbElems, IsEmpty, Contains, Remove,
/// RemoveIf, ...) and the standard's (size, empty, contains, find, erase,
/// ...), each written once here in terms of the other.
///
///  * Copies are deep: the same elements in the same order, over a table of
///    the same bucket count (for a Table without a count constructor, its
///    default one). Copy assignment gives the strong guarantee where the
///    container can be moved, else the basic one.
///  * Moves and swap exchange the tables' state in O(1) without allocating;
///    the source is left empty and usable. A Table with data members of its
///    own (beyond the library's table) cannot be moved so: using the move or
///    swap of such a container fails to compile with a message. Cursors keep
///    referring to their elements, now in the other container; end() is no
///    longer that of the elements' container, as for std::list.
///  * (Count) constructors: 0 means the default count (31), and a count
///    beyond ZorBucketCount::MaxCount is clamped to it, so that no count
///    makes a container that refuses its insertions. The raw tables keep
///    their own contract for counts.
///  * Misuse that the container can see is reported as the library reports a
///    broken contract, through KivFatalError("AssertionFailed:..."); should
///    the reporter return, the container is left whole (see erase and
///    RemoveIf).
template <class Derived, class Table, class Read> class Container {
  // The five fields of the core are the whole state of a table with no data
  // members of its own: exchanging them moves it.
  static constexpr bool StateIsTheCore = sizeof(Table) == sizeof(ZorHashTableBase);

public:
  using value_type = typename Read::value_type;  ///< What a walk yields.
  using key_type = typename Read::key_type;      ///< What lookups take.
  using reference = value_type;                  ///< Values are made, not referred to.
  using const_reference = value_type;            ///< Values are made, not referred to.
  using size_type = std::size_t;                 ///< Counts.
  using difference_type = std::ptrdiff_t;        ///< Distances between cursors.
  using iterator = Cursor<Read>;                 ///< The cursor.
  using const_iterator = iterator;               ///< The same cursor.
  using reverse_iterator = std::reverse_iterator<iterator>;       ///< Backwards.
  using const_reverse_iterator = reverse_iterator;                ///< Backwards.

  /// An empty container of 31 buckets; nothing is allocated yet.
  Container() = default;
  /// An empty container of Count buckets: 0 gives the default 31, a count
  /// above ZorBucketCount::MaxCount gives MaxCount. ZorBucketCount.h turns
  /// an expected number of elements into a count.
  explicit Container(std::size_t Count) : Storage(MakeTable(Count)) {
    static_assert(std::is_constructible_v<Table, unsigned int>,
                  "this Table has no constructor from a bucket count");
  }
  /// The values of [First, Last), in order; repeated keys keep their first value.
  template <class InputIt, class = typename std::iterator_traits<InputIt>::iterator_category>
  Container(InputIt First, InputIt Last) {
    insert(First, Last);
  }
  /// The values of Values, in order; repeated keys keep their first value.
  Container(std::initializer_list<value_type> Values) { insert(Values); }

  /// A deep copy: the same values in the same order, the same bucket count.
  Container(const Container& Other) : Storage(MakeTable(BucketCountOf(Other))) {
    insert(Other.begin(), Other.end());
  }
  /// Takes Other's table state in O(1); Other is left empty.
  Container(Container&& Other) noexcept {
    static_assert(StateIsTheCore, "this Table has data members of its own: the container can "
                                  "be copied, not moved or swapped");
    ZorAtomLayout::Table::Swap(Storage, Other.Storage);
  }
  /// Replaces the values by a copy of Other's.
  Container& operator=(const Container& Other) {
    if (this == &Other)
      return *this;
    if constexpr (StateIsTheCore) {
      Container Copy(Other);
      ZorAtomLayout::Table::Swap(Storage, Copy.Storage);
    } else {
      clear();
      insert(Other.begin(), Other.end());
    }
    return *this;
  }
  /// Takes Other's table state in O(1) (and destroys the values held);
  /// Other is left empty.
  Container& operator=(Container&& Other) noexcept {
    static_assert(StateIsTheCore, "this Table has data members of its own: the container can "
                                  "be copied, not moved or swapped");
    if (this != &Other) {
      ZorAtomLayout::Table::Swap(Storage, Other.Storage);
      Other.Storage.RemoveAll();
    }
    return *this;
  }
  ~Container() = default;

  /// Exchanges the contents of two containers in O(1).
  void swap(Derived& Other) noexcept {
    static_assert(StateIsTheCore, "this Table has data members of its own: the container can "
                                  "be copied, not moved or swapped");
    ZorAtomLayout::Table::Swap(Storage, static_cast<Container&>(Other).Storage);
  }
  /// Exchanges the contents of two containers in O(1).
  friend void swap(Derived& A, Derived& B) noexcept { A.swap(B); }

  //===-- Walks -------------------------------------------------------------===//

  /// The first value, or end() when empty.
  iterator begin() const noexcept { return iterator(&Storage, ZorAtomLayout::Table::First(Storage)); }
  /// The end of every walk.
  iterator end() const noexcept { return iterator(&Storage, nullptr); }
  /// begin().
  const_iterator cbegin() const noexcept { return begin(); }
  /// end().
  const_iterator cend() const noexcept { return end(); }
  /// The last value first.
  reverse_iterator rbegin() const noexcept { return reverse_iterator(end()); }
  /// The end of a backward walk.
  reverse_iterator rend() const noexcept { return reverse_iterator(begin()); }
  /// rbegin().
  const_reverse_iterator crbegin() const noexcept { return rbegin(); }
  /// rend().
  const_reverse_iterator crend() const noexcept { return rend(); }
  /// The oldest value; the container must not be empty.
  value_type front() const noexcept { return Read::Get(ZorAtomLayout::Table::First(Storage)); }
  /// The newest value; the container must not be empty.
  value_type back() const noexcept { return Read::Get(ZorAtomLayout::Table::Last(Storage)); }

  //===-- Counts ------------------------------------------------------------===//

  /// The number of values, in constant time.
  int GetNbElems() const noexcept { return Core().GetNbElems(); }
  /// True when the container holds nothing.
  bool IsEmpty() const noexcept { return GetNbElems() == 0; }
  /// GetNbElems().
  size_type size() const noexcept { return static_cast<size_type>(GetNbElems()); }
  /// IsEmpty().
  bool empty() const noexcept { return IsEmpty(); }
  /// The most values a container holds (the count is an int).
  static constexpr size_type max_size() noexcept { return 0x7FFFFFFF; }

  //===-- Lookups -----------------------------------------------------------===//

  /// True when Key is present.
  bool Contains(key_type Key) const { return Storage.Contains(Key) != 0; }
  /// Contains(Key).
  bool contains(key_type Key) const { return Contains(Key); }
  /// 1 when Key is present, else 0.
  size_type count(key_type Key) const { return Contains(Key) ? 1 : 0; }
  /// The cursor on Key, or end() when absent.
  iterator find(key_type Key) const {
    return iterator(&Storage, ZorAtomLayout::Table::Find(Storage, Read::ElementOf(Key)));
  }
  /// The 1-based position of Key in insertion order, 0 when absent.
  /// \note Walks insertion order: linear in the position.
  int GetIndex(key_type Key) const {
    const ZorHashTableAtomBase* At = ZorAtomLayout::Table::Find(Storage, Read::ElementOf(Key));
    if (!At)
      return 0;
    int Position = 1;
    for (const ZorHashTableAtomBase* A = ZorAtomLayout::Table::First(Storage); A != At;
         A = ZorAtomLayout::NextOf(A))
      ++Position;
    return Position;
  }

  //===-- Insertion ---------------------------------------------------------===//

  /// Stores Value unless its key is present (whose value stays): the cursor
  /// on the key, and true when it was stored now. A table that refuses the
  /// key (a client index) gives end() and false.
  std::pair<iterator, bool> insert(const value_type& Value) {
    if (InsertValue(Value))
      return {iterator(&Storage, ZorAtomLayout::Table::Last(Storage)), true};
    return {find(Read::KeyOf(Value)), false};
  }
  /// insert(Value); the hint is not used (there is one place for a value:
  /// the end), for std::inserter.
  iterator insert(const_iterator, const value_type& Value) { return insert(Value).first; }
  /// Stores the values of [First, Last) in order, as insert(value) does.
  template <class InputIt, class = typename std::iterator_traits<InputIt>::iterator_category>
  void insert(InputIt First, InputIt Last) {
    for (; First != Last; ++First)
      InsertValue(*First);
  }
  /// Stores the values of Values in order, as insert(value) does.
  void insert(std::initializer_list<value_type> Values) { insert(Values.begin(), Values.end()); }

  //===-- Removal -----------------------------------------------------------===//

  /// Removes Key; true when it was there and is gone. Never removes the null
  /// element (tag 0): only RemoveAll and destruction take it out.
  bool Remove(key_type Key) {
    const int Before = GetNbElems();
    Storage.Remove(Key);
    return GetNbElems() != Before;
  }
  /// Remove(Key): 1 when removed, else 0.
  size_type erase(key_type Key) { return Remove(Key) ? 1 : 0; }
  /// Empties the container; the bucket array stays.
  void RemoveAll() { Storage.RemoveAll(); }
  /// RemoveAll().
  void clear() { RemoveAll(); }

  /// Removes the value under It and gives the cursor on the one that
  /// followed, as the standard containers' erase does. A null element (tag 0)
  /// stays, and the cursor still moves on. It must be a cursor of this
  /// container on a value: a cursor of another container, or at the end, is
  /// reported (AssertionFailed:CursorOfThisContainer, :CursorNotAtEnd) and,
  /// should the reporter return, nothing is removed and end() given.
  iterator erase(const_iterator It) {
    if (It.Walked != &Storage) {
      ZorAtomLayout::ReportBreach("AssertionFailed:CursorOfThisContainer", __FILE__, __LINE__);
      return end();
    }
    if (!It.Atom) {
      ZorAtomLayout::ReportBreach("AssertionFailed:CursorNotAtEnd", __FILE__, __LINE__);
      return end();
    }
    const value_type Value = *It;
    ++It; // off the atom before the removal frees it
    Remove(Read::KeyOf(Value));
    return It;
  }
  /// Removes the values of [First, Last); gives Last.
  iterator erase(const_iterator First, const_iterator Last) {
    while (First != Last)
      First = erase(First);
    return First;
  }

  /// Removes every value for which Pred(value) is true, in one walk in
  /// insertion order; returns how many were removed.
  ///  * Pred must not change the container. One that changes its count
  ///    (removing the value it was given or any other, RemoveAll, inserting)
  ///    is reported (AssertionFailed:PredicateLeftTheCountUnchanged) and,
  ///    should the reporter return, the walk stops there, at no freed atom.
  ///  * Should Pred throw, the values removed so far stay removed and the
  ///    container stays whole and usable (the basic guarantee).
  template <class Predicate> int RemoveIf(Predicate&& Pred) {
    int Removed = 0;
    for (iterator It = begin(); It.Atom;) {
      const value_type Value = *It;
      const int Before = GetNbElems();
      const bool Matches = Pred(Value);
      if (GetNbElems() != Before) {
        ZorAtomLayout::ReportBreach("AssertionFailed:PredicateLeftTheCountUnchanged", __FILE__,
                                    __LINE__);
        return Removed;
      }
      ++It; // off the atom before the removal frees it
      if (Matches && Remove(Read::KeyOf(Value)))
        ++Removed;
    }
    return Removed;
  }
  /// RemoveIf(Pred), found by argument-dependent lookup as std::erase_if is.
  template <class Predicate> friend size_type erase_if(Derived& C, Predicate Pred) {
    return static_cast<size_type>(C.RemoveIf(Pred));
  }

  //===-- Comparison --------------------------------------------------------===//

  /// The same values (keys and their values) in the same insertion order, as
  /// the ordered containers of LLVM and tsl compare.
  friend bool operator==(const Derived& A, const Derived& B) noexcept {
    if (A.size() != B.size())
      return false;
    for (iterator I = A.begin(), J = B.begin(); I != A.end(); ++I, ++J)
      if (!(*I == *J))
        return false;
    return true;
  }
  /// Not A == B.
  friend bool operator!=(const Derived& A, const Derived& B) noexcept { return !(A == B); }

  /// The table itself, for what the container does not offer.
  Table& Raw() noexcept { return Storage; }
  /// The table itself, for what the container does not offer.
  const Table& Raw() const noexcept { return Storage; }

protected:
  /// Stores Value unless its key is present; true when stored now (one chain
  /// walk: the element count tells).
  bool InsertValue(const value_type& Value) {
    const int Before = GetNbElems();
    Read::InsertInto(Storage, Value);
    return GetNbElems() != Before;
  }
  /// The value at a 1-based Position, or nullopt. \note Linear in Position.
  std::optional<value_type> ValueAt(int Position) const {
    if (const ZorHashTableAtomBase* At = ZorAtomLayout::Table::At(Storage, Position))
      return Read::Get(At);
    return std::nullopt;
  }

  Table Storage; ///< The table.

private:
  const ZorHashTableBase& Core() const noexcept { return Storage; }
  static std::size_t BucketCountOf(const Container& C) noexcept {
    return static_cast<std::size_t>(ZorAtomLayout::Table::BucketCount(C.Storage));
  }
  // A table of Count buckets, within [1, MaxCount]; 0 (or a table without
  // a count constructor) gives the default.
  static Table MakeTable(std::size_t Count) {
    if constexpr (std::is_constructible_v<Table, unsigned int>) {
      if (Count != 0)
        return Table(ZorBucketCount::Detail::Clamp(Count));
    }
    return Table();
  }
};

/// The common part of ZorPointerMap and ZorTagMap: a key's value.
template <class Derived, class Table, class Read>
class AssocContainer : public Container<Derived, Table, Read> {
  using Base = Container<Derived, Table, Read>;

public:
  using typename Base::key_type;
  using typename Base::value_type;
  using mapped_type = typename Read::mapped_type; ///< The value of a key.
  using stored_key = typename Read::stored_key;   ///< A key as insertion takes it.
  using Base::Base;

  /// Stores the pair unless Key is present, whose value then stays. True
  /// when it was stored now: one chain walk, the element count tells. False
  /// also when the table refuses the key (a client index).
  bool Insert(stored_key Key, mapped_type Value) {
    return this->InsertValue(Read::Make(Key, Value));
  }
  /// Stores the pair, or replaces the value of a present Key. True when the
  /// key is new. One chain walk when new, two when present.
  bool InsertOrAssign(stored_key Key, mapped_type Value) {
    if (Insert(Key, Value))
      return true;
    ModifyAssoc(Key, Value);
    return false;
  }
  /// The value of Key; when absent, Make() is called and its result stored
  /// and returned. Make is called only for a new key that the table admits:
  /// a table whose index refuses Key (a client EvalIndex) gives null and
  /// calls nothing, and null is also what comes back should Make's value not
  /// be stored after all; never a value that is not in the map. Key is
  /// absent while Make runs. One chain walk when present, two when new.
  template <class Make> mapped_type FindOrInsert(stored_key Key, Make&& MakeValue) {
    const void* Element = Read::ElementOf(Key);
    if (const ZorHashTableAtomBase* At = ZorAtomLayout::Table::Find(this->Storage, Element))
      return Read::MappedOf(Read::Get(At));
    if (!ZorAtomLayout::Table::Admits(this->Storage, Element))
      return nullptr;
    const mapped_type Value = std::forward<Make>(MakeValue)();
    if (Insert(Key, Value))
      return Value;
    return Find(Key); // Make stored Key itself, or the table refused it
  }
  /// The value of Key, or null when absent (or stored as null).
  mapped_type Find(key_type Key) const {
    void* Found = nullptr;
    Assoc().GetAssoc(Read::ElementOf(Key), Found);
    return static_cast<mapped_type>(Found);
  }
  /// The value of Key, which may be null, or nullopt when absent.
  std::optional<mapped_type> Lookup(key_type Key) const {
    void* Found = nullptr;
    if (!Assoc().GetAssoc(Read::ElementOf(Key), Found))
      return std::nullopt;
    return static_cast<mapped_type>(Found);
  }
  /// The value of Key; throws std::out_of_range when absent.
  mapped_type at(key_type Key) const {
    if (const std::optional<mapped_type> Found = Lookup(Key))
      return *Found;
    throw std::out_of_range("ZorRange::AssocContainer::at: absent key");
  }
  /// Replaces the value of a present Key; false, and nothing stored, when
  /// absent.
  bool ModifyAssoc(key_type Key, mapped_type Value) {
    return Assoc().ModifyAssoc(Read::ElementOf(Key), Value) != 0;
  }
  /// Removes Key and hands back its value, or nullopt when absent (always
  /// for the null key, tag 0).
  std::optional<mapped_type> Take(key_type Key) {
    void* Found = nullptr;
    if (!Assoc().GetAssocAndRemove(Read::ElementOf(Key), Found))
      return std::nullopt;
    return static_cast<mapped_type>(Found);
  }
  /// Key and value at a 1-based Position, or nullopt when out of range.
  /// \note Linear in Position.
  std::optional<value_type> GetElemAndAssoc(int Position) const { return this->ValueAt(Position); }

private:
  // The element forms, which the tag tables hide behind their tag forms.
  ZorHashTableWithAssoc& Assoc() noexcept { return this->Storage; }
  const ZorHashTableWithAssoc& Assoc() const noexcept { return this->Storage; }
};

/// Removes from a ZorPointerSet, ZorPointerMap or ZorTagMap every value of
/// its walk for which Pred is true (an element, a Pair or a Tagged), in the
/// manner of std::erase_if; returns how many were removed.
template <class C, class Predicate> int RemoveIf(C& Removing, Predicate&& Pred) {
  return Removing.RemoveIf(std::forward<Predicate>(Pred));
}

} // namespace ZorRange

#endif // ZORRANGE_H
