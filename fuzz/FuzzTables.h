//===- FuzzTables.h - Tables under test for the table fuzzers ---*- C++ -*-===//
//
// The pieces the table fuzzers share beyond the test support layer
// (ZorTestTables.h: the exposed tables, the adapters, the model and the
// whole-table check): the tables they drive, derived as a client may, the
// layouts an input picks, and the decoding of elements.
//
//===----------------------------------------------------------------------===//
#ifndef ZORFUZZ_FUZZTABLES_H
#define ZORFUZZ_FUZZTABLES_H

#include "FuzzSupport.h"
#include "ZorTestTables.h"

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

using ZorTest::Exposed;
using ZorTest::HasAssoc;
using ZorTest::IndexRule;
using ZorTest::TableModel;

/// A table derived as a client may: its own bucket index, and a bucket array
/// of at most MaxBuckets entries so that a crowded table's doubling ends in
/// refusals (Resize gives -666) instead of exhausting memory.
template <class Table> class DerivedTable : public Exposed<Table> {
public:
  static constexpr int MaxBuckets = 512;

  DerivedTable(unsigned int Count, IndexRule Rule) : Exposed<Table>(Count), Rule(Rule) {}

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
      Observed = new Exposed<Table>();
      Owner.reset(Observed);
    } else {
      Observed = new Exposed<Table>(Layout.Count);
      Owner.reset(Observed);
    }
  }

  /// Destroys the table now, through a pointer to ZorHashTableBase.
  void Destroy() {
    Owner.reset();
    Observed = nullptr;
  }

  Exposed<Table>& operator*() const { return *Observed; }
  Exposed<Table>* operator->() const { return Observed; }

private:
  TableLayout Layout;
  std::unique_ptr<ZorHashTableBase> Owner;
  Exposed<Table>* Observed = nullptr;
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

/// A 32-bit tag: near 0, 2^31 and 2^32 - 1, where widening it to a pointer
/// value would go wrong if it sign-extended or truncated, on multiples of 31
/// (one chain of the default table), shifted by 16, or any.
inline std::uint32_t DecodeTag(Input& In) {
  const std::uint8_t Code = In.Byte();
  const std::uint32_t Index = Code & 31;
  switch (Code >> 5) {
  case 0:
    return Index;
  case 1:
    return 0xFFFFFFFFu - Index;
  case 2:
    return 0x80000000u + Index - 16;
  case 3:
    return Index * 31;
  case 4:
    return 0xFFFFFFFFu - Index * 31;
  case 5:
    return Index << 16;
  case 6:
    return 0x7FFFFFFFu - Index;
  default:
    return In.U32();
  }
}

inline TableModel MakeModel(const TableLayout& Layout) {
  return TableModel(Layout.Count, Layout.Rule,
                    Layout.Rule == IndexRule::Core ? 0 : DerivedTable<ZorHashTable>::MaxBuckets);
}

/// Insertion through the table's adapter; the position through the element
/// form of GetIndex, whose associated pointer argument plays no part.
template <class Table> void InsertInto(Table& T, std::uintptr_t Element, std::uintptr_t Assoc) {
  using Adapter = std::conditional_t<HasAssoc<Table>, ZorTest::AssocTable, ZorTest::SetTable>;
  Adapter::Insert(T, Ptr(Element), Ptr(Assoc));
}
inline int IndexIn(const ZorHashTable& Table, std::uintptr_t Element, std::uintptr_t) {
  return Table.GetIndex(Ptr(Element));
}
inline int IndexIn(const ZorHashTableWithAssoc& Table, std::uintptr_t Element,
                   std::uintptr_t AnyAssoc) {
  return Table.GetIndex(Ptr(Element), Ptr(AnyAssoc));
}

/// Count, bucket state and bucket count: cheap enough for every operation.
template <class Table> void CheckShape(const Exposed<Table>& T, const TableModel& Model) {
  ZOR_FUZZ_CHECK(T.GetNbElems() == Model.NbElems());
  ZOR_FUZZ_CHECK(T.HasBuckets() == Model.HasBuckets());
  ZOR_FUZZ_CHECK(T.BucketCount() == Model.BucketCount());
}

/// Every public view of the contents, and a full iterator walk.
template <class Table> void CheckWhole(const Exposed<Table>& T, const TableModel& Model) {
  CheckShape(T, Model);
  ZOR_FUZZ_AGREES(ZorTest::CheckTable(T, Model));
  ZOR_FUZZ_AGREES(ZorTest::CheckWalk(T, Model));
}

} // namespace ZorFuzz

#endif // ZORFUZZ_FUZZTABLES_H
