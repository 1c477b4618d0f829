//===- ZorHashTableCoreTest.cpp - Behaviour shared by every table ----------===//
//
// The hash table core is abstract, so its behaviour is checked through every
// concrete table at once: one typed suite runs over the element set, the
// table with associated values and both tag tables, each reached through a
// small adapter. Beside it: tables built with an explicit bucket count, tables
// that override EvalIndex or Allocate as a client library may, and the
// pointer-to-integer helpers.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "ZorTestAssertions.h"

#include "ZorHashTableAtoms.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableGrowth.h"
#include "ZorHashTableUtilities.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

using AllocationFailureInjector::Scope;
using ZorTest::AssocTable;
using ZorTest::Exposed;
using ZorTest::FaceTagTable;
using ZorTest::IsWholeTable;
using ZorTest::MixedAssocTable;
using ZorTest::MixedSetTable;
using ZorTest::MixedVertexTagTable;
using ZorTest::Ptr;
using ZorTest::SetTable;
using ZorTest::VertexTagTable;

namespace {

// Every chain is linked both ways (each atom's PrevInBucket is the atom
// before it, null at the head) and the chains hold NbElems atoms in all.
// Reads the library's internal atom, so that a stale back link shows in any
// build, not only under AddressSanitizer.
template <class Table>::testing::AssertionResult ChainsAreLinked(const Table& T) {
  if (!T.HasBuckets())
    return ::testing::AssertionSuccess();
  int Atoms = 0;
  for (int Index = 0; Index < T.BucketCount(); ++Index) {
    const ZorHashTableAtomBase* Prev = nullptr;
    for (const ZorHashTableAtomBase* Atom = T.BucketArray()[Index]; Atom;
         Prev = Atom, Atom = Atom->NextInBucket, ++Atoms)
      if (Atom->PrevInBucket != Prev)
        return ::testing::AssertionFailure()
               << "bucket " << Index << ": the atom of " << Atom->Elem << " links back to "
               << Atom->PrevInBucket << ", not " << Prev;
  }
  if (Atoms != T.GetNbElems())
    return ::testing::AssertionFailure()
           << Atoms << " atoms in chains, " << T.GetNbElems() << " counted";
  return ::testing::AssertionSuccess();
}

// The protected operations a derived table may call itself.
template <class Table> class Protected : public Exposed<Table> {
public:
  using Exposed<Table>::Exposed;
  ZorHashTableAtomBase* Create(const ZorHashTableAtomBase* Probe) const {
    return this->CreateNewAtom(Probe);
  }
  void InsertProbe(const ZorHashTableAtomBase* Probe) { this->InsertAtom(Probe); }
  int PositionOfAtom(const ZorHashTableAtomBase* Atom) const {
    return this->ZorHashTableBase::GetIndex(Atom);
  }
  int LibraryIndex(const void* Element) const { return this->ZorHashTableBase::EvalIndex(Element); }
  int CallResize() { return this->Resize(); }
};

template <class Adapter> class TableCoreTest : public ::testing::Test {
protected:
  using Table = Exposed<typename Adapter::Table>;

  static void InsertAll(Table& T, const std::vector<const void*>& Elements) {
    for (const void* E : Elements)
      Adapter::Insert(T, E);
  }
  static ::testing::AssertionResult Holds(const Table& T, const std::vector<const void*>& Order) {
    return IsWholeTable(T, Order.data(), static_cast<int>(Order.size()));
  }
};

TYPED_TEST_SUITE_P(TableCoreTest);

TYPED_TEST_P(TableCoreTest, NewTableIsEmptyAndEveryMissClearsItsOutParameter) {
  const Scope Balance;
  Exposed<typename TypeParam::Table> T;
  EXPECT_EQ(T.BucketCount(), 31);
  EXPECT_EQ(T.GetNbElems(), 0);
  for (const void* E : {Ptr(0), Ptr(1), Ptr(31), Ptr(0xFFFFFFFF)}) {
    EXPECT_FALSE(TypeParam::Contains(T, E));
    EXPECT_EQ(TypeParam::Position(T, E), 0);
    TypeParam::Remove(T, E);
  }
  const ZorTest::GeneralTable<decltype(T)>& General = T;
  for (int Position : {INT_MIN, -1, 0, 1, 2}) {
    void* Out = const_cast<void*>(Ptr(0xBAD));
    EXPECT_FALSE(General.GetElem(Position, Out)) << Position;
    EXPECT_EQ(Out, nullptr) << Position;
  }
  T.RemoveAll();
  EXPECT_EQ(T.GetNbElems(), 0);
  EXPECT_FALSE(T.HasBuckets());
  EXPECT_EQ(Balance.AllocationsSince(), 0u) << "an empty table allocates nothing";
}

TYPED_TEST_P(TableCoreTest, ProtectedOperationsIgnoreANullAtom) {
  Protected<typename TypeParam::Table> T;
  EXPECT_EQ(T.Create(nullptr), nullptr);
  T.InsertProbe(nullptr);
  EXPECT_FALSE(T.HasBuckets()) << "a null probe obtains no array";
  this->InsertAll(T, {Ptr(1), Ptr(32)});
  T.InsertProbe(nullptr);
  EXPECT_EQ(T.PositionOfAtom(nullptr), 0);
  EXPECT_TRUE(this->Holds(T, {Ptr(1), Ptr(32)}));
}

// Resize doubles whatever the table holds, an array or not yet, through the
// library's index or the table's own (the mixed-index tables).
TYPED_TEST_P(TableCoreTest, ResizeDoublesAnEmptyTableAndAFullOne) {
  Protected<typename TypeParam::Table> T;
  EXPECT_EQ(T.CallResize(), 0);
  EXPECT_EQ(T.BucketCount(), 62);
  EXPECT_TRUE(T.HasBuckets()) << "a table without an array takes the new one";
  EXPECT_TRUE(this->Holds(T, {}));
  const std::vector<const void*> Order = {Ptr(1), Ptr(63), Ptr(2), Ptr(125)};
  this->InsertAll(T, Order);
  EXPECT_EQ(T.CallResize(), 0);
  EXPECT_EQ(T.BucketCount(), 124);
  EXPECT_TRUE(ChainsAreLinked(T));
  EXPECT_TRUE(this->Holds(T, Order));
}

TYPED_TEST_P(TableCoreTest, DuplicateIsStoredOnce) {
  Exposed<typename TypeParam::Table> T;
  this->InsertAll(T, {Ptr(7), Ptr(8), Ptr(7), Ptr(8), Ptr(7)});
  EXPECT_TRUE(this->Holds(T, {Ptr(7), Ptr(8)}));
}

TYPED_TEST_P(TableCoreTest, RemovalClosesUpPositionsAndReinsertionGoesLast) {
  struct Case {
    std::uintptr_t Removed;
    std::vector<const void*> Left;
  };
  const Case Cases[] = {
      {1, {Ptr(2), Ptr(3), Ptr(4)}},         // first
      {2, {Ptr(1), Ptr(3), Ptr(4)}},         // middle
      {4, {Ptr(1), Ptr(2), Ptr(3)}},         // last
      {5, {Ptr(1), Ptr(2), Ptr(3), Ptr(4)}}, // absent
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Removed);
    Exposed<typename TypeParam::Table> T;
    this->InsertAll(T, {Ptr(1), Ptr(2), Ptr(3), Ptr(4)});
    TypeParam::Remove(T, Ptr(C.Removed));
    EXPECT_FALSE(TypeParam::Contains(T, Ptr(C.Removed)));
    EXPECT_EQ(TypeParam::Position(T, Ptr(C.Removed)), 0);
    EXPECT_TRUE(this->Holds(T, C.Left));

    std::vector<const void*> Reinserted = C.Left;
    Reinserted.push_back(Ptr(C.Removed));
    TypeParam::Insert(T, Ptr(C.Removed));
    EXPECT_TRUE(this->Holds(T, Reinserted));
  }
}

