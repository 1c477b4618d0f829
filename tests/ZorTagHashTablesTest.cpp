//===- ZorTagHashTablesTest.cpp - Vertices and faces by 32-bit tag ---------===//
//
// The tag forms of ZorVertexTagVertexHashTable and ZorFaceTagFaceHashTable,
// run as one typed suite over both: the widening of a tag to its element
// (tag 0 is the null element, 2^32 - 1 is not sign-extended), the first
// pointer kept on a repeated Insert, and the inherited interface seen through
// tags. The core behaviour shared with every table is in
// ZorHashTableCoreTest.cpp.
//
//===----------------------------------------------------------------------===//
#include "ZorTestAssertions.h"
#include "ZorTestTables.h"

#include "ZorBucketCount.h"
#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTableUtilities.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

using ZorTest::Exposed;
using ZorTest::Ptr;

namespace {

template <class Adapter> class TagTableTest : public ::testing::Test {
protected:
  using Pointee = typename Adapter::Pointee;
  // Vertices and faces are never dereferenced: any pointer value serves.
  static Pointee* Object(std::uintptr_t Value) { return reinterpret_cast<Pointee*>(Value); }
  Pointee* Lookup(unsigned int Tag) const { return Adapter::Lookup(T, Tag); }

  typename Adapter::Table T;
};

using TagTables = ::testing::Types<ZorTest::VertexTagTable, ZorTest::FaceTagTable>;
TYPED_TEST_SUITE(TagTableTest, TagTables, ZorTest::AdapterNames);

TYPED_TEST(TagTableTest, RepeatedInsertKeepsTheFirstPointerAndRemoveIsFinal) {
  EXPECT_FALSE(this->T.Contains(5));
  EXPECT_EQ(this->Lookup(5), nullptr);

  this->T.Insert(7, this->Object(0x70));
  this->T.Insert(7, this->Object(0x71));
  EXPECT_EQ(this->Lookup(7), this->Object(0x70));
  EXPECT_EQ(this->T.GetNbElems(), 1);

  this->T.Insert(9, nullptr);
  EXPECT_TRUE(this->T.Contains(9)) << "Contains tells a null pointer from an absent tag";
  EXPECT_EQ(this->Lookup(9), nullptr);

  this->T.Remove(7);
  EXPECT_FALSE(this->T.Contains(7));
  EXPECT_EQ(this->Lookup(7), nullptr);
  this->T.Remove(7);
  this->T.Remove(8);
  EXPECT_EQ(this->T.GetNbElems(), 1);
  EXPECT_TRUE(this->T.Contains(9));
}

TYPED_TEST(TagTableTest, ExtremeTagsAreDistinctKeysWidenedWithZeros) {
  const unsigned int Tags[] = {0u,          1u,          30u,         31u,         62u,
                               0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  const int NbTags = static_cast<int>(sizeof(Tags) / sizeof(Tags[0]));
  for (unsigned int Tag : Tags)
    this->T.Insert(Tag, this->Object(std::uintptr_t{0x1000} + Tag));
  ASSERT_EQ(this->T.GetNbElems(), NbTags);
  for (int Position = 1; Position <= NbTags; ++Position) {
    const unsigned int Tag = Tags[Position - 1];
    EXPECT_EQ(this->Lookup(Tag), this->Object(std::uintptr_t{0x1000} + Tag)) << Tag;
    void* Element = nullptr;
    ASSERT_TRUE(this->T.GetElem(Position, Element));
    EXPECT_EQ(ZorTest::Value(Element), std::uintptr_t{Tag}) << "zero-extended";
    EXPECT_EQ(ZorHashTableUtilities::CastPointerToKivULONG32(Element), Tag);
  }

  this->T.Remove(0xFFFFFFFFu);
  EXPECT_FALSE(this->T.Contains(0xFFFFFFFFu));
  EXPECT_EQ(this->Lookup(0xFFFFFFFFu), nullptr);
  for (int Index = 0; Index + 1 < NbTags; ++Index) {
    const unsigned int Tag = Tags[Index];
    EXPECT_EQ(this->Lookup(Tag), this->Object(std::uintptr_t{0x1000} + Tag)) << Tag;
  }
  EXPECT_EQ(this->T.GetNbElems(), NbTags - 1);
}

TYPED_TEST(TagTableTest, InheritedInterfaceSeesTagsInInsertionOrder) {
  this->T.Insert(5, this->Object(0xA));
  this->T.Insert(3, this->Object(0xB));
  this->T.Insert(9, this->Object(0xC));
  void* Element = nullptr;
  ASSERT_TRUE(this->T.GetElem(1, Element));
  EXPECT_EQ(Element, Ptr(5));
  void* Assoc = nullptr;
  ASSERT_TRUE(this->T.GetAssoc(2, Assoc));
  EXPECT_EQ(Assoc, this->Object(0xB));
  EXPECT_EQ(this->T.GetIndex(Ptr(9), nullptr), 3);

  ZorHashTableWithAssocIterator* It = this->T.GetIterator();
  std::vector<std::uintptr_t> Walk;
  for (; !It->End(); ++*It) {
    Walk.push_back(ZorTest::Value(It->GetElem()));
    EXPECT_EQ(It->GetAssoc(), this->Lookup(static_cast<unsigned int>(Walk.back())));
  }
  It->Release();
  EXPECT_EQ(Walk, (std::vector<std::uintptr_t>{5, 3, 9}));

  EXPECT_TRUE(this->T.ModifyAssoc(Ptr(3), this->Object(0xD)));
  EXPECT_EQ(this->Lookup(3), this->Object(0xD));
}

TEST(TagTablesTest, VertexAndFaceTablesAreSeparate) {
  ZorVertexTagVertexHashTable Vertices;
  ZorFaceTagFaceHashTable Faces;
  auto* V = reinterpret_cast<const ZorVertex*>(std::uintptr_t{0x100});
  auto* F = reinterpret_cast<const ZorFace*>(std::uintptr_t{0x200});
  Vertices.Insert(4, V);
  Faces.Insert(4, F);
  Faces.Insert(6, F);
  EXPECT_EQ(Vertices.GetVertexFromTag(4), V);
  EXPECT_EQ(Faces.GetFaceFromTag(4), F);
  EXPECT_FALSE(Vertices.Contains(6));
  Vertices.Remove(4);
  EXPECT_TRUE(Faces.Contains(4));
  EXPECT_EQ(Vertices.GetNbElems(), 0);
  EXPECT_EQ(Faces.GetNbElems(), 2);
}

//===-- Presized tables --------------------------------------------------===//

// Everything a client can observe of a tag table: each tag's pointer (or
// absence), its position, and the walk in insertion order.
struct Observed {
  std::vector<std::pair<std::uintptr_t, void*>> Walk;
  std::vector<std::pair<int, const void*>> ByTag; // position, pointer; 0 when absent
  bool operator==(const Observed& O) const { return Walk == O.Walk && ByTag == O.ByTag; }
};

template <class Adapter, class Table> Observed Observe(const Table& T, unsigned int LastTag) {
  Observed O;
  ZorHashTableWithAssocIterator* It = T.GetIterator();
  for (; !It->End(); ++*It)
    O.Walk.emplace_back(ZorTest::Value(It->GetElem()), It->GetAssoc());
  It->Release();
  for (unsigned int Tag = 0; Tag <= LastTag; ++Tag)
    O.ByTag.emplace_back(T.GetIndex(Ptr(Tag), nullptr),
                         T.Contains(Tag) ? Adapter::Lookup(T, Tag) : Ptr(0xDEAD));
  return O;
}

// One script of insertions, repeats and removals (tag 0 among them) played
// on an unsized table and on tables built with several bucket counts, some
// too small, so that they grow at other moments: the same results.
TYPED_TEST(TagTableTest, PresizedTablesBehaveAsUnsizedOnes) {
  using Table = typename TypeParam::Table;
  constexpr unsigned int LastTag = 700;
  auto Play = [this](Table& T) {
    for (unsigned int Tag = LastTag; Tag >= 3; Tag -= 3)
      T.Insert(Tag, this->Object(Tag * 16));
    T.Insert(0, this->Object(0x8));
    for (unsigned int Tag = 1; Tag <= LastTag; Tag += 2)
      T.Insert(Tag, this->Object(Tag * 16 + 1)); // repeats keep their first pointer
    for (unsigned int Tag = 0; Tag <= LastTag; Tag += 5)
      T.Remove(Tag);
    for (unsigned int Tag = 10; Tag <= LastTag; Tag += 10)
      T.Insert(Tag, this->Object(Tag * 16 + 2)); // back, at the end of the order
  };
  Table Unsized;
  Play(Unsized);
  const auto Expected = Observe<TypeParam>(Unsized, LastTag);
  ASSERT_GT(Expected.Walk.size(), 400u);
  for (const unsigned int Count : {1u, 7u, 31u, ZorBucketCount::ForTags(LastTag), 4096u}) {
    Table Presized(Count);
    Play(Presized);
    EXPECT_TRUE(Observe<TypeParam>(Presized, LastTag) == Expected) << Count << " buckets";
  }
}

// Filled to its expected count, a table built with ForTags(N) keeps its
// array; the same tags double an unsized table's from N = 187 on.
TYPED_TEST(TagTableTest, TablesBuiltForTheirCountNeverDouble) {
  using Table = Exposed<typename TypeParam::Table>;
  const std::pair<unsigned int, unsigned int> Runs[] = {
      // first tag, count
      {1, 1},    {1, 6},       {1, 31},
      {1, 187},  {1, 1000},    {1, 100000},
      {0, 4097}, {5000, 3000}, {UINT_MAX - 999, 1000}};
  for (const auto& [First, N] : Runs) {
    Table Presized(ZorBucketCount::ForTags(N));
    Table Unsized;
    for (unsigned int I = 0; I < N; ++I) {
      Presized.Insert(First + I, nullptr);
      Unsized.Insert(First + I, nullptr);
    }
    ASSERT_EQ(Presized.GetNbElems(), static_cast<int>(N));
    EXPECT_EQ(Presized.BucketCount(), static_cast<int>(ZorBucketCount::ForTags(N)))
        << N << " tags from " << First;
    if (N >= 187) {
      EXPECT_GT(Unsized.BucketCount(), 31) << "the unsized table grows: the case is not vacuous";
    }
  }
}

// A presizing count of any integer type is kept within [1, MaxCount]: never
// converted to unsigned int, which would make 2^32 and -1 tables without
// buckets, keep 5 of 2^32 + 5, or ask for 8 GiB of array with 2^30 + 1.
// Nothing is inserted into the largest tables: their array is allocated then.
TYPED_TEST(TagTableTest, PresizingCountsOfAnyTypeAreClamped) {
  using Table = Exposed<typename TypeParam::Table>;
  struct Case {
    const char* Given;
    Table* (*Make)();
    int Buckets;
  };
  constexpr int Max = 1 << 30;
  const Case Cases[] = {
      {"1ull << 32", [] { return new Table(1ull << 32); }, Max},
      {"(1ull << 32) + 5", [] { return new Table((1ull << 32) + 5); }, Max},
      {"2^30 + 1", [] { return new Table((1u << 30) + 1); }, Max},
      {"2^31 as unsigned", [] { return new Table(0x80000000u); }, Max},
      {"SIZE_MAX", [] { return new Table(SIZE_MAX); }, Max},
      {"2^30", [] { return new Table(std::int64_t{1} << 30); }, Max},
      {"-1", [] { return new Table(-1); }, 1},
      {"LLONG_MIN", [] { return new Table(LLONG_MIN); }, 1},
      {"0", [] { return new Table(0); }, 1},
      {"short 7", [] { return new Table(short{7}); }, 7},
  };
  for (const Case& C : Cases) {
    const std::unique_ptr<Table> T(C.Make());
    EXPECT_EQ(T->BucketCount(), C.Buckets) << C.Given;
    if (C.Buckets == 1) {
      T->Insert(3u, nullptr);
      T->Insert(4u, nullptr);
      EXPECT_EQ(T->GetNbElems(), 2) << C.Given << ": a table that stores";
    }
  }
}

TEST(ZorBucketCountTest, CountsForKnownSizes) {
  struct Case {
    unsigned int N, Tags, Mixed;
  };
  const Case Cases[] = {
      {0, 1, 1},
      {1, 1, 2},
      {2, 2, 3},
      {6, 6, 9},
      {31, 31, 47},
      {1u << 24, 1u << 24, 3u << 23},
      {ZorBucketCount::MaxCount, ZorBucketCount::MaxCount, ZorBucketCount::MaxCount},
      {1u << 30, 1u << 30, 1u << 30},
      // Between 2/3 of 2^32 and UINT_MAX, N + N / 2 needs more than 32 bits.
      {3000000000u, 1u << 30, 1u << 30},
      {UINT_MAX, ZorBucketCount::MaxCount, ZorBucketCount::MaxCount},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(ZorBucketCount::ForTags(C.N), C.Tags) << C.N;
    EXPECT_EQ(ZorBucketCount::ForMixedIndex(C.N), C.Mixed) << C.N;
  }
  static_assert(ZorBucketCount::ForTags(100) == 100, "usable in constant expressions");
  static_assert(ZorBucketCount::MaxCount <= INT_MAX, "a count of 2^31 reads as negative");
  static_assert(ZorBucketCount::ArrayBytes(100) == 100 * sizeof(void*), "one head a bucket");
  // 4 GiB on a 32-bit target, 8 GiB on a 64-bit one: never wrapped to 0.
  static_assert(ZorBucketCount::ArrayBytes(ZorBucketCount::MaxCount) ==
                    (std::uint64_t{1} << 30) * sizeof(void*),
                "the largest array's size is held");
  EXPECT_EQ(ZorBucketCount::ArrayBytes(ZorBucketCount::MaxCount) >> 30, sizeof(void*));
}

// For every N up to 2^24: a run of N tags under ForTags(N) buckets puts at
// most one tag in a chain, and ForMixedIndex(N) leaves half a bucket spare
// an element; both grow with N and stay positive as an int, doubled too.
TEST(ZorBucketCountTest, EveryCountUpTo2To24KeepsChainsShort) {
  unsigned int PreviousTags = 0;
  unsigned int PreviousMixed = 0;
  for (unsigned int N = 1; N <= (1u << 24); ++N) {
    const unsigned int Tags = ZorBucketCount::ForTags(N);
    const unsigned int Mixed = ZorBucketCount::ForMixedIndex(N);
    const bool Holds = Tags >= N && 2ull * Mixed >= 3ull * N && Mixed <= N + N / 2 + 1 &&
                       Tags >= PreviousTags && Mixed >= PreviousMixed && 2ull * Mixed <= INT_MAX;
    if (!Holds) {
      ADD_FAILURE() << "N = " << N << ": " << Tags << " and " << Mixed << " buckets";
      return;
    }
    PreviousTags = Tags;
    PreviousMixed = Mixed;
  }
}

// The tag forms call the table with associated values directly: an override
// of the element forms in a derived class leaves them alone.
class OverridingVertexTable : public ZorVertexTagVertexHashTable {
public:
  unsigned char Contains(const void*) const override { return 0; }
  void Remove(const void*) override {}
};

TEST(TagTablesTest, TagFormsBypassOverridesOfTheElementForms) {
  OverridingVertexTable Derived;
  ZorVertexTagVertexHashTable& T = Derived;
  const ZorHashTableBase& Base = Derived;
  T.Insert(7, nullptr);
  EXPECT_FALSE(Base.Contains(Ptr(7))) << "the override is in effect";
  EXPECT_TRUE(T.Contains(7));
  T.Remove(7);
  EXPECT_FALSE(T.Contains(7));
}

} // namespace
