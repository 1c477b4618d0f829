//===- ZorTestTables.h - Tables, their model and a whole-table check -*- C++ -*-===//
//
// What the unit tests, the allocation-failure tests and the fuzzers share
// about the hash table family, free of any test framework:
//
//  * Exposed<Table>: a library table, derived as a client may, with the
//    protected bucket state readable;
//  * one adapter per table kind (SetTable, AssocTable, VertexTagTable,
//    FaceTagTable, and the heap-key MixedSetTable, MixedAssocTable and
//    MixedVertexTagTable): the element-level operations under common names,
//    the tag tables through their tag forms;
//  * TableModel: what a table must hold, in insertion order, and the bucket
//    count it must have, predicted from the bucket index rule;
//  * CheckContents / CheckTable / CheckWalk: a table against the expected
//    entries, returning the first Mismatch (a caller turns it into a test
//    failure or an abort).
//
// Elements and associated pointers are never dereferenced: integers serve.
// Nothing here allocates, unless a model grows past the capacity reserved
// for it or CheckWalk makes its iterator, so the checks are safe inside
// allocation-counting and allocation-failure loops.
//
//===----------------------------------------------------------------------===//
#ifndef ZORTESTS_ZORTESTTABLES_H
#define ZORTESTS_ZORTESTTABLES_H

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableGrowth.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorMixedIndex.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorVertexTagVertexHashTable.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace ZorTest {

inline const void* Ptr(std::uintptr_t Value) { return reinterpret_cast<const void*>(Value); }
inline std::uintptr_t Value(const void* Pointer) {
  return reinterpret_cast<std::uintptr_t>(Pointer);
}
/// What an out-parameter holds before a call, to see that a miss clears it.
inline void* Stale() { return reinterpret_cast<void*>(std::uintptr_t{0x5EEDBAD1}); }

//===-- Tables -------------------------------------------------------------===//

/// A library table with its protected bucket state readable.
template <class Table> class Exposed : public Table {
public:
  using Table::Table;
  int BucketCount() const { return this->GetHashTableSize(); }
  bool HasBuckets() const { return this->Buckets != nullptr; }
  ZorHashTableAtomBase* const* BucketArray() const { return this->Buckets; }
};

template <class Table>
constexpr bool HasAssoc = std::is_base_of<ZorHashTableWithAssoc, Table>::value;

/// The general table whose element forms (GetElem, Contains, by const void*)
/// the checks use: visible there, where a tag table's own overloads hide
/// them. A table kind of its own, derived from the base, keeps the base's.
template <class Table>
using GeneralTable =
    std::conditional_t<HasAssoc<Table>, ZorHashTableWithAssoc,
                       std::conditional_t<std::is_base_of<ZorHashTable, Table>::value, ZorHashTable,
                                          ZorHashTableBase>>;

template <class Class, class Element> Element ElementArgument(int (Class::*)(Element) const);
/// The element type of a set-like table, as its GetIndex takes it.
template <class Table> using ElementOf = decltype(ElementArgument(&Table::GetIndex));

/// The position of Element through the table's own GetIndex (the second
/// argument of the assoc form plays no part, so it is given a wrong one).
template <class Table> int PositionOf(const Table& T, const void* Element) {
  if constexpr (HasAssoc<Table>)
    return T.ZorHashTableWithAssoc::GetIndex(Element, Ptr(Value(Element) ^ 1));
  else
    return T.GetIndex(static_cast<ElementOf<Table>>(Element));
}

/// True when Count is Constructed * 2^k for some k >= 0: the only bucket
/// counts a table may ever have.
inline bool IsDoublingOf(int Count, int Constructed) {
  if (Constructed <= 0)
    return Count == Constructed;
  long long Size = Constructed;
  while (Size < Count)
    Size *= 2;
  return Size == Count;
}

//===-- Adapters -----------------------------------------------------------===//
//
// Table is the library class (tests derive Exposed<Table> from it), Iterator
// its iterator. Insert(T, E) stores the adapter's DefaultAssoc(E). A new
// table kind joins the typed suites with one adapter, a SetAdapter or an
// AssocAdapter of its class and a Name, listed in the suites' Types: the
// element type comes from its GetIndex, the element forms from its base.
//
// OneChain holds ten elements that share one bucket of 31 under the table's
// index; at 62 buckets the first, third, fifth and seventh share one with the
// last three, so inserting them in order doubles the array at the seventh
// insertion and again at the tenth. Bucket is null for the core's index
// (the model computes it independently), else the table's own index.

inline constexpr std::uintptr_t DefaultIndexChain[10] = {1,   32,  63,  94,  125,
                                                         156, 187, 249, 311, 373};
inline constexpr std::uintptr_t MixedIndexChain[10] = {34,  68,  89,  123, 157,
                                                       178, 212, 301, 356, 445};

/// The bucket of Element in a Kind table of Count buckets, asked of the
/// table's own EvalIndex (a table without buckets allocates nothing, and
/// the tag tables take no count, so it is set afterwards).
template <class Kind> int BucketOf(std::uintptr_t Element, int Count) {
  struct Probe : Kind {
    explicit Probe(int Count) { this->HashTableSize = Count; }
    int Index(const void* E) const { return this->EvalIndex(E); }
  };
  return Probe(Count).Index(Ptr(Element));
}

template <class Kind> struct IndexTraits {
  static constexpr const std::uintptr_t* OneChain = DefaultIndexChain;
  static constexpr int (*Bucket)(std::uintptr_t, int) = nullptr;
};
template <class Base> struct IndexTraits<ZorMixedIndex<Base>> {
  static constexpr const std::uintptr_t* OneChain = MixedIndexChain;
  static constexpr int (*Bucket)(std::uintptr_t, int) = BucketOf<ZorMixedIndex<Base>>;
};
template <> struct IndexTraits<ZorMixedIndexTable> : IndexTraits<ZorMixedIndex<ZorHashTable>> {};
template <>
struct IndexTraits<ZorMixedIndexTableWithAssoc>
    : IndexTraits<ZorMixedIndex<ZorHashTableWithAssoc>> {};

template <class Kind> struct SetAdapter : IndexTraits<Kind> {
  using Table = Kind;
  using Iterator = ZorHashTableIterator;
  static constexpr bool HasAssoc = false;
  static const void* DefaultAssoc(const void*) { return nullptr; }
  static void Insert(Table& T, const void* E, const void* = nullptr) {
    T.Insert(static_cast<ElementOf<Kind>>(E));
  }
  static unsigned char Contains(const Table& T, const void* E) { return T.Contains(E); }
  static void Remove(Table& T, const void* E) { T.Remove(E); }
  static int Position(const Table& T, const void* E) { return PositionOf(T, E); }
};

template <class Kind> struct AssocAdapter : IndexTraits<Kind> {
  using Table = Kind;
  using Iterator = ZorHashTableWithAssocIterator;
  static constexpr bool HasAssoc = true;
  static const void* DefaultAssoc(const void* E) { return Ptr(Value(E) + 0x10000); }
  static void Insert(Table& T, const void* E) { T.Insert(E, DefaultAssoc(E)); }
  static void Insert(Table& T, const void* E, const void* A) { T.Insert(E, A); }
  static unsigned char Contains(const Table& T, const void* E) { return T.Contains(E); }
  static void Remove(Table& T, const void* E) { T.Remove(E); }
  static int Position(const Table& T, const void* E) { return PositionOf(T, E); }
  /// The associated pointer of E; null when absent.
  static void* AssocOf(const Table& T, const void* E) {
    void* A = nullptr;
    T.GetAssoc(E, A);
    return A;
  }
};

struct SetTable : SetAdapter<ZorHashTable> {
  static constexpr const char* Name = "ZorHashTable";
};
struct AssocTable : AssocAdapter<ZorHashTableWithAssoc> {
  static constexpr const char* Name = "ZorHashTableWithAssoc";
};
struct MixedSetTable : SetAdapter<ZorMixedIndexTable> {
  static constexpr const char* Name = "ZorMixedIndexTable";
};
struct MixedAssocTable : AssocAdapter<ZorMixedIndexTableWithAssoc> {
  static constexpr const char* Name = "ZorMixedIndexTableWithAssoc";
};

/// A tag table: the element is the tag as a pointer, the associated pointer
/// the vertex or face; every operation goes through the tag forms. LookupForm
/// is GetVertexFromTag or GetFaceFromTag.
template <class TagTable, class PointeeType, auto LookupForm>
struct TagTableAdapter : IndexTraits<TagTable> {
  using Table = TagTable;
  using Pointee = PointeeType;
  using Iterator = ZorHashTableWithAssocIterator;
  static constexpr bool HasAssoc = true;
  static unsigned int Tag(const void* E) { return static_cast<unsigned int>(Value(E)); }
  static const void* DefaultAssoc(const void* E) { return Ptr(Value(E) + 0x10000); }
  static void Insert(Table& T, const void* E) { Insert(T, E, DefaultAssoc(E)); }
  static void Insert(Table& T, const void* E, const void* A) {
    T.Insert(Tag(E), static_cast<const Pointee*>(A));
  }
  static unsigned char Contains(const Table& T, const void* E) { return T.Contains(Tag(E)); }
  static void Remove(Table& T, const void* E) { T.Remove(Tag(E)); }
  static int Position(const Table& T, const void* E) { return PositionOf(T, E); }
  static Pointee* Lookup(const Table& T, unsigned int Tag) { return (T.*LookupForm)(Tag); }
  static void* AssocOf(const Table& T, const void* E) { return Lookup(T, Tag(E)); }
};

struct VertexTagTable : TagTableAdapter<ZorVertexTagVertexHashTable, ZorVertex,
                                        &ZorVertexTagVertexHashTable::GetVertexFromTag> {
  static constexpr const char* Name = "ZorVertexTagVertexHashTable";
};
struct FaceTagTable
    : TagTableAdapter<ZorFaceTagFaceHashTable, ZorFace, &ZorFaceTagFaceHashTable::GetFaceFromTag> {
  static constexpr const char* Name = "ZorFaceTagFaceHashTable";
};
/// A tag table for tags that share their low bits (Id << 16, say).
struct MixedVertexTagTable : TagTableAdapter<ZorMixedIndex<ZorVertexTagVertexHashTable>, ZorVertex,
                                             &ZorVertexTagVertexHashTable::GetVertexFromTag> {
  static constexpr const char* Name = "ZorMixedIndexVertexTagVertexHashTable";
};

//===-- The model ------------------------------------------------------------===//

/// How a table picks buckets.
enum class IndexRule {
  /// The core's own EvalIndex: the pointer value modulo the bucket count.
  Core,
  /// Every element in one of at most three buckets, so chains stay long and
  /// every insertion into one of them doubles the array.
  Crowded,
  /// The core's index, but elements whose value is 4 modulo 5 are refused.
  Refusing,
};

/// What a table must hold: its entries in insertion order, whether it has a
/// bucket array and how many buckets. It knows the bucket index rule, so it
/// counts the chain an insertion lands in and tells when the table must
/// double (a chain that already holds six atoms).
class TableModel {
public:
  struct Entry {
    std::uintptr_t Element;
    std::uintptr_t Assoc;
  };

  /// A model of a table constructed with Count buckets. MaxBuckets (0: no
  /// limit) is the largest array the table's Allocate gives; Capacity
  /// entries are reserved up front, so that up to that many the model
  /// allocates nothing.
  explicit TableModel(unsigned int Count, IndexRule Rule = IndexRule::Core, int MaxBuckets = 0,
                      std::size_t Capacity = 256)
      : Rule(Rule), MaxBuckets(MaxBuckets), Constructed(static_cast<int>(Count)) {
    Order.reserve(Capacity);
    Reset();
  }

  /// Buckets as Bucket(Element, Count) gives them, the index of a derived
  /// table (an adapter's Bucket), instead of Rule; null goes back to Rule.
  void UseIndex(int (*TableBucket)(std::uintptr_t, int)) { Bucket = TableBucket; }

  /// The state of a new table.
  void Reset() {
    Size = Constructed;
    Allocated = false;
    Order.clear();
  }

  int NbElems() const { return static_cast<int>(Order.size()); }
  int BucketCount() const { return Size; }
  bool HasBuckets() const { return Allocated; }
  const std::vector<Entry>& Entries() const { return Order; }
  /// The entry at a 1-based position.
  const Entry& At(int Position) const { return Order[static_cast<std::size_t>(Position - 1)]; }

  /// 1-based position, 0 when absent.
  int PositionOf(std::uintptr_t Element) const {
    const auto It = Find(Element);
    return It == Order.end() ? 0 : static_cast<int>(It - Order.begin()) + 1;
  }
  bool Contains(std::uintptr_t Element) const { return Find(Element) != Order.end(); }
  std::uintptr_t AssocOf(std::uintptr_t Element) const { return Find(Element)->Assoc; }

  /// Whether inserting Element, absent, doubles the bucket array.
  bool InsertionGrows(std::uintptr_t Element) const {
    const int Index = IndexOf(Element);
    const auto ChainLength = std::count_if(Order.begin(), Order.end(), [&](const Entry& Stored) {
      return IndexOf(Stored.Element) == Index;
    });
    // The bound counts the element that goes in.
    using Growth = ZorHashTableGrowth;
    return Index >= 0 && Growth::ChainAsksGrowth(static_cast<int>(ChainLength)) &&
           Growth::IsWithinGrowthBound(Doubled(), NbElems() + 1) && CanAllocate(Doubled());
  }

  /// The first insertion's bucket array; false when Allocate refuses it.
  bool AllocateBuckets() {
    if (!Allocated && CanAllocate(Size))
      Allocated = true;
    return Allocated;
  }

  /// Returns true when the element was stored. Without Grow, the doubling
  /// the insertion would make is left out (its allocation failed).
  bool Insert(std::uintptr_t Element, std::uintptr_t Assoc, bool Grow = true) {
    if (!AllocateBuckets() || IndexOf(Element) < 0 || Contains(Element))
      return false;
    const bool Grows = Grow && InsertionGrows(Element);
    Order.push_back({Element, Assoc});
    if (Grows)
      Size = Doubled();
    return true;
  }

  /// Removal by element; returns true when an element went. The null
  /// element is never removed this way.
  bool Remove(std::uintptr_t Element) {
    const auto It = Find(Element);
    if (Element == 0 || It == Order.end())
      return false;
    Order.erase(It);
    return true;
  }

  void RemoveAll() { Order.clear(); }

  bool ModifyAssoc(std::uintptr_t Element, std::uintptr_t Assoc) {
    const auto It = Find(Element);
    if (It == Order.end())
      return false;
    Order[static_cast<std::size_t>(It - Order.begin())].Assoc = Assoc;
    return true;
  }

private:
  std::vector<Entry>::const_iterator Find(std::uintptr_t Element) const {
    return std::find_if(Order.begin(), Order.end(),
                        [Element](const Entry& E) { return E.Element == Element; });
  }
  bool CanAllocate(int Count) const { return Count > 0 && (!MaxBuckets || Count <= MaxBuckets); }
  int Doubled() const { return ZorHashTableGrowth::NextSize(Size); }

  int IndexOf(std::uintptr_t Element) const {
    if (Bucket)
      return Bucket(Element, Size);
    const auto Buckets = static_cast<std::uintptr_t>(Size);
    switch (Rule) {
    case IndexRule::Crowded:
      return static_cast<int>(Element % 3 % Buckets);
    case IndexRule::Refusing:
      if (Element % 5 == 4)
        return -1;
      break;
    case IndexRule::Core:
      break;
    }
    return static_cast<int>(static_cast<std::uint64_t>(Element) % Buckets);
  }

  IndexRule Rule;
  int (*Bucket)(std::uintptr_t, int) = nullptr;
  int MaxBuckets;
  int Constructed;
  int Size = 0;
  bool Allocated = false;
  std::vector<Entry> Order;
};

//===-- Checks ---------------------------------------------------------------===//

/// The first disagreement a check found: the condition that failed and the
/// position it was about (0 when none). Empty when the table agrees.
struct Mismatch {
  const char* What = nullptr;
  int Position = 0;
  explicit operator bool() const { return What != nullptr; }
};

/// Returns the Mismatch from the enclosing check when Condition is false:
/// the check stops at its first failure, as GoogleTest's ASSERT_ does.
#define ZOR_TEST_ASSERT(Condition, Position)                                                       \
  do {                                                                                             \
    if (!(Condition))                                                                              \
      return ::ZorTest::Mismatch{#Condition, Position};                                            \
  } while (0)

/// Every allocation-free public view of the contents against Count expected
/// entries, Want(Index) giving the entry at 0-based Index: the count, every
/// position from -1 to Count + 1 (a miss clears its out-parameters),
/// membership, GetIndex, and with WithAssocs the associated pointers by
/// position and by element.
template <class Table, class WantFunction>
Mismatch CheckContents(const Table& Derived, int Count, WantFunction&& Want, bool WithAssocs) {
  const GeneralTable<Table>& T = Derived;
  ZOR_TEST_ASSERT(T.GetNbElems() == Count, 0);
  for (int Position = -1; Position <= Count + 1; ++Position) {
    const bool Inside = Position >= 1 && Position <= Count;
    const TableModel::Entry Expected = Inside ? Want(Position - 1) : TableModel::Entry{0, 0};
    void* Element = Stale();
    ZOR_TEST_ASSERT(T.GetElem(Position, Element) == (Inside ? 1 : 0), Position);
    ZOR_TEST_ASSERT(Element == Ptr(Expected.Element), Position);
    if constexpr (HasAssoc<Table>) {
      if (WithAssocs) {
        void* Assoc = Stale();
        ZOR_TEST_ASSERT(T.GetAssoc(Position, Assoc) == (Inside ? 1 : 0), Position);
        ZOR_TEST_ASSERT(Assoc == Ptr(Expected.Assoc), Position);
        Element = Stale();
        Assoc = Stale();
        ZOR_TEST_ASSERT(T.GetElemAndAssoc(Position, Element, Assoc) == (Inside ? 1 : 0), Position);
        ZOR_TEST_ASSERT(Element == Ptr(Expected.Element) && Assoc == Ptr(Expected.Assoc), Position);
      }
    }
  }
  for (int Position = 1; Position <= Count; ++Position) {
    const TableModel::Entry Expected = Want(Position - 1);
    ZOR_TEST_ASSERT(T.Contains(Ptr(Expected.Element)) == 1, Position);
    ZOR_TEST_ASSERT(PositionOf(Derived, Ptr(Expected.Element)) == Position, Position);
    if constexpr (HasAssoc<Table>) {
      if (WithAssocs) {
        void* Assoc = Stale();
        ZOR_TEST_ASSERT(T.GetAssoc(Ptr(Expected.Element), Assoc) == 1, Position);
        ZOR_TEST_ASSERT(Assoc == Ptr(Expected.Assoc), Position);
      }
    }
  }
  return {};
}

/// The bucket state and every view of the contents against the model.
template <class Table> Mismatch CheckTable(const Exposed<Table>& T, const TableModel& Model) {
  ZOR_TEST_ASSERT(T.GetNbElems() == Model.NbElems(), 0);
  ZOR_TEST_ASSERT(T.HasBuckets() == Model.HasBuckets(), 0);
  ZOR_TEST_ASSERT(T.BucketCount() == Model.BucketCount(), 0);
  return CheckContents(
      T, Model.NbElems(), [&Model](int Index) { return Model.At(Index + 1); }, true);
}

/// A walk of a fresh iterator against the model: every element (and
/// associated pointer) in order, then the end. Allocates the iterator.
template <class Table> Mismatch CheckWalk(const Table& Derived, const TableModel& Model) {
  const GeneralTable<Table>& T = Derived;
  auto* It = T.GetIterator();
  Mismatch Found;
  int Position = 1;
  for (; Position <= Model.NbElems(); ++Position, ++*It) {
    const TableModel::Entry& Expected = Model.At(Position);
    if (It->End())
      Found = {"the walk ends early", Position};
    else if (It->GetElem() != Ptr(Expected.Element))
      Found = {"It->GetElem() == the element at this position", Position};
    else if constexpr (HasAssoc<Table>) {
      if (It->GetAssoc() != Ptr(Expected.Assoc))
        Found = {"It->GetAssoc() == the associated pointer at this position", Position};
    }
    if (Found)
      break;
  }
  if (!Found && (!It->End() || It->GetElem() != nullptr))
    Found = {"the walk ends after the last element with a null element", Position};
  It->Release();
  return Found;
}

} // namespace ZorTest

#endif // ZORTESTS_ZORTESTTABLES_H