TYPED_TEST_P(TableCoreTest, TwoRemovalsFromOneChainKeepItLinked) {
  // Five elements of one chain, removed two at a time in every order: the
  // second removal follows the back link the first one repaired.
  const std::uintptr_t* OneChain = TypeParam::OneChain;
  const std::vector<const void*> Chain = {Ptr(OneChain[0]), Ptr(OneChain[1]), Ptr(OneChain[2]),
                                          Ptr(OneChain[3]), Ptr(OneChain[4])};
  for (const void* First : Chain) {
    for (const void* Second : Chain) {
      if (Second == First)
        continue;
      SCOPED_TRACE(testing::Message() << First << " then " << Second);
      Exposed<typename TypeParam::Table> T;
      this->InsertAll(T, Chain);
      std::vector<const void*> Left = Chain;
      for (const void* Removed : {First, Second}) {
        TypeParam::Remove(T, Removed);
        Left.erase(std::find(Left.begin(), Left.end(), Removed));
        ASSERT_TRUE(ChainsAreLinked(T));
        ASSERT_TRUE(this->Holds(T, Left));
      }
      this->InsertAll(T, {First, Second});
      Left.push_back(First);
      Left.push_back(Second);
      EXPECT_TRUE(ChainsAreLinked(T));
      EXPECT_TRUE(this->Holds(T, Left));
    }
  }
}

