//===- TableSupport.h - Test views of the tables' core state -*- C++ -*-===//
//
// Test support for the hash table family. Exposed<Table> derives from a
// table, as a client library may, to read what the core keeps protected: the
// bucket count and whether the bucket array exists. IsWholeTable checks the
// structure a test can see from outside: count, insertion order, membership
// and positions. Nothing here allocates unless a check fails, so it is safe
// inside allocation-counting and allocation-failure loops.
//
//===----------------------------------------------------------------------===//
#ifndef ZORTESTS_TABLESUPPORT_H
#define ZORTESTS_TABLESUPPORT_H

#include "ZorHashTable.h"
#include "ZorHashTableWithAssoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace TableSupport {

/// Elements are never dereferenced, so small integers serve as pointers.
inline const void* Ptr(std::uintptr_t Value) { return reinterpret_cast<const void*>(Value); }
inline std::uintptr_t Value(const void* Pointer) {
  return reinterpret_cast<std::uintptr_t>(Pointer);
}

template <class Table> class Exposed : public Table {
public:
  using Table::Table;
  int BucketCount() const { return this->GetHashTableSize(); }
  bool HasBuckets() const { return this->Buckets != nullptr; }
  ZorHashTableAtomBase* const* BucketArray() const { return this->Buckets; }
};

/// Names the instances of a typed suite after their adapter's Name.
struct AdapterNames {
  template <class Adapter> static std::string GetName(int) { return Adapter::Name; }
};

/// The position of Element through the table's own GetIndex (the second
/// argument of the assoc form plays no part).
inline int PositionOf(const ZorHashTable& Table, const void* Element) {
  return Table.GetIndex(Element);
}
inline int PositionOf(const ZorHashTableWithAssoc& Table, const void* Element) {
  return Table.GetIndex(Element, nullptr);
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

/// The table holds exactly Expected[0..NbExpected) in that insertion order:
/// the count matches, the positional walk ends right after the last one, and
/// each element is found by Contains and by GetIndex at its position.
template <class Table>
::testing::AssertionResult IsWholeTable(const Table& T, const void* const* Expected,
                                        int NbExpected) {
  const ZorHashTableBase& Base = T;
  if (Base.GetNbElems() != NbExpected)
    return ::testing::AssertionFailure()
           << "count " << Base.GetNbElems() << ", expected " << NbExpected;
  for (int Position = 1; Position <= NbExpected; ++Position) {
    const void* Want = Expected[Position - 1];
    void* Got = reinterpret_cast<void*>(std::uintptr_t{0xBAD});
    if (!Base.GetElem(Position, Got) || Got != Want)
      return ::testing::AssertionFailure()
             << "position " << Position << " holds " << Got << ", expected " << Want;
    if (!Base.Contains(Want))
      return ::testing::AssertionFailure() << "element " << Want << " not found by Contains";
    if (PositionOf(T, Want) != Position)
      return ::testing::AssertionFailure() << "element " << Want << " reports position "
                                           << PositionOf(T, Want) << ", expected " << Position;
  }
  void* Beyond = nullptr;
  if (Base.GetElem(NbExpected + 1, Beyond) || Beyond)
    return ::testing::AssertionFailure() << "the walk goes on past position " << NbExpected;
  return ::testing::AssertionSuccess();
}

} // namespace TableSupport

#endif // ZORTESTS_TABLESUPPORT_H
