//===- FuzzTables.h - Tables under test and their model ---------*- C++ -*-===//
//
// The pieces the table fuzzers share: the tables they drive (the library's
// classes as a client derives from them), a plain model of what such a table
// must hold, and a check of a whole table against the model.
//
// The model is a std::vector for insertion order and a std::unordered_map for
// the associated pointers. It also predicts the bucket count: it knows the
// bucket index rule of the table, so it can count the chain an insertion
// lands in and tell when the table must double.
//
//===----------------------------------------------------------------------===//
#ifndef ZORFUZZ_FUZZTABLES_H
#define ZORFUZZ_FUZZTABLES_H

#include "FuzzSupport.h"

#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ZorFuzz {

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

/// A library table, unchanged, with its protected state readable.
template <class Table> class ObservedTable : public Table {
public:
  using Table::Table;
  int BucketCount() const { return this->GetHashTableSize(); }
  bool HasBuckets() const { return this->Buckets != nullptr; }
};

/// A table derived as a client may: its own bucket index, and a bucket array
/// of at most MaxBuckets entries so that a crowded table's doubling ends in
/// refusals (Resize gives -666) instead of exhausting memory.
template <class Table> class DerivedTable : public ObservedTable<Table> {
public:
  static constexpr int MaxBuckets = 512;

  DerivedTable(unsigned int Count, IndexRule Rule) : ObservedTable<Table>(Count), Rule(Rule) {}

protected:
  int EvalIndex(const void* Element) const override {
    const std::uintptr_t Val = Value(Element);
    const auto Size = static_cast<std::uintptr_t>(this->GetHashTableSize());
    if (Rule == IndexRule::Crowded)
      return static_cast<int>(Val % 3 % Size);
    if (Val % 5 == 4)
      return -1;
    return Table::EvalIndex(Element);
  }

  ZorHashTableAtomBase** Allocate(int Count) const override {
    if (Count > MaxBuckets)
      return nullptr;
    return Table::Allocate(Count);
  }

private:
  IndexRule Rule;
};

/// How to build the table of one fuzz input.
struct TableLayout {
  bool DefaultConstructed;
  unsigned int Count;
  IndexRule Rule;

  /// Small counts (1, 2, 31) so that growth comes early, a crowded and a
  /// refusing derived table, and counts that keep a table without buckets
  /// (0, and counts that read as negative).
  static TableLayout Decode(std::uint8_t Code) {
    static const unsigned int SmallCounts[] = {1, 2, 31, 7};
    static const unsigned int UnusableCounts[] = {0, 0x80000000u, 0xFFFFFFFFu, 0};
    const unsigned int Small = SmallCounts[(Code >> 3) & 3];
    switch (Code & 7) {
    case 0:
      return {true, 31, IndexRule::Core};
    case 1:
      return {false, 1, IndexRule::Core};
    case 2:
      return {false, 2, IndexRule::Core};
    case 3:
      return {false, 31, IndexRule::Core};
    case 4:
    case 5:
      return {false, Small, IndexRule::Crowded};
    case 6:
      return {false, Small, IndexRule::Refusing};
    default:
      return {false, UnusableCounts[(Code >> 3) & 3], IndexRule::Core};
    }
  }
};

/// Names a table type for RunOnEitherTable's callback.
template <class Table> struct TableKind { using Type = Table; };

/// The opening of every table target's input: bit 0 of the first byte picks
/// ZorHashTableWithAssoc or ZorHashTable, the other bits the layout. Calls
/// Run(TableKind<Table>(), Layout) for the table so chosen.
template <class Runner> void RunOnEitherTable(Input& In, Runner&& Run) {
  const std::uint8_t Config = In.Byte();
  const TableLayout Layout = TableLayout::Decode(static_cast<std::uint8_t>(Config >> 1));
  if (Config & 1)
    Run(TableKind<ZorHashTableWithAssoc>(), Layout);
  else
    Run(TableKind<ZorHashTable>(), Layout);
}