TYPED_TEST_P(TableCoreTest, NullElementIsStoredButLeavesOnlyThroughRemoveAll) {
  Exposed<typename TypeParam::Table> T;
  TypeParam::Insert(T, nullptr);
  TypeParam::Insert(T, Ptr(62)); // same bucket as null
  EXPECT_TRUE(this->Holds(T, {nullptr, Ptr(62)}));
  EXPECT_TRUE(TypeParam::Contains(T, nullptr));
  EXPECT_EQ(TypeParam::Position(T, nullptr), 1);
  if constexpr (TypeParam::HasAssoc) {
    // Tag 0 of the tag tables: its lookup gives the stored pointer.
    EXPECT_EQ(TypeParam::AssocOf(T, nullptr), TypeParam::DefaultAssoc(nullptr));
  }

  TypeParam::Remove(T, nullptr);
  EXPECT_TRUE(this->Holds(T, {nullptr, Ptr(62)}));
  if constexpr (TypeParam::HasAssoc) {
    void* Assoc = ZorTest::Stale();
    EXPECT_FALSE(T.GetAssocAndRemove(nullptr, Assoc));
    EXPECT_EQ(Assoc, nullptr);
    EXPECT_TRUE(this->Holds(T, {nullptr, Ptr(62)}));
  }
  TypeParam::Remove(T, Ptr(62));
  EXPECT_TRUE(this->Holds(T, {nullptr}));

  T.RemoveAll();
  EXPECT_TRUE(this->Holds(T, {}));
  EXPECT_FALSE(TypeParam::Contains(T, nullptr));
  if constexpr (TypeParam::HasAssoc) {
    EXPECT_EQ(TypeParam::AssocOf(T, nullptr), nullptr);
  }
}

TYPED_TEST_P(TableCoreTest, RemoveAllKeepsTheGrownArrayAndTheTableGoesOnWorking) {
  if (!AllocationFailureInjector::ServesTheLibrary)
    GTEST_SKIP() << AllocationFailureInjector::NotServingTheLibrary;
  Exposed<typename TypeParam::Table> T;
  for (int Step = 0; Step < 7; ++Step)
    TypeParam::Insert(T, Ptr(TypeParam::OneChain[Step]));
  ASSERT_EQ(T.BucketCount(), 62);

  const Scope Balance;
  T.RemoveAll();
  EXPECT_EQ(Balance.AllocationsSince(), 0u);
  EXPECT_EQ(Balance.Leaked(), -7) << "exactly the seven atoms are released; the array stays";
  EXPECT_TRUE(this->Holds(T, {}));
  EXPECT_EQ(T.BucketCount(), 62);
  EXPECT_FALSE(TypeParam::Contains(T, Ptr(1)));

  const std::uintptr_t* Chain = TypeParam::OneChain;
  this->InsertAll(T, {Ptr(Chain[1]), Ptr(Chain[0]), Ptr(Chain[2])});
  EXPECT_TRUE(this->Holds(T, {Ptr(Chain[1]), Ptr(Chain[0]), Ptr(Chain[2])}));
  T.RemoveAll(); // twice in a row is harmless
  T.RemoveAll();
  EXPECT_TRUE(this->Holds(T, {}));
}

TYPED_TEST_P(TableCoreTest, ChainOfSixDoublesAtTheNextInsertionKeepingOrder) {
  // With the default index the elements are 1, 32, 63, ...: bucket 1 at 31
  // buckets and at 62.
  const int BucketsAfter[] = {31, 31, 31, 31, 31, 31, 62, 62, 62, 124};
  Exposed<typename TypeParam::Table> T;
  std::vector<const void*> Order;
  for (int Step = 0; Step < 10; ++Step) {
    const std::uintptr_t Element = TypeParam::OneChain[Step];
    TypeParam::Insert(T, Ptr(Element));
    Order.push_back(Ptr(Element));
    EXPECT_EQ(T.BucketCount(), BucketsAfter[Step]) << "after " << Element;
    EXPECT_TRUE(this->Holds(T, Order)) << "after " << Element;
  }
}

