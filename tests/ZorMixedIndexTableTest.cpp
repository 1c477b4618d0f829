//===- ZorMixedIndexTableTest.cpp - The mixing bucket index ----------------===//
//
// What the heap-key tables add to the typed suites (which run them like every
// other table): the index stays inside the bucket array for every pointer
// value and bucket count, and addresses that share their low bits, which
// crowd the default index, keep at most about one bucket per element.
//
//===----------------------------------------------------------------------===//
#include "ZorTestTables.h"

#include "ZorBucketCount.h"
#include "ZorHashTable.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorMixedIndex.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorTagMap.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using ZorTest::Exposed;
using ZorTest::Ptr;

namespace {

// Reads the index a table gives at its constructed bucket count; the index
// needs no bucket array.
template <class Table> class IndexProbe : public Table {
public:
  using Table::Table;
  int IndexOf(const void* Element) const { return this->EvalIndex(Element); }
};

TEST(ZorMixedIndexTest, IndexStaysInsideTheBucketArrayForEveryValue) {
  const unsigned int Counts[] = {1u, 2u, 31u, 62u, 1000003u, 1u << 30, 0x7FFFFFFFu};
  // 64-bit values, cut to the pointer's width where it is narrower.
  const std::uint64_t Values[] = {
      0, 1, 64, 0xFFFFFFFF, 0x100000000, UINT64_MAX, UINT64_MAX - 63, 0x7FFF12345670};
  for (unsigned int Count : Counts) {
    const IndexProbe<ZorMixedIndexTable> Set(Count);
    const IndexProbe<ZorMixedIndexTableWithAssoc> Assoc(Count);
    for (std::uint64_t Wide : Values) {
      const auto Value = static_cast<std::uintptr_t>(Wide);
      const int Index = Set.IndexOf(Ptr(Value));
      EXPECT_GE(Index, 0) << Count << " " << Value;
      EXPECT_LT(Index, static_cast<int>(Count)) << Count << " " << Value;
      EXPECT_EQ(Assoc.IndexOf(Ptr(Value)), Index) << "one index for both tables";
    }
  }
  const IndexProbe<ZorMixedIndexTable> One(1u);
  for (std::uint64_t Wide : Values)
    EXPECT_EQ(One.IndexOf(Ptr(static_cast<std::uintptr_t>(Wide))), 0);
}

TEST(ZorMixedIndexTest, HeapAddressesKeepUnderOneBucketPerElement) {
  // Real allocations of a 48-byte object, and the same stride by arithmetic:
  // multiples of 64 reach one bucket in 64 of the default index once it has
  // grown to a multiple of 64.
  constexpr int N = 4000;
  std::vector<std::unique_ptr<char[]>> Objects;
  Exposed<ZorMixedIndexTable> Heap;
  Exposed<ZorMixedIndexTableWithAssoc> Strided;
  Exposed<ZorHashTable> Default;
  for (int I = 0; I < N; ++I) {
    Objects.emplace_back(new char[48]);
    Heap.Insert(Objects.back().get());
    Strided.Insert(Ptr(0x10000000 + 64 * static_cast<std::uintptr_t>(I)), nullptr);
    Default.Insert(Ptr(0x10000000 + 64 * static_cast<std::uintptr_t>(I)));
  }
  ASSERT_EQ(Heap.GetNbElems(), N);
  ASSERT_EQ(Strided.GetNbElems(), N);
  // Real addresses vary from run to run: a chance chain of seven may cost
  // one doubling more, still far from the default index's 8 per element.
  EXPECT_LE(Heap.BucketCount(), 2 * N);
  EXPECT_LE(Strided.BucketCount(), N);
  EXPECT_GE(Default.BucketCount(), 8 * N) << "the default index is what the mixed one avoids";
}

TEST(ZorMixedIndexTest, TagsSharingTheirLow16BitsStayCompact) {
  // Every tag Id << 16 that fits 32 bits. The default index reaches one
  // bucket in 2^16 of them once it has grown; a multiplicative mix of the
  // value alone (without folding its high bits down) ends at 31 buckets per
  // tag here.
  Exposed<ZorMixedIndex<ZorVertexTagVertexHashTable>> Tags;
  for (unsigned int Id = 1; Id <= 0xFFFF; ++Id)
    Tags.Insert(Id << 16, nullptr);
  ASSERT_EQ(Tags.GetNbElems(), 0xFFFF);
  EXPECT_LE(Tags.BucketCount(), 0xFFFF) << "at most one bucket per tag";
}

// Built with ForMixedIndex(N), a table filled with N keys in allocation
// order keeps its array: strides of heap chunks, and tags Id << 14 (every
// one of them fits 32 bits) through the typed tag map; real 48-byte objects
// double it at most once.
TEST(ZorMixedIndexTest, TablesBuiltForTheirCountNeverDouble) {
  for (const int N : {1, 6, 7, 100, 5000, 100000}) {
    const auto Count =
        static_cast<int>(ZorBucketCount::ForMixedIndex(static_cast<unsigned int>(N)));
    std::vector<std::unique_ptr<char[]>> Objects;
    Exposed<ZorMixedIndexTable> Heap(ZorBucketCount::ForMixedIndex(static_cast<unsigned int>(N)));
    ZorTagMap<ZorVertex, Exposed<ZorMixedIndex<ZorVertexTagVertexHashTable>>> Tags(
        ZorBucketCount::ForMixedIndex(static_cast<unsigned int>(N)));
    for (int I = 0; I < N; ++I) {
      Objects.emplace_back(new char[48]);
      Heap.Insert(Objects.back().get());
      Tags.Insert(static_cast<unsigned int>(I + 1) << 14, nullptr);
    }
    for (const std::uintptr_t Stride : {16u, 64u, 4096u}) {
      Exposed<ZorMixedIndexTable> Strided(
          ZorBucketCount::ForMixedIndex(static_cast<unsigned int>(N)));
      for (int I = 0; I < N; ++I)
        Strided.Insert(Ptr(0x10000000 + Stride * static_cast<std::uintptr_t>(I)));
      EXPECT_EQ(Strided.BucketCount(), Count) << N << " keys " << Stride << " apart";
    }
    ASSERT_EQ(Heap.GetNbElems(), N);
    ASSERT_EQ(Tags.GetNbElems(), N);
    // Real addresses vary from run to run, and the heap hands back freed
    // chunks between the fresh ones: a chance chain of seven may cost one
    // doubling.
    EXPECT_LE(Heap.BucketCount(), 2 * Count) << N << " heap objects";
    EXPECT_EQ(Tags.Raw().BucketCount(), Count) << N << " tags Id << 14";
  }
}

} // namespace