/// Builds the table of a layout, owned through the core's pointer type so
/// that destroying it goes through the virtual destructor as a client's
/// would.
template <class Table> class TableUnderTest {
public:
  explicit TableUnderTest(const TableLayout& Layout) : Layout(Layout) { Rebuild(); }

  void Rebuild() {
    Owner.reset();
    if (Layout.Rule != IndexRule::Core) {
      auto* Derived = new DerivedTable<Table>(Layout.Count, Layout.Rule);
      Owner.reset(Derived);
      Observed = Derived;
    } else if (Layout.DefaultConstructed) {
      Observed = new ObservedTable<Table>();
      Owner.reset(Observed);
    } else {
      Observed = new ObservedTable<Table>(Layout.Count);
      Owner.reset(Observed);
    }
  }

  /// Destroys the table now, through a pointer to ZorHashTableBase.
  void Destroy() {
    Owner.reset();
    Observed = nullptr;
  }

  ObservedTable<Table>& operator*() const { return *Observed; }
  ObservedTable<Table>* operator->() const { return Observed; }

private:
  TableLayout Layout;
  std::unique_ptr<ZorHashTableBase> Owner;
  ObservedTable<Table>* Observed = nullptr;
};

/// An element from one byte: small values (0 is the null element), multiples
/// of 31 and of 1024 (long chains in tables of 31, 1 or 2 buckets), and
/// values above 32 bits.
inline std::uintptr_t DecodeElement(std::uint8_t Code) {
  const std::uintptr_t Index = Code & 63;
  switch (Code >> 6) {
  case 0:
    return Index;
  case 1:
    return Index * 31;
  case 2:
    return Index * 1024;
  default:
    return UINTPTR_MAX - Index * 7;
  }
}

/// An associated pointer from one byte; 0 gives null.
inline std::uintptr_t DecodeAssoc(std::uint8_t Code) {
  return Code < 192 ? Code * std::uintptr_t{0x10} : UINTPTR_MAX - Code;
}

/// What a table must hold.
class TableModel {
public:
  TableModel(const TableLayout& Layout, int MaxBuckets)
      : Rule(Layout.Rule), MaxBuckets(MaxBuckets), Constructed(static_cast<int>(Layout.Count)) {
    Reset();
  }

  /// The state of a new table.
  void Reset() {
    Size = Constructed;
    Allocated = false;
    Order.clear();
    Assocs.clear();
  }

  int NbElems() const { return static_cast<int>(Order.size()); }
  int BucketCount() const { return Size; }
  bool HasBuckets() const { return Allocated; }
  const std::vector<std::uintptr_t>& Elements() const { return Order; }

  bool Contains(std::uintptr_t Element) const { return Assocs.count(Element) != 0; }
  std::uintptr_t AssocOf(std::uintptr_t Element) const { return Assocs.at(Element); }

  /// 1-based position, 0 when absent.
  int PositionOf(std::uintptr_t Element) const {
    const auto It = std::find(Order.begin(), Order.end(), Element);
    return It == Order.end() ? 0 : static_cast<int>(It - Order.begin()) + 1;
  }

  /// Returns true when the element was stored.
  bool Insert(std::uintptr_t Element, std::uintptr_t Assoc) {
    if (!Allocated) {
      if (!CanAllocate(Size))
        return false;
      Allocated = true;
    }
    const int Index = IndexOf(Element);
    if (Index < 0 || Contains(Element))
      return false;
    const auto ChainLength = std::count_if(Order.begin(), Order.end(), [&](std::uintptr_t Stored) {
      return IndexOf(Stored) == Index;
    });
    Order.push_back(Element);
    Assocs.emplace(Element, Assoc);
    if (ChainLength > 5) {
      const int Doubled = static_cast<int>(static_cast<unsigned int>(Size) * 2u);
      // The growth bound of ZorHashTableBase.h: 4096 buckets, or 64 per
      // element.
      const bool WithinBound = Doubled <= 4096 || Doubled <= 64LL * NbElems();
      if (WithinBound && CanAllocate(Doubled))
        Size = Doubled;
    }
    return true;
  }

  /// Removal by element; returns true when an element went. The null
  /// element is never removed this way.
  bool Remove(std::uintptr_t Element) {
    if (Element == 0 || !Contains(Element))
      return false;
    Order.erase(std::find(Order.begin(), Order.end(), Element));
    Assocs.erase(Element);
    return true;
  }

  void RemoveAll() {
    Order.clear();
    Assocs.clear();
  }

  bool ModifyAssoc(std::uintptr_t Element, std::uintptr_t Assoc) {
    const auto It = Assocs.find(Element);
    if (It == Assocs.end())
      return false;
    It->second = Assoc;
    return true;
  }

private:
  bool CanAllocate(int Count) const { return Count > 0 && (!MaxBuckets || Count <= MaxBuckets); }