TYPED_TEST_P(TableCoreTest, DeletingThroughTheBasePointerReleasesEverything) {
  if (!AllocationFailureInjector::ServesTheLibrary)
    GTEST_SKIP() << AllocationFailureInjector::NotServingTheLibrary;
  const Scope Balance;
  ZorHashTableBase* Base = nullptr;
  {
    auto* T = new Exposed<typename TypeParam::Table>;
    for (std::uintptr_t E = 0; E < 300; ++E)
      TypeParam::Insert(*T, Ptr(E));
    EXPECT_GT(T->BucketCount(), 31);
    Base = T;
  }
  EXPECT_GT(Balance.AllocationsSince(), 300u) << "the counting operator new is not in use";
  delete Base;
  EXPECT_EQ(Balance.Leaked(), 0);
}

REGISTER_TYPED_TEST_SUITE_P(TableCoreTest, NewTableIsEmptyAndEveryMissClearsItsOutParameter,
                            ProtectedOperationsIgnoreANullAtom,
                            ResizeDoublesAnEmptyTableAndAFullOne, DuplicateIsStoredOnce,
                            RemovalClosesUpPositionsAndReinsertionGoesLast,
                            TwoRemovalsFromOneChainKeepItLinked,
                            NullElementIsStoredButLeavesOnlyThroughRemoveAll,
                            RemoveAllKeepsTheGrownArrayAndTheTableGoesOnWorking,
                            ChainOfSixDoublesAtTheNextInsertionKeepingOrder,
                            DeletingThroughTheBasePointerReleasesEverything);

using AllTables = ::testing::Types<SetTable, AssocTable, VertexTagTable, FaceTagTable,
                                   MixedSetTable, MixedAssocTable, MixedVertexTagTable>;
INSTANTIATE_TYPED_TEST_SUITE_P(Tables, TableCoreTest, AllTables, ZorTest::AdapterNames);

//===-- Tables built with a bucket count -----------------------------------===//

// The tag tables have only the default constructor.
template <class Adapter> class CountedTableTest : public TableCoreTest<Adapter> {};

TYPED_TEST_SUITE_P(CountedTableTest);

TYPED_TEST_P(CountedTableTest, SingleBucketDoublesAtTheSeventhDistinctInsertion) {
  Exposed<typename TypeParam::Table> T(1u);
  std::vector<const void*> Order;
  for (std::uintptr_t E = 1; E <= 7; ++E) {
    TypeParam::Insert(T, Ptr(E));
    TypeParam::Insert(T, Ptr(1)); // duplicates do not count towards growth
    Order.push_back(Ptr(E));
    EXPECT_EQ(T.BucketCount(), E < 7 ? 1 : 2) << "after " << E;
    EXPECT_TRUE(this->Holds(T, Order)) << "after " << E;
  }
}

