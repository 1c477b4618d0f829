//===- ZorHashTableOverrideTest.cpp - Overrides reach every operation -----===//
//
// The tables run their operations inline when the overridable operations are
// the library's own, and through the overrides otherwise. These tests derive
// tables as a client library may and check that nothing bypasses what they
// override:
//  * CreateNewAtom and Allocate overrides (counting; Allocate making its own
//    arrays of exactly Count heads, guarded at both ends) get every call on
//    every insertion and every growth, with the library's index and with an
//    overridden one;
//  * a table whose EvalIndex computes the library's index by hand gives the
//    same results, positions and bucket counts as the library's table, and
//    its EvalIndex is asked by every operation by element;
//  * a bucket count that is not positive keeps every table without buckets,
//    even when its Allocate hands an array anyway, on the inline and on the
//    general path.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "ZorTestAssertions.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <vector>

using ZorTest::Exposed;
using ZorTest::IsWholeTable;
using ZorTest::Ptr;
using ZorTest::Value;

namespace {

//===-- Adapters: the element-level operations of each table -------------===//

struct SetOps {
  static constexpr const char* Name = "ZorHashTable";
  using Base = ZorHashTable;
  static void Insert(Base& T, const void* E) { T.Insert(E); }
  static unsigned char Contains(const Base& T, const void* E) { return T.Contains(E); }
  static void Remove(Base& T, const void* E) { T.Remove(E); }
  // The set has no value: its lookup by element is Contains.
  static const void* Lookup(const Base& T, const void* E) { return T.Contains(E) ? E : nullptr; }
  static const void* Stored(const void* E) { return E; }
};

struct AssocOps {
  static constexpr const char* Name = "ZorHashTableWithAssoc";
  using Base = ZorHashTableWithAssoc;
  static void Insert(Base& T, const void* E) { T.Insert(E, Ptr(Value(E) + 1)); }
  static unsigned char Contains(const Base& T, const void* E) { return T.Contains(E); }
  static void Remove(Base& T, const void* E) {
    void* Assoc = nullptr;
    T.GetAssocAndRemove(E, Assoc);
  }
  static const void* Lookup(const Base& T, const void* E) {
    void* Assoc = nullptr;
    T.GetAssoc(E, Assoc);
    return Assoc;
  }
  static const void* Stored(const void* E) { return Ptr(Value(E) + 1); }
};

template <class Table, class Pointee> struct TagOps {
  using Base = Table;
  static unsigned int Tag(const void* E) { return static_cast<unsigned int>(Value(E)); }
  static void Insert(Base& T, const void* E) {
    T.Insert(Tag(E), static_cast<const Pointee*>(Ptr(Value(E) + 1)));
  }
  static unsigned char Contains(const Base& T, const void* E) { return T.Contains(Tag(E)); }
  static void Remove(Base& T, const void* E) { T.Remove(Tag(E)); }
  static const void* Stored(const void* E) { return Ptr(Value(E) + 1); }
};
struct VertexTagOps : TagOps<ZorVertexTagVertexHashTable, ZorVertex> {
  static constexpr const char* Name = "ZorVertexTagVertexHashTable";
  static const void* Lookup(const Base& T, const void* E) { return T.GetVertexFromTag(Tag(E)); }
};
struct FaceTagOps : TagOps<ZorFaceTagFaceHashTable, ZorFace> {
  static constexpr const char* Name = "ZorFaceTagFaceHashTable";
  static const void* Lookup(const Base& T, const void* E) { return T.GetFaceFromTag(Tag(E)); }
};

using AllTables = ::testing::Types<SetOps, AssocOps, VertexTagOps, FaceTagOps>;

/// The library's bucket, computed by hand: the pointer value modulo the
/// bucket count.
inline int HandIndex(const void* Element, int Size) {
  return static_cast<int>(static_cast<std::uint64_t>(Value(Element)) %
                          static_cast<std::uint64_t>(static_cast<unsigned int>(Size)));
}

//===-- Tables overriding CreateNewAtom and Allocate -----------------------===//

// Which operations a counting table overrides.
enum Overrides : unsigned { Create = 1, Alloc = 2, Index = 4 };

// Written past the Count heads of every bucket array the table makes; the
// core must read and write only the heads.
constexpr auto GuardValue = static_cast<std::uintptr_t>(0x6A6A6A6A6A6A6A6Aull);
constexpr int NbGuards = 2;

// The records of a counting table, below the layers that override. Only
// the selected operations are overridden: an override that is present but
// forwards would already send the table down the general path. The counters
// are plain: these tables are used by one thread (ZorConcurrentReadTest.cpp
// has the atomic counter for concurrent reads).
template <class Ops, unsigned Which> class Records : public Exposed<typename Ops::Base> {
protected:
  using Atom = ZorHashTableAtomBase;

public:
  mutable int NbCreated = 0;
  mutable int NbIndexed = 0;
  mutable std::vector<int> Requests;     // counts asked of Allocate
  mutable std::vector<Atom**> Arrays;    // what Allocate gave, in order
  mutable std::vector<const Atom*> Made; // what CreateNewAtom gave

  static constexpr bool Overrides(unsigned Operation) { return (Which & Operation) != 0; }

  /// The array in use is the last one that Allocate gave, and its guards
  /// are as written.
  ::testing::AssertionResult UsesItsArray() const {
    if (!(Which & Alloc))
      return ::testing::AssertionSuccess();
    if (Arrays.empty() || this->Buckets != Arrays.back())
      return ::testing::AssertionFailure() << "the bucket array is not the last one allocated";
    const int Count = this->GetHashTableSize();
    for (int Guard = 0; Guard < NbGuards; ++Guard)
      if (reinterpret_cast<std::uintptr_t>(this->Buckets[Count + Guard]) != GuardValue)
        return ::testing::AssertionFailure()
               << "the slot " << Count + Guard << " past the heads was touched";
    return ::testing::AssertionSuccess();
  }

  /// Every stored atom is one that CreateNewAtom made.
  ::testing::AssertionResult StoresOnlyMadeAtoms() const {
    if (!(Which & Create))
      return ::testing::AssertionSuccess();
    for (int Position = 1; Position <= this->GetNbElems(); ++Position)
      if (std::find(Made.begin(), Made.end(), this->GetAtom(Position)) == Made.end())
        return ::testing::AssertionFailure()
               << "the atom at " << Position << " was not made by CreateNewAtom";
    return ::testing::AssertionSuccess();
  }
};

template <class Base> class CountsCreation : public Base {
protected:
  using typename Base::Atom;
  Atom* CreateNewAtom(const Atom* Probe) const override {
    Atom* New = Base::CreateNewAtom(Probe);
    ++this->NbCreated;
    this->Made.push_back(New);
    return New;
  }
};

// Its own array of Count null heads, as the core's Allocate makes it, with
// guards after the heads in the same block.
template <class Base> class GuardsArrays : public Base {
protected:
  using typename Base::Atom;
  Atom** Allocate(int Count) const override {
    if (Count <= 0)
      return Base::Allocate(Count);
    this->Requests.push_back(Count);
    Atom** Heads = new Atom*[static_cast<std::size_t>(Count) + NbGuards]();
    for (int Guard = 0; Guard < NbGuards; ++Guard)
      Heads[Count + Guard] = reinterpret_cast<Atom*>(GuardValue);
    this->Arrays.push_back(Heads);
    return Heads;
  }
};

template <class Base> class IndexesByHand : public Base {
protected:
  int EvalIndex(const void* Element) const override {
    ++this->NbIndexed;
    return HandIndex(Element, this->GetHashTableSize());
  }
};

template <bool If, template <class> class Layer, class Base>
using LayerIf = std::conditional_t<If, Layer<Base>, Base>;

template <class Ops, unsigned Which>
using CountingTable =
    LayerIf<(Which & Index) != 0, IndexesByHand,
            LayerIf<(Which & Alloc) != 0, GuardsArrays,
                    LayerIf<(Which & Create) != 0, CountsCreation, Records<Ops, Which>>>>;

template <class Ops> class OverrideTest : public ::testing::Test {};
TYPED_TEST_SUITE(OverrideTest, AllTables, ZorTest::AdapterNames);

// The doublings of a default table while 1..600 go in, then 601..N.
std::vector<int> DoublingsUpTo(int Size) {
  std::vector<int> Counts;
  for (int Count = 31; Count <= Size; Count *= 2)
    Counts.push_back(Count);
  return Counts;
}

template <class Ops, unsigned Which> void CheckEveryCallArrives() {
  SCOPED_TRACE(testing::Message() << "overrides " << ((Which & Create) ? "CreateNewAtom " : "")
                                  << ((Which & Alloc) ? "Allocate " : "")
                                  << ((Which & Index) ? "EvalIndex" : ""));
  CountingTable<Ops, Which> T;
  std::vector<const void*> Order;
  int Distinct = 0;
  // Tags 1..600 in a scattered order, each inserted twice: every new one
  // makes one atom, no duplicate makes any, and growth comes several times.
  for (std::uintptr_t Step = 0; Step < 600; ++Step) {
    const void* E = Ptr(1 + (Step * 7919) % 600);
    Ops::Insert(T, E);
    Ops::Insert(T, E);
    Order.push_back(E);
    ++Distinct;
    if (Which & Create) {
      ASSERT_EQ(T.NbCreated, Distinct) << "after inserting " << Value(E);
    }
    ASSERT_TRUE(T.UsesItsArray()) << "after inserting " << Value(E);
  }
  EXPECT_TRUE(IsWholeTable(T, Order.data(), static_cast<int>(Order.size())));
  EXPECT_TRUE(T.StoresOnlyMadeAtoms());
  EXPECT_GT(T.BucketCount(), 31) << "the sequence is meant to grow the table";
  if (Which & Alloc) {
    EXPECT_EQ(T.Requests, DoublingsUpTo(T.BucketCount()))
        << "one array at the first insertion and one per doubling, nothing else";
  }

  // Lookups, removal and reinsertion still go through the overrides.
  for (const void* E : Order)
    ASSERT_EQ(Ops::Lookup(T, E), Ops::Stored(E)) << Value(E);
  const int CreatedBefore = T.NbCreated;
  for (std::size_t I = 0; I < Order.size(); I += 3)
    Ops::Remove(T, Order[I]);
  for (std::size_t I = 0; I < Order.size(); I += 3)
    Ops::Insert(T, Order[I]);
  if (Which & Create) {
    EXPECT_EQ(T.NbCreated, CreatedBefore + static_cast<int>((Order.size() + 2) / 3));
  }
  EXPECT_TRUE(T.UsesItsArray());
  EXPECT_TRUE(T.StoresOnlyMadeAtoms());
  if (Which & Index) {
    EXPECT_GT(T.NbIndexed, 0);
  }
}

TYPED_TEST(OverrideTest, CreateNewAtomAndAllocateGetEveryCall) {
  // With the library's index (inline lookups) and with an overridden one.
  CheckEveryCallArrives<TypeParam, Create>();
  CheckEveryCallArrives<TypeParam, Alloc>();
  CheckEveryCallArrives<TypeParam, Create | Alloc>();
  CheckEveryCallArrives<TypeParam, Create | Index>();
  CheckEveryCallArrives<TypeParam, Alloc | Index>();
  CheckEveryCallArrives<TypeParam, Create | Alloc | Index>();
}

//===-- A table computing the library's index by hand ---------------------===//

// Keys of both kinds: small tags, and addresses spaced like 48-byte heap
// objects (multiples of 64), which crowd into few buckets and make the
// table grow on long chains.
std::vector<const void*> MixedKeys() {
  std::vector<const void*> Keys;
  for (std::uintptr_t I = 0; I < 400; ++I) {
    Keys.push_back(Ptr(1 + (I * 7919) % 400));
    Keys.push_back(Ptr(0x7F0000001000u + 64 * ((I * 104729) % 400)));
  }
  return Keys;
}

TYPED_TEST(OverrideTest, HandComputedIndexMatchesTheLibraryInEveryOperation) {
  using Ops = TypeParam;
  Exposed<typename Ops::Base> Library;
  CountingTable<Ops, Index> ByHand;
  const std::vector<const void*> Keys = MixedKeys();

  // Each step: one operation on both tables, then the same answers.
  auto Same = [&](const void* E, const char* Step) {
    SCOPED_TRACE(testing::Message() << Step << " " << Value(E));
    ASSERT_EQ(ByHand.BucketCount(), Library.BucketCount());
    ASSERT_EQ(ByHand.GetNbElems(), Library.GetNbElems());
    ASSERT_EQ(Ops::Contains(ByHand, E), Ops::Contains(Library, E));
    ASSERT_EQ(Ops::Lookup(ByHand, E), Ops::Lookup(Library, E));
    ASSERT_EQ(ZorTest::PositionOf(ByHand, E), ZorTest::PositionOf(Library, E));
  };
  for (const void* E : Keys) {
    const int Asked = ByHand.NbIndexed;
    Ops::Insert(ByHand, E);
    Ops::Insert(Library, E);
    EXPECT_GT(ByHand.NbIndexed, Asked) << "insertion asks the override";
    Same(E, "insert");
  }
  for (std::size_t I = 0; I < Keys.size(); I += 2) {
    const int Asked = ByHand.NbIndexed;
    Ops::Remove(ByHand, Keys[I]);
    Ops::Remove(Library, Keys[I]);
    EXPECT_GT(ByHand.NbIndexed, Asked) << "removal asks the override";
    Same(Keys[I], "remove");
  }
  for (const void* E : Keys) {
    const int Asked = ByHand.NbIndexed;
    Same(E, "lookup");
    EXPECT_GT(ByHand.NbIndexed, Asked) << "lookups ask the override";
  }
  // Positions of the whole order: both walk the same insertion order.
  for (int Position = 1; Position <= Library.GetNbElems(); ++Position) {
    void* Mine = nullptr;
    void* Theirs = nullptr;
    ByHand.GetElem(Position, Mine);
    Library.GetElem(Position, Theirs);
    ASSERT_EQ(Mine, Theirs) << "position " << Position;
  }
  EXPECT_GT(Library.BucketCount(), 31);
}

//===-- Bucket counts that are not positive -------------------------------===//

// Hands an array for every count, as `new Atom*[Count]()` written plainly
// does: for a count of 0 or one that reads as negative, an empty one.
template <class Base> class AllocatesAnyway : public Base {
protected:
  using typename Base::Atom;
  Atom** Allocate(int Count) const override {
    this->Requests.push_back(Count);
    return new Atom*[static_cast<std::size_t>(std::max(Count, 0))]();
  }
};

// Built with Count buckets, the 32 bits taken unchanged as the constructors
// of the tables that take a count do (the tag tables take none); doubling in
// reach.
template <class Base> class WithCount : public Base {
public:
  explicit WithCount(unsigned int Count) { this->HashTableSize = static_cast<int>(Count); }
  int Double() { return this->Resize(); }
};

template <class Ops, class Table> void CheckBuiltWith(unsigned int Count) {
  const AllocationFailureInjector::Scope Balance;
  {
    WithCount<Table> T(Count);
    std::vector<const void*> Order;
    for (std::uintptr_t E = 1; E <= 100; ++E) {
      Ops::Insert(T, Ptr(E));
      Order.push_back(Ptr(E));
      // Each insertion is followed by the lookups that once divided by zero
      // or read past an empty array.
      ASSERT_EQ(Ops::Contains(T, Ptr(E)), Count == 1 ? 1 : 0) << E;
      ASSERT_EQ(Ops::Contains(T, Ptr(E + 1000)), 0) << E;
    }
    if (Count == 1) {
      EXPECT_TRUE(IsWholeTable(T, Order.data(), static_cast<int>(Order.size())));
      EXPECT_GT(T.BucketCount(), 1);
      for (const void* E : Order)
        ASSERT_EQ(Ops::Lookup(T, E), Ops::Stored(E)) << Value(E);
    } else {
      EXPECT_FALSE(T.HasBuckets());
      EXPECT_EQ(T.BucketCount(), static_cast<int>(Count));
      EXPECT_TRUE(IsWholeTable(T, nullptr, 0));
      EXPECT_EQ(Ops::Lookup(T, Ptr(1)), nullptr);
      EXPECT_EQ(T.Double(), -666) << "a doubling from this count is refused";
      EXPECT_FALSE(T.HasBuckets());
      EXPECT_EQ(T.BucketCount(), static_cast<int>(Count));
      EXPECT_EQ(T.NbIndexed, 0) << "EvalIndex is only called under a positive count";
      if (T.Overrides(Alloc)) {
        EXPECT_FALSE(T.Requests.empty()) << "Allocate is still asked";
      }
    }
    for (const void* E : Order)
      Ops::Remove(T, E);
    EXPECT_TRUE(IsWholeTable(T, nullptr, 0));
    EXPECT_EQ(T.NbIndexed > 0, Count == 1 && T.Overrides(Index));
  }
  // An array the test's Allocate hands is released inside the library, which
  // on Windows the counting operators do not see.
  if (AllocationFailureInjector::ServesTheLibrary) {
    EXPECT_EQ(Balance.Leaked(), 0) << "every array handed for the count is released";
  }
}

TYPED_TEST(OverrideTest, CountThatIsNotPositiveKeepsNoArray) {
  using Ops = TypeParam;
  // The library's own operations (inline paths), an Allocate that hands an
  // array for any count under the library's index and atoms (still inline),
  // and the same with every operation overridden (the general paths).
  using Library = Records<Ops, 0>;
  using Anyway = AllocatesAnyway<Records<Ops, Alloc>>;
  using General = CountingTable<Ops, Create | Index>;
  using GeneralAnyway =
      IndexesByHand<AllocatesAnyway<CountsCreation<Records<Ops, Create | Alloc | Index>>>>;
  for (const unsigned int Count : {0u, 1u, 0x80000000u, UINT_MAX}) {
    SCOPED_TRACE(testing::Message() << "count " << Count);
    CheckBuiltWith<Ops, Library>(Count);
    CheckBuiltWith<Ops, Anyway>(Count);
    CheckBuiltWith<Ops, General>(Count);
    CheckBuiltWith<Ops, GeneralAnyway>(Count);
  }
}

} // namespace