  int IndexOf(std::uintptr_t Element) const {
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
  int MaxBuckets;
  int Constructed;
  int Size = 0;
  bool Allocated = false;
  std::vector<std::uintptr_t> Order;
  std::unordered_map<std::uintptr_t, std::uintptr_t> Assocs;
};

inline TableModel MakeModel(const TableLayout& Layout) {
  return TableModel(Layout,
                    Layout.Rule == IndexRule::Core ? 0 : DerivedTable<ZorHashTable>::MaxBuckets);
}

template <class Table>
constexpr bool HasAssoc = std::is_base_of<ZorHashTableWithAssoc, Table>::value;

/// The calls whose signature differs between the two kinds of table.
inline void InsertInto(ZorHashTable& Table, std::uintptr_t Element, std::uintptr_t) {
  Table.Insert(Ptr(Element));
}
inline void InsertInto(ZorHashTableWithAssoc& Table, std::uintptr_t Element, std::uintptr_t Assoc) {
  Table.Insert(Ptr(Element), Ptr(Assoc));
}
inline int IndexIn(const ZorHashTable& Table, std::uintptr_t Element, std::uintptr_t) {
  return Table.GetIndex(Ptr(Element));
}
inline int IndexIn(const ZorHashTableWithAssoc& Table, std::uintptr_t Element,
                   std::uintptr_t AnyAssoc) {
  return Table.GetIndex(Ptr(Element), Ptr(AnyAssoc));
}

/// Count, bucket state and bucket count: cheap enough for every operation.
template <class Table> void CheckShape(const ObservedTable<Table>& T, const TableModel& Model) {
  ZOR_FUZZ_CHECK(T.GetNbElems() == Model.NbElems());
  ZOR_FUZZ_CHECK(T.HasBuckets() == Model.HasBuckets());
  ZOR_FUZZ_CHECK(T.BucketCount() == Model.BucketCount());
}

/// Every public view of the contents: positions (with the misses around
/// them), membership, positions by element, associated pointers and a full
/// iterator walk.
template <class Table> void CheckWhole(const ObservedTable<Table>& T, const TableModel& Model) {
  CheckShape(T, Model);
  const std::vector<std::uintptr_t>& Order = Model.Elements();
  const int NbElems = Model.NbElems();
  for (int Position = -1; Position <= NbElems + 1; ++Position) {
    const bool Inside = Position >= 1 && Position <= NbElems;
    const std::uintptr_t Want = Inside ? Order[Position - 1] : 0;
    void* Element = Stale();
    ZOR_FUZZ_CHECK(T.GetElem(Position, Element) == (Inside ? 1 : 0));
    ZOR_FUZZ_CHECK(Element == Ptr(Want));
    if constexpr (HasAssoc<Table>) {
      const std::uintptr_t WantAssoc = Inside ? Model.AssocOf(Want) : 0;
      void* Assoc = Stale();
      ZOR_FUZZ_CHECK(T.GetAssoc(Position, Assoc) == (Inside ? 1 : 0));
      ZOR_FUZZ_CHECK(Assoc == Ptr(WantAssoc));
      Element = Stale();
      Assoc = Stale();
      ZOR_FUZZ_CHECK(T.GetElemAndAssoc(Position, Element, Assoc) == (Inside ? 1 : 0));
      ZOR_FUZZ_CHECK(Element == Ptr(Want) && Assoc == Ptr(WantAssoc));
    }
  }
  for (int Position = 1; Position <= NbElems; ++Position) {
    const std::uintptr_t Element = Order[Position - 1];
    ZOR_FUZZ_CHECK(T.Contains(Ptr(Element)) == 1);
    ZOR_FUZZ_CHECK(IndexIn(T, Element, Element ^ 1) == Position);
    if constexpr (HasAssoc<Table>) {
      void* Assoc = Stale();
      ZOR_FUZZ_CHECK(T.GetAssoc(Ptr(Element), Assoc) == 1);
      ZOR_FUZZ_CHECK(Assoc == Ptr(Model.AssocOf(Element)));
    }
  }
  auto* It = T.GetIterator();
  for (int Position = 1; Position <= NbElems; ++Position, ++*It) {
    ZOR_FUZZ_CHECK(It->End() == 0);
    ZOR_FUZZ_CHECK(It->GetElem() == Ptr(Order[Position - 1]));
    if constexpr (HasAssoc<Table>)
      ZOR_FUZZ_CHECK(It->GetAssoc() == Ptr(Model.AssocOf(Order[Position - 1])));
  }
  ZOR_FUZZ_CHECK(It->End() == 1);
  ZOR_FUZZ_CHECK(It->GetElem() == nullptr);
  It->Release();
}

} // namespace ZorFuzz

#endif // ZORFUZZ_FUZZTABLES_H