TYPED_TEST_P(CountedTableTest, UnusableCountIgnoresEveryInsertion) {
  for (unsigned int Count : {0u, 0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(Count);
    const Scope Balance;
    Protected<typename TypeParam::Table> T(Count);
    for (const void* E : {Ptr(0), Ptr(1), Ptr(2), Ptr(0x80000000)}) {
      TypeParam::Insert(T, E);
      EXPECT_EQ(T.LibraryIndex(E), -1) << "the library's index refuses every element";
    }
    EXPECT_TRUE(this->Holds(T, {}));
    EXPECT_FALSE(TypeParam::Contains(T, nullptr));
    EXPECT_FALSE(TypeParam::Contains(T, Ptr(1)));
    EXPECT_EQ(TypeParam::Position(T, Ptr(1)), 0);
    EXPECT_EQ(T.BucketCount(), static_cast<int>(Count));
    EXPECT_FALSE(T.HasBuckets());
    EXPECT_EQ(Balance.AllocationsSince(), 0u);
  }
}

REGISTER_TYPED_TEST_SUITE_P(CountedTableTest, SingleBucketDoublesAtTheSeventhDistinctInsertion,
                            UnusableCountIgnoresEveryInsertion);

using GeneralTables = ::testing::Types<SetTable, AssocTable, MixedSetTable, MixedAssocTable>;
INSTANTIATE_TYPED_TEST_SUITE_P(Tables, CountedTableTest, GeneralTables, ZorTest::AdapterNames);

//===-- Derived tables overriding EvalIndex --------------------------------===//

// Refuses every multiple of 3; the rest keep the core's index. A refusal is
// a negative index or, from an override that breaks its contract, an index
// past the bucket array: the core treats both alike and never indexes with it.
class RefusingTable : public Exposed<ZorHashTable> {
public:
  explicit RefusingTable(bool PastTheEnd) : PastTheEnd(PastTheEnd) {}

protected:
  int EvalIndex(const void* Element) const override {
    if (ZorTest::Value(Element) % 3 == 0)
      return PastTheEnd ? GetHashTableSize() + 7 : -1;
    return ZorHashTable::EvalIndex(Element);
  }

private:
  bool PastTheEnd;
};

TEST(DerivedTableTest, RefusedIndexRefusesTheElementInEveryOperation) {
  for (bool PastTheEnd : {false, true}) {
    SCOPED_TRACE(PastTheEnd ? "index past the array" : "negative index");
    RefusingTable T(PastTheEnd);
    T.Insert(Ptr(3));
    EXPECT_EQ(T.GetNbElems(), 0);
    EXPECT_TRUE(T.HasBuckets()) << "the array comes with the first insertion, stored or not";
    for (std::uintptr_t E = 1; E <= 9; ++E)
      T.Insert(Ptr(E));
    const void* const Admitted[] = {Ptr(1), Ptr(2), Ptr(4), Ptr(5), Ptr(7), Ptr(8)};
    EXPECT_TRUE(IsWholeTable(T, Admitted, 6));
    for (std::uintptr_t E : {0, 3, 6, 9}) {
      EXPECT_FALSE(T.Contains(Ptr(E))) << E;
      EXPECT_EQ(T.GetIndex(Ptr(E)), 0) << E;
      T.Remove(Ptr(E));
    }
    EXPECT_TRUE(IsWholeTable(T, Admitted, 6)) << "removing a refused element disturbs nothing";
    T.Remove(Ptr(4));
    const void* const Left[] = {Ptr(1), Ptr(2), Ptr(5), Ptr(7), Ptr(8)};
    EXPECT_TRUE(IsWholeTable(T, Left, 5));
  }
}

// Crowds every element into bucket 0, so the chain never gets shorter.
class CrowdingTable : public Exposed<ZorHashTable> {
protected:
  int EvalIndex(const void*) const override { return 0; }
};

TEST(DerivedTableTest, OverriddenIndexDecidesChainsAndGrowth) {
  // Once the single chain holds six atoms, every insertion doubles once.
  const int BucketsAfter[] = {31, 31, 31, 31, 31, 31, 62, 124, 248, 496};
  CrowdingTable T;
  std::vector<const void*> Order;
  for (int Step = 0; Step < 10; ++Step) {
    const void* E = Ptr(1000 + 37 * static_cast<std::uintptr_t>(Step));
    T.Insert(E);
    Order.push_back(E);
    EXPECT_EQ(T.BucketCount(), BucketsAfter[Step]) << "after insertion " << Step + 1;
  }
  EXPECT_TRUE(IsWholeTable(T, Order.data(), 10));
  T.Remove(Order[4]);
  T.Insert(Order[4]);
  Order.push_back(Order[4]);
  Order.erase(Order.begin() + 4);
  EXPECT_TRUE(IsWholeTable(T, Order.data(), 10));
  EXPECT_EQ(T.BucketCount(), 992) << "re-inserting into the long chain doubles again";
}

//===-- Resize ---------------------------------------------------------------===//

// Records every count asked of Allocate and refuses positive counts above
// Cap, so that huge tables can be reasoned about without allocating them.
// Counts of 0 or less go to the core's own Allocate, which refuses them.
class AllocationRecordingTable : public ZorHashTable {
public:
  using ZorHashTable::ZorHashTable;
  int BucketCount() const { return GetHashTableSize(); }
  int CallResize() { return Resize(); }

  int Cap = static_cast<int>(ZorHashTableGrowth::GrowthFloor);
  mutable std::vector<int> Requests;

protected:
  ZorHashTableAtomBase** Allocate(int Count) const override {
    Requests.push_back(Count);
    if (Count > Cap)
      return nullptr;
    return ZorHashTableBase::Allocate(Count);
  }
};

TEST(ResizeTest, RefusedDoublingLeavesTheTableAsItWas) {
  AllocationRecordingTable T;
  T.Cap = 31;
  std::vector<const void*> Order;
  for (std::uintptr_t E = 1; E <= 218; E += 31) { // eight elements, all in bucket 1
    T.Insert(Ptr(E));
    Order.push_back(Ptr(E));
  }
  EXPECT_EQ(T.Requests, (std::vector<int>{31, 62, 62})) << "growth tried at the 7th and 8th";
  EXPECT_EQ(T.BucketCount(), 31);
  EXPECT_TRUE(IsWholeTable(T, Order.data(), 8));

  EXPECT_EQ(T.CallResize(), -666);
  EXPECT_EQ(T.BucketCount(), 31);
  EXPECT_TRUE(IsWholeTable(T, Order.data(), 8));

  T.Cap = static_cast<int>(ZorHashTableGrowth::GrowthFloor);
  EXPECT_EQ(T.CallResize(), 0);
  EXPECT_EQ(T.BucketCount(), 62);
  EXPECT_TRUE(IsWholeTable(T, Order.data(), 8));
}

TEST(ResizeTest, DoublingWrapsInUnsignedArithmeticAndIsRefusedWhenNotPositive) {
  struct Case {
    unsigned int Constructed;
    std::vector<int> Requested; // what Resize asks of Allocate
    int Result;
    bool Stores; // the first insertion obtains an array (the test caps it at the floor)
  };
  constexpr int Floor = static_cast<int>(ZorHashTableGrowth::GrowthFloor);
  const Case Cases[] = {
      {31u, {62}, 0, true},
      {1u, {2}, 0, true},
      {Floor / 2, {Floor}, 0, true},      // up to the floor, whatever the count
      {Floor, {}, -666, true},            // beyond, within the buckets per element
      {1u << 29, {}, -666, false},        //
      {1u << 30, {INT_MIN}, -666, false}, // 2^31 reads as negative
      {(1u << 30) + 5u, {INT_MIN + 10}, -666, false},
      {0x7FFFFFFFu, {-2}, -666, false}, //
      {0x80000000u, {0}, -666, false},  // already negative: wraps to 0
      {0xFFFFFFFFu, {-2}, -666, false}, //
      {0u, {0}, -666, false},           //
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Constructed);
    AllocationRecordingTable T(C.Constructed);
    T.Insert(Ptr(1)); // creates the array when the count is usable
    EXPECT_EQ(T.Contains(Ptr(1)), C.Stores ? 1 : 0);
    T.Requests.clear();

    EXPECT_EQ(T.CallResize(), C.Result);
    EXPECT_EQ(T.Requests, C.Requested);
    EXPECT_EQ(T.BucketCount(), C.Result == 0 ? C.Requested[0] : static_cast<int>(C.Constructed));
    EXPECT_EQ(T.Contains(Ptr(1)), C.Stores ? 1 : 0);
    EXPECT_EQ(T.GetNbElems(), C.Stores ? 1 : 0);
  }
}

