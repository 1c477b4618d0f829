//===- ZorHashTableWithAssocTest.cpp - The table with associated values ----===//
//
// The associated-pointer operations of ZorHashTableWithAssoc: what Insert
// keeps, what ModifyAssoc replaces, the hand-back removal, the null element
// and null associated pointer, and that every miss clears every
// out-parameter. The core behaviour shared with the other tables is in
// ZorHashTableCoreTest.cpp.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "ZorTestAssertions.h"

#include "ZorHashTableWithAssoc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>

using AllocationFailureInjector::Scope;
using ZorTest::Exposed;
using ZorTest::IsWholeTable;
using ZorTest::Ptr;

namespace {

// These tests read a table by element and by 1-based position and compare the answers with small
// integers turned into pointers. The fixture gives each test three fresh pairs, while the later
// tests build their own tables for null elements, null associated pointers and an overridden
// index. Junk is loaded into an out-parameter before a call, so a lookup that leaves it untouched
// is told apart from one that writes null or a stored value.
void* const Junk = const_cast<void*>(Ptr(0xBAD));

// A miss is reported without stopping the test, so the caller's comparison still runs on whatever
// the lookup left in Assoc.
void* AssocOf(const ZorHashTableWithAssoc& T, const void* Element) {
  void* Assoc = Junk;
  EXPECT_TRUE(T.GetAssoc(Element, Assoc)) << Element;
  return Assoc;
}

// (1, 100), (2, 200), (3, 300).
class WithAssocTest : public ::testing::Test {
protected:
  // Insertion order fixes the positions: element E sits at position E with 100 * E, which lets the
  // tests use the same number for both.
  void SetUp() override {
    for (std::uintptr_t E = 1; E <= 3; ++E)
      T.Insert(Ptr(E), Ptr(100 * E));
  }
  ZorHashTableWithAssoc T;
};

TEST_F(WithAssocTest, HitsGiveTheStoredPairs) {
  void* E = Junk;
  void* A = Junk;
  // A plain int selects the overload by position; an element has to be passed as a pointer, as
  // AssocOf does.
  EXPECT_TRUE(T.GetAssoc(2, A));
  EXPECT_EQ(A, Ptr(200));
  EXPECT_TRUE(T.GetElemAndAssoc(3, E, A));
  EXPECT_EQ(E, Ptr(3));
  EXPECT_EQ(A, Ptr(300));
  EXPECT_EQ(AssocOf(T, Ptr(1)), Ptr(100));
  for (const void* Ignored : {Ptr(0), Ptr(300), Ptr(1), Ptr(0xBAD)})
    EXPECT_EQ(T.GetIndex(Ptr(3), Ignored), 3) << "the second argument plays no part";
  // The converse case: 300 is stored, but with element 3, so it cannot make the absent element 4
  // found.
  EXPECT_EQ(T.GetIndex(Ptr(4), Ptr(300)), 0);
}

TEST_F(WithAssocTest, InsertKeepsTheFirstAssocAndModifyAssocReplacesIt) {
  // A duplicate insertion is dropped whole: the count stays 3 and 200 is kept, not 999.
  T.Insert(Ptr(2), Ptr(999));
  EXPECT_EQ(T.GetNbElems(), 3);
  EXPECT_EQ(AssocOf(T, Ptr(2)), Ptr(200));

  EXPECT_TRUE(T.ModifyAssoc(Ptr(2), Ptr(222)));
  EXPECT_EQ(AssocOf(T, Ptr(2)), Ptr(222));
  void* A = nullptr;
  EXPECT_TRUE(T.GetAssoc(2, A));
  EXPECT_EQ(A, Ptr(222));
  const void* const Order[] = {Ptr(1), Ptr(2), Ptr(3)};
  EXPECT_TRUE(IsWholeTable(T, Order, 3)) << "ModifyAssoc keeps the position";

  // Null is stored like any other value. AssocOf still expects a hit, so the null it returns is
  // not that of a miss.
  EXPECT_TRUE(T.ModifyAssoc(Ptr(2), nullptr));
  EXPECT_EQ(AssocOf(T, Ptr(2)), nullptr);
}

TEST_F(WithAssocTest, ModifyAssocOfAnAbsentElementInsertsNothing) {
  EXPECT_FALSE(T.ModifyAssoc(Ptr(4), Ptr(400)));
  EXPECT_FALSE(T.Contains(Ptr(4)));
  EXPECT_EQ(T.GetNbElems(), 3);

  ZorHashTableWithAssoc Empty;
  EXPECT_FALSE(Empty.ModifyAssoc(Ptr(4), Ptr(400)));
  EXPECT_EQ(Empty.GetNbElems(), 0);
}

TEST_F(WithAssocTest, EveryMissClearsEveryOutParameter) {
  ZorHashTableWithAssoc Empty;
  // The values are bits, BothOuts being 1 | 2, so each out-parameter can be tested with a mask.
  enum Outs { AssocOut = 1, ElemOut = 2, BothOuts = 3 };
  struct Case {
    const char* Name;
    Outs Touched;
    std::function<unsigned char(const ZorHashTableWithAssoc&, void*&, void*&)> Lookup;
  };
  // Position 4 is one past the three pairs. The literal 0 is taken as a position, while nullptr is
  // taken as an element.
  const Case Cases[] = {
      {"GetAssoc at 0", AssocOut, [](auto& T, void*&, void*& A) { return T.GetAssoc(0, A); }},
      {"GetAssoc at -1", AssocOut, [](auto& T, void*&, void*& A) { return T.GetAssoc(-1, A); }},
      {"GetAssoc at INT_MIN", AssocOut,
       [](auto& T, void*&, void*& A) { return T.GetAssoc(INT_MIN, A); }},
      {"GetAssoc beyond the count", AssocOut,
       [](auto& T, void*&, void*& A) { return T.GetAssoc(4, A); }},
      {"GetAssoc of an absent element", AssocOut,
       [](auto& T, void*&, void*& A) { return T.GetAssoc(Ptr(4), A); }},
      {"GetAssoc of null", AssocOut,
       [](auto& T, void*&, void*& A) { return T.GetAssoc(nullptr, A); }},
      {"GetElem beyond the count", ElemOut,
       [](auto& T, void*& E, void*&) { return T.GetElem(4, E); }},
      {"GetElemAndAssoc at 0", BothOuts,
       [](auto& T, void*& E, void*& A) { return T.GetElemAndAssoc(0, E, A); }},
      {"GetElemAndAssoc at -5", BothOuts,
       [](auto& T, void*& E, void*& A) { return T.GetElemAndAssoc(-5, E, A); }},
      {"GetElemAndAssoc beyond the count", BothOuts,
       [](auto& T, void*& E, void*& A) { return T.GetElemAndAssoc(4, E, A); }},
  };
  for (const ZorHashTableWithAssoc* Table : {&T, &Empty}) {
    for (const Case& C : Cases) {
      // An out-parameter that the case does not pass on starts as null, so the same two null
      // checks below hold for every case.
      void* E = (C.Touched & ElemOut) ? Junk : nullptr;
      void* A = (C.Touched & AssocOut) ? Junk : nullptr;
      EXPECT_FALSE(C.Lookup(*Table, E, A)) << C.Name;
      EXPECT_EQ(E, nullptr) << C.Name;
      EXPECT_EQ(A, nullptr) << C.Name;
    }
  }
  // Removal needs a table it can change, so it is tried apart from the cases, which take a const
  // one. Junk is reloaded before the second call, or the null left by the first would satisfy the
  // check.
  void* A = Junk;
  EXPECT_FALSE(T.GetAssocAndRemove(Ptr(4), A));
  EXPECT_EQ(A, nullptr);
  A = Junk;
  EXPECT_FALSE(Empty.GetAssocAndRemove(Ptr(4), A));
  EXPECT_EQ(A, nullptr);
  EXPECT_EQ(T.GetNbElems(), 3);
}

TEST_F(WithAssocTest, GetAssocAndRemoveHandsBackTheAssocAndRemovesOnce) {
  if (!AllocationFailureInjector::ServesTheLibrary)
    GTEST_SKIP() << AllocationFailureInjector::NotServingTheLibrary;
  // Opened after SetUp has inserted the pairs, so only the removal is counted: no allocation and
  // one release give -1.
  const Scope Balance;
  void* A = nullptr;
  EXPECT_TRUE(T.GetAssocAndRemove(Ptr(2), A));
  EXPECT_EQ(A, Ptr(200));
  EXPECT_EQ(Balance.AllocationsSince(), 0u);
  EXPECT_EQ(Balance.Leaked(), -1) << "the atom is released";
  EXPECT_FALSE(T.Contains(Ptr(2)));
  const void* const Order[] = {Ptr(1), Ptr(3)};
  EXPECT_TRUE(IsWholeTable(T, Order, 2));
  // Removing position 2 moves element 3 down from position 3 to 2, and its associated pointer goes
  // with it.
  void* E = nullptr;
  EXPECT_TRUE(T.GetElemAndAssoc(2, E, A));
  EXPECT_EQ(E, Ptr(3));
  EXPECT_EQ(A, Ptr(300));

  A = Junk;
  EXPECT_FALSE(T.GetAssocAndRemove(Ptr(2), A));
  EXPECT_EQ(A, nullptr);
  EXPECT_EQ(T.GetNbElems(), 2);
}

TEST(ZorHashTableWithAssocTest, NullElementIsFoundAndModifiedButNeverRemovedByElement) {
  ZorHashTableWithAssoc T;
  T.Insert(nullptr, Ptr(100));
  T.Insert(Ptr(31), Ptr(3100)); // shares bucket 0 with null
  EXPECT_TRUE(T.Contains(nullptr));
  EXPECT_EQ(AssocOf(T, nullptr), Ptr(100));
  EXPECT_EQ(T.GetIndex(nullptr, Ptr(100)), 1);
  EXPECT_TRUE(T.ModifyAssoc(nullptr, Ptr(200)));
  EXPECT_EQ(AssocOf(T, nullptr), Ptr(200));

  // Both removals by element leave null in place although Contains finds it, and the hand-back
  // form reports a miss with a null out-parameter instead of 200.
  void* A = Junk;
  EXPECT_FALSE(T.GetAssocAndRemove(nullptr, A));
  EXPECT_EQ(A, nullptr);
  T.Remove(nullptr);
  const void* const Order[] = {nullptr, Ptr(31)};
  EXPECT_TRUE(IsWholeTable(T, Order, 2));

  // RemoveAll does take the null element out, unlike the removals by element above.
  T.RemoveAll();
  EXPECT_EQ(T.GetNbElems(), 0);
  EXPECT_FALSE(T.Contains(nullptr));
}

TEST(ZorHashTableWithAssocTest, NullAssocIsAHitWithNull) {
  ZorHashTableWithAssoc T;
  T.Insert(Ptr(3), nullptr);
  EXPECT_TRUE(T.Contains(Ptr(3)));
  void* E = Junk;
  // With a null associated pointer only the return value separates a hit from a miss. Junk is
  // reloaded before each call to show that the null was written by that call.
  void* A = Junk;
  EXPECT_TRUE(T.GetAssoc(Ptr(3), A));
  EXPECT_EQ(A, nullptr);
  A = Junk;
  EXPECT_TRUE(T.GetAssoc(1, A));
  EXPECT_EQ(A, nullptr);
  A = Junk;
  EXPECT_TRUE(T.GetElemAndAssoc(1, E, A));
  EXPECT_EQ(E, Ptr(3));
  EXPECT_EQ(A, nullptr);
  A = Junk;
  EXPECT_TRUE(T.GetAssocAndRemove(Ptr(3), A));
  EXPECT_EQ(A, nullptr);
  EXPECT_EQ(T.GetNbElems(), 0);
}

// Crowds every element into bucket 0 and refuses multiples of 3, so the
// override decides both membership and growth.
class CrowdingRefusingTable : public Exposed<ZorHashTableWithAssoc> {
protected:
  // A negative index keeps an element out: insertion skips it and lookups miss. For example 6 % 3
  // = 0 gives -1, while 7 % 3 = 1 gives bucket 0, which stays valid at every positive bucket
  // count.
  int EvalIndex(const void* Element) const override {
    return ZorTest::Value(Element) % 3 == 0 ? -1 : 0;
  }
};

TEST(ZorHashTableWithAssocTest, OverriddenIndexGovernsTheAssocOperations) {
  CrowdingRefusingTable T;
  for (std::uintptr_t E = 1; E <= 12; ++E)
    T.Insert(Ptr(E), Ptr(100 * E));
  // Of 1 to 12, the four multiples of 3 are refused; the other eight keep their insertion order.
  const void* const Admitted[] = {Ptr(1), Ptr(2), Ptr(4), Ptr(5), Ptr(7), Ptr(8), Ptr(10), Ptr(11)};
  EXPECT_TRUE(IsWholeTable(T, Admitted, 8));
  // Doubling cannot split a chain whose index is always 0, so the 7th element takes 31 buckets to
  // 62 and the 8th takes 62 to 124.
  EXPECT_EQ(T.BucketCount(), 124) << "the 7th and 8th admitted elements doubled the one chain";
  for (const void* E : Admitted)
    EXPECT_EQ(AssocOf(T, E), Ptr(100 * ZorTest::Value(E)));

  // The refused elements must miss in every operation by element, and ModifyAssoc must not bring
  // them in.
  for (std::uintptr_t E : {3, 6, 9, 12}) {
    void* A = Junk;
    EXPECT_FALSE(T.GetAssoc(Ptr(E), A)) << E;
    EXPECT_EQ(A, nullptr);
    EXPECT_FALSE(T.ModifyAssoc(Ptr(E), Ptr(1))) << E;
    EXPECT_FALSE(T.GetAssocAndRemove(Ptr(E), A)) << E;
    EXPECT_EQ(T.GetIndex(Ptr(E), nullptr), 0) << E;
  }
  // Element 7 lies inside the single chain, so changing and then removing it has to walk past its
  // neighbours. The removal hands back the replaced 777, not 700, and leaves 8 - 1 = 7 elements.
  EXPECT_TRUE(T.ModifyAssoc(Ptr(7), Ptr(777)));
  void* A = nullptr;
  EXPECT_TRUE(T.GetAssocAndRemove(Ptr(7), A));
  EXPECT_EQ(A, Ptr(777));
  EXPECT_EQ(T.GetNbElems(), 7);
}

} // namespace
