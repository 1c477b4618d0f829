//===- ZorHashTableIteratorTest.cpp - Reference-counted cursors ------------===//
//
// The walk, its behaviour while the table changes, and the reference count.
// One typed suite runs over both iterator kinds (ZorHashTable's and
// ZorHashTableWithAssoc's); the forms of ++ and the associated values are
// checked beside it. The allocation injector's counters show when an
// iterator's memory goes back.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "ZorTestAssertions.h"

#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

using AllocationFailureInjector::Scope;
using ZorTest::Exposed;
using ZorTest::Ptr;

namespace {

// Whether a client can write It++ on an iterator type.
template <class It, class = void> struct HasPostfixIncrement : std::false_type {};
// Chosen when It++ compiles on an lvalue; otherwise void_t fails to substitute, this
// specialization drops out, and the primary template answers false.
template <class It>
struct HasPostfixIncrement<It, std::void_t<decltype(std::declval<It&>()++)>> : std::true_type {};

static_assert(HasPostfixIncrement<ZorHashTableIterator>::value,
              "ZorHashTableIterator offers both forms of ++");
static_assert(!HasPostfixIncrement<ZorHashTableWithAssocIterator>::value,
              "ZorHashTableWithAssocIterator offers only the prefix form");

// The cursor's 1-based position: a protected field that derived iterators
// read, reached here through a pointer to member.
struct PositionReader : ZorHashTableBaseIterator {
  // Naming the field through PositionReader satisfies the protected-access check, yet the
  // resulting pointer belongs to the base class, so it applies to an iterator of either kind
  // without a cast.
  static int Of(const ZorHashTableBaseIterator* It) { return It->*(&PositionReader::Position); }
};

// The adapter supplies the table type, its iterator type and an Insert that hides whether an
// associated value is needed, so each test body runs unchanged on the four tables. Iterators come
// back as raw pointers holding one reference, which the test must give up with Release.
template <class Adapter> class IteratorTest : public ::testing::Test {
protected:
  using Table = Exposed<typename Adapter::Table>;
  using Iterator = typename Adapter::Iterator;

  void Insert(std::initializer_list<std::uintptr_t> Elements) {
    for (std::uintptr_t E : Elements)
      Adapter::Insert(T, Ptr(E));
  }
  // The elements from the cursor to the end; leaves the iterator at the end.
  static std::vector<const void*> Rest(Iterator* It) {
    std::vector<const void*> Seen;
    // The loop asks End() and not whether GetElem() is null, because null is also a legal stored
    // element.
    for (; !It->End(); ++*It)
      Seen.push_back(It->GetElem());
    return Seen;
  }
  static std::vector<const void*> Elements(std::initializer_list<std::uintptr_t> Values) {
    std::vector<const void*> Result;
    for (std::uintptr_t V : Values)
      Result.push_back(Ptr(V));
    return Result;
  }

  // GoogleTest builds a new fixture for each test, so the table starts empty every time.
  Table T;
};

using IteratorKinds = ::testing::Types<ZorTest::SetTable, ZorTest::AssocTable,
                                       ZorTest::MixedSetTable, ZorTest::MixedAssocTable>;
TYPED_TEST_SUITE(IteratorTest, IteratorKinds, ZorTest::AdapterNames);

TYPED_TEST(IteratorTest, OnAnEmptyTableStaysAtTheEndUntilBeginFindsAnElement) {
  auto* It = this->T.GetIterator();
  // The second round repeats the checks after a ++ and a Begin, showing that neither moves the
  // cursor off the end of an empty table.
  for (int Round = 0; Round < 2; ++Round) {
    EXPECT_TRUE(It->End());
    EXPECT_EQ(It->GetElem(), nullptr);
    ++*It;
    It->Begin();
  }
  EXPECT_TRUE(It->End());
  this->Insert({1});
  EXPECT_TRUE(It->End()) << "an insertion does not move a cursor at the end";
  It->Begin();
  EXPECT_FALSE(It->End());
  EXPECT_EQ(It->GetElem(), Ptr(1));
  It->Release();
}

TYPED_TEST(IteratorTest, WalksInInsertionOrderAndBeginRestarts) {
  this->Insert({3, 1, 2});
  auto* It = this->T.GetIterator();
  EXPECT_EQ(PositionReader::Of(It), 1);
  EXPECT_EQ(this->Rest(It), this->Elements({3, 1, 2}));
  // Rest made three moves from position 1, which gives 4; the loop below shows that further moves
  // do not count on to 5.
  EXPECT_EQ(PositionReader::Of(It), 4);
  for (int Extra = 0; Extra < 3; ++Extra) {
    ++*It;
    EXPECT_TRUE(It->End());
    EXPECT_EQ(It->GetElem(), nullptr);
    EXPECT_EQ(PositionReader::Of(It), 4) << "the end is one past the last atom";
  }
  It->Begin();
  EXPECT_EQ(PositionReader::Of(It), 1);
  EXPECT_EQ(It->GetElem(), Ptr(3));
  // Restarting from the middle is checked as well as from the end: Begin must reset the position
  // together with the element.
  ++*It;
  EXPECT_EQ(PositionReader::Of(It), 2);
  It->Begin();
  EXPECT_EQ(PositionReader::Of(It), 1);
  EXPECT_EQ(this->Rest(It), this->Elements({3, 1, 2}));
  It->Release();
}

TYPED_TEST(IteratorTest, InsertionIsReachedFromAnAtomButNotFromTheEnd) {
  this->Insert({1, 2, 3});
  auto* It = this->T.GetIterator();
  // Two moves put the cursor on 3, the last element, so the insertion of 4 happens right behind
  // it. An iterator that had fetched its successor in advance would miss 4.
  ++*It;
  ++*It;
  ASSERT_EQ(It->GetElem(), Ptr(3));
  this->Insert({4});
  ++*It;
  EXPECT_EQ(It->GetElem(), Ptr(4));
  ++*It;
  ASSERT_TRUE(It->End());
  this->Insert({5});
  EXPECT_TRUE(It->End());
  It->Begin();
  EXPECT_EQ(this->Rest(It), this->Elements({1, 2, 3, 4, 5}));
  It->Release();
}

TYPED_TEST(IteratorTest, RemovalOfOtherElementsIsSkippedAndReinsertionComesLast) {
  this->Insert({1, 2, 3, 4});
  auto* It = this->T.GetIterator();
  // The cursor stands on 1, whose successor is now 3. The next ++ must follow the list as it is at
  // that moment, or it would step onto the removed atom.
  this->T.Remove(Ptr(2)); // just ahead of the cursor
  ++*It;
  EXPECT_EQ(It->GetElem(), Ptr(3));
  // With the cursor on 3, removing 1 and 4 leaves 3 as both first and last, so the rest of the
  // walk is that single element. The element under the cursor is never removed here.
  this->T.Remove(Ptr(1)); // behind the cursor
  this->T.Remove(Ptr(4)); // the last one
  EXPECT_EQ(this->Rest(It), this->Elements({3}));

  // A removed element keeps no claim to its old place: 1 is appended again, giving 3, 1.
  this->Insert({1});
  It->Begin();
  EXPECT_EQ(this->Rest(It), this->Elements({3, 1}));
  It->Release();
}

TYPED_TEST(IteratorTest, GrowthMidWalkKeepsTheCursorAndTheOrder) {
  const std::uintptr_t* Chain = TypeParam::OneChain;
  // Six is the longest chain that does not make a table of 31 buckets grow, so the iterator is
  // taken before the first doubling.
  for (int Step = 0; Step < 6; ++Step) // one chain of six
    TypeParam::Insert(this->T, Ptr(Chain[Step]));
  auto* It = this->T.GetIterator();
  ++*It;
  ++*It;
  for (int Step = 6; Step < 10; ++Step)
    TypeParam::Insert(this->T, Ptr(Chain[Step]));
  // 124 is 31 doubled twice, which proves that rehashing happened while the cursor was standing on
  // the third element. Without this check the comparison below could pass with no growth at all.
  ASSERT_EQ(this->T.BucketCount(), 124);
  EXPECT_EQ(It->GetElem(), Ptr(Chain[2]));
  std::vector<const void*> FromThird;
  for (int Step = 2; Step < 10; ++Step)
    FromThird.push_back(Ptr(Chain[Step]));
  EXPECT_EQ(this->Rest(It), FromThird);
  It->Release();
}

TYPED_TEST(IteratorTest, StoredNullElementIsWalkedLikeAnyOther) {
  this->Insert({1, 0, 2});
  auto* It = this->T.GetIterator();
  ++*It;
  // GetElem() returns null both here and at the end, so End() is what tells a stored null from a
  // finished walk.
  EXPECT_FALSE(It->End());
  EXPECT_EQ(It->GetElem(), nullptr);
  ++*It;
  EXPECT_EQ(It->GetElem(), Ptr(2));
  It->Release();
}

TYPED_TEST(IteratorTest, TwoIteratorsAreIndependent) {
  this->Insert({1, 2, 3});
  auto* First = this->T.GetIterator();
  auto* Second = this->T.GetIterator();
  ++*First;
  ++*First;
  EXPECT_EQ(Second->GetElem(), Ptr(1));
  ++*Second;
  EXPECT_EQ(First->GetElem(), Ptr(3));
  // First stood on 3 and Second on 2; sending First back to the start must leave Second where it
  // is.
  First->Begin();
  EXPECT_EQ(Second->GetElem(), Ptr(2));
  First->Release();
  EXPECT_EQ(this->Rest(Second), this->Elements({2, 3}));
  Second->Release();
}

TYPED_TEST(IteratorTest, LastReleaseFreesTheIteratorAndNoEarlierOne) {
  // The counts below mean something only if the injector sees the library's own allocations.
  if (!AllocationFailureInjector::ServesTheLibrary)
    GTEST_SKIP() << AllocationFailureInjector::NotServingTheLibrary;
  // Filled before the scope opens, so that the atoms and buckets stay out of its counts and the
  // single allocation seen is the iterator.
  this->Insert({1, 2});
  {
    const Scope Balance;
    auto* It = this->T.GetIterator();
    EXPECT_EQ(Balance.AllocationsSince(), 1u);
    // A new iterator already holds one reference, hence 2 and then 3. Two releases bring it back
    // to 1, and the third frees the memory.
    EXPECT_EQ(It->AddRef(), 2);
    EXPECT_EQ(It->AddRef(), 3);
    It->Release();
    It->Release();
    EXPECT_EQ(Balance.Leaked(), 1) << "two references dropped, one still held";
    ++*It;
    EXPECT_EQ(It->GetElem(), Ptr(2)) << "still usable";
    EXPECT_EQ(Balance.AllocationsSince(), 1u) << "walking allocates nothing";
    It->Release();
    EXPECT_EQ(Balance.Leaked(), 0);
  }
  {
    const Scope Balance;
    this->T.GetIterator()->Release();
    EXPECT_EQ(Balance.AllocationsSince(), 1u);
    EXPECT_EQ(Balance.Leaked(), 0) << "a new iterator goes with its only Release";
  }
}

TYPED_TEST(IteratorTest, CanBeReleasedAfterItsTableIsGone) {
  // Opened before the table is created, so the final balance covers the table, its atoms and the
  // iterator.
  const Scope Balance;
  auto* Table = new Exposed<typename TypeParam::Table>;
  TypeParam::Insert(*Table, Ptr(1));
  TypeParam::Insert(*Table, Ptr(2));
  auto* It = Table->GetIterator();
  ++*It;
  delete Table;
  // The atom under the cursor went with the table, so from here on the test touches just the
  // reference count and neither moves nor reads the iterator.
  EXPECT_EQ(It->AddRef(), 2);
  It->Release();
  It->Release();
  EXPECT_EQ(Balance.Leaked(), 0);
}

//===-- ZorHashTableIterator: both forms of ++ -------------------------------===//

TEST(ZorHashTableIteratorTest, EachFormOfIncrementMovesExactlyOneElement) {
  ZorHashTable T;
  for (std::uintptr_t E = 1; E <= 3; ++E)
    T.Insert(Ptr(E));
  ZorHashTableIterator* It = T.GetIterator();
  // Writing It++ passes 0, but an explicit call can pass any int. The value must be neither a step
  // count nor a direction: if 2 were taken as a count, the cursor would land on 3 instead of 2.
  for (int Argument : {0, 1, -1, 2, 1000, INT_MAX, INT_MIN}) {
    It->Begin();
    It->operator++(Argument);
    EXPECT_EQ(It->GetElem(), Ptr(2)) << Argument;
  }
  It->Begin();
  (*It)++;
  EXPECT_EQ(It->GetElem(), Ptr(2));
  ++*It;
  EXPECT_EQ(It->GetElem(), Ptr(3));
  (*It)++;
  EXPECT_TRUE(It->End());
  It->operator++(5);
  EXPECT_TRUE(It->End());
  It->Release();
}

//===-- ZorHashTableWithAssocIterator: associated values -------------------===//

TEST(ZorHashTableWithAssocIteratorTest, YieldsEachAssocAndClearsBothAtTheEnd) {
  // A non-null filler, so that the nulls expected below can only come from GetElemAndAssoc writing
  // both outputs.
  void* const Junk = const_cast<void*>(Ptr(0xBAD));
  ZorHashTableWithAssoc T;
  ZorHashTableWithAssocIterator* Empty = T.GetIterator();
  void* E = Junk;
  void* A = Junk;
  Empty->GetElemAndAssoc(E, A);
  EXPECT_EQ(E, nullptr);
  EXPECT_EQ(A, nullptr);
  EXPECT_EQ(Empty->GetAssoc(), nullptr);
  Empty->Release();

  T.Insert(Ptr(10), Ptr(20));
  // A null associated value looks like the answer at the end, which is why End() is checked before
  // GetAssoc() on this element.
  T.Insert(Ptr(11), nullptr);
  ZorHashTableWithAssocIterator* It = T.GetIterator();
  EXPECT_EQ(It->GetAssoc(), Ptr(20));
  It->GetElemAndAssoc(E, A);
  EXPECT_EQ(E, Ptr(10));
  EXPECT_EQ(A, Ptr(20));
  ++*It;
  EXPECT_FALSE(It->End());
  EXPECT_EQ(It->GetAssoc(), nullptr);
  EXPECT_EQ(It->GetElem(), Ptr(11));
  ++*It;
  ASSERT_TRUE(It->End());
  E = Junk;
  A = Junk;
  It->GetElemAndAssoc(E, A);
  EXPECT_EQ(E, nullptr);
  EXPECT_EQ(A, nullptr);
  EXPECT_EQ(It->GetAssoc(), nullptr);
  It->Release();
}

TEST(ZorHashTableWithAssocIteratorTest, SeesModifyAssocUnderTheCursorAtOnce) {
  ZorHashTableWithAssoc T;
  T.Insert(Ptr(1), Ptr(100));
  T.Insert(Ptr(2), Ptr(200));
  ZorHashTableWithAssocIterator* It = T.GetIterator();
  ++*It;
  // The new value must show without moving the cursor, so the iterator may not keep a copy taken
  // when it arrived on the element.
  ASSERT_TRUE(T.ModifyAssoc(Ptr(2), Ptr(222)));
  EXPECT_EQ(It->GetAssoc(), Ptr(222));
  // This changes an element the cursor has already passed; the new value is seen once Begin
  // returns to it.
  ASSERT_TRUE(T.ModifyAssoc(Ptr(1), Ptr(111)));
  It->Begin();
  EXPECT_EQ(It->GetAssoc(), Ptr(111));
  It->Release();
}

} // namespace