//===-- ZorHashTableUtilities ------------------------------------------------===//

TEST(HashTableUtilitiesTest, CastsKeepTheLow32Bits) {
  // With 32-bit pointers the casts keep every bit; the cases beyond them are
  // left out there.
  struct Case {
    std::uint64_t Pointer;
    int AsInt;
    KivULONG32 AsULong;
  };
  const Case Cases[] = {
      {0, 0, 0u},
      {1, 1, 1u},
      {0x7FFFFFFF, INT_MAX, 0x7FFFFFFFu},
      {0x80000000, INT_MIN, 0x80000000u},
      {0xBFFFF123, -0x40000EDD, 0xBFFFF123u},
      {0xFFFFFFFF, -1, 0xFFFFFFFFu},
      {0x100000005, 5, 5u},
      {0xDEADBEEF80000001, INT_MIN + 1, 0x80000001u},
      {UINTPTR_MAX, -1, 0xFFFFFFFFu},
  };
  int Tested = 0;
  for (const Case& C : Cases) {
    if (C.Pointer > UINTPTR_MAX)
      continue;
    const void* Pointer = Ptr(static_cast<std::uintptr_t>(C.Pointer));
    EXPECT_EQ(ZorHashTableUtilities::CastPointerToInt(Pointer), C.AsInt) << C.Pointer;
    EXPECT_EQ(ZorHashTableUtilities::CastPointerToKivULONG32(Pointer), C.AsULong) << C.Pointer;
    ++Tested;
  }
  EXPECT_EQ(Tested, sizeof(void*) == 8 ? 9 : 7);
}

} // namespace
