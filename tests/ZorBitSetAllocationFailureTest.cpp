//===- ZorBitSetAllocationFailureTest.cpp - Bit set under memory failure ---===//
//
// ZorBitSet when the global allocation functions fail, and the allocations
// it makes when they do not: what each operation
// takes and releases, that nothing leaks, and that a failed growth or
// assignment leaves the set whole. The allocation-failure injector replaces
// operator new for this executable and counts every allocation.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "ZorBitSet.h"
#include "ZorTestBitSet.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

namespace {

namespace Injector = AllocationFailureInjector;

using ZorTest::BitSetProbe;

// What a set looked like: its storage and its bytes.
struct Snapshot {
  explicit Snapshot(const BitSetProbe& Set)
      : Block(Set.GetBytes()), NbBytes(Set.GetNbBytes()), UsesInline(Set.GetUsesInline()),
        Contents(reinterpret_cast<const char*>(Set.GetBytes()),
                 static_cast<std::size_t>(Set.GetNbBytes())) {}

  void ExpectUnchanged(const BitSetProbe& Set) const {
    EXPECT_EQ(Set.GetBytes(), Block);
    EXPECT_EQ(Set.GetNbBytes(), NbBytes);
    EXPECT_EQ(Set.GetUsesInline(), UsesInline);
    ASSERT_EQ(Set.GetNbBytes(), NbBytes);
    EXPECT_EQ(std::memcmp(Set.GetBytes(), Contents.data(), Contents.size()), 0);
  }

  const unsigned char* Block;
  int NbBytes;
  unsigned char UsesInline;
  std::string Contents;
};

// A set with every third of bits 0..63 set, grown to 16 bytes unless Inline.
BitSetProbe MakeSet(bool Inline) {
  BitSetProbe Set;
  for (unsigned int Bit = 0; Bit < 64; Bit += 3)
    Set.Set(Bit, 1);
  if (!Inline)
    Set.Set(100, 1);
  return Set;
}

TEST(ZorBitSetAllocation, SmallSetsNeverTouchTheHeap) {
  const Injector::Scope Counting;
  {
    BitSetProbe Default;
    BitSetProbe Sized(31);
    for (unsigned int Bit = 0; Bit < 64; ++Bit) {
      Default.Set(Bit, 1);
      Sized.Set(Bit, 0);
    }
    Default.SetAllBits(0);
    EXPECT_EQ(Default.Test(100000), 0);
    EXPECT_EQ(Sized.Test(64), 0);
  }
  EXPECT_EQ(Counting.AllocationsSince(), 0u);
}

TEST(ZorBitSetAllocation, EachGrowthTakesOneBlockAndReleasesTheOld) {
  const Injector::Scope Counting;
  {
    BitSetProbe Set;
    Set.Set(64, 1); // inline to 16 bytes: nothing to release
    EXPECT_EQ(Counting.AllocationsSince(), 1u);
    EXPECT_EQ(Counting.Leaked(), 1);
    Set.Set(100, 1); // within the block
    EXPECT_EQ(Counting.AllocationsSince(), 1u);
    Set.Set(1u << 20, 1); // from 16 bytes straight to 2^18: one block
    EXPECT_EQ(Counting.AllocationsSince(), 2u);
    EXPECT_EQ(Counting.Leaked(), 1);
    EXPECT_EQ(Set.GetNbBytes(), 1 << 18);
  }
  EXPECT_EQ(Counting.Leaked(), 0);
}

TEST(ZorBitSetAllocation, SizedConstructorFailureLeavesNothing) {
  const Injector::Scope Counting;
  Injector::FailAt(1);
  EXPECT_THROW(BitSetProbe Set(64), std::bad_alloc);
  EXPECT_TRUE(Injector::Fired());
  Injector::FailAt(0);
  EXPECT_EQ(Counting.Leaked(), 0);
}

class ZorBitSetGrowthFailureTest : public testing::TestWithParam<bool> {};

TEST_P(ZorBitSetGrowthFailureTest, FailedSetKeepsStorageAndBits) {
  const Injector::Scope Counting;
  {
    BitSetProbe Set = MakeSet(GetParam());
    const Snapshot Before(Set);
    Injector::FailAt(1);
    EXPECT_THROW(Set.Set(1000, 1), std::bad_alloc);
    EXPECT_TRUE(Injector::Fired());
    Injector::FailAt(0);
    Before.ExpectUnchanged(Set);
    EXPECT_EQ(Set.Test(1000), 0);

    // The set is still usable, and the retried growth keeps the bits.
    Set.Set(1000, 1);
    EXPECT_EQ(Set.Test(1000), 1);
    EXPECT_EQ(std::memcmp(Set.GetBytes(), Before.Contents.data(), Before.Contents.size()), 0);
  }
  EXPECT_EQ(Counting.Leaked(), 0);
}

TEST_P(ZorBitSetGrowthFailureTest, FailedResizeKeepsStorageAndBits) {
  const Injector::Scope Counting;
  {
    BitSetProbe Set = MakeSet(GetParam());
    const Snapshot Before(Set);
    // 2^30 bytes is the largest request Resize accepts; the injector fails it
    // before any memory is taken.
    for (const unsigned int Wanted : {GetParam() ? 8u : 16u, 64u, 1u << 30}) {
      for (const unsigned char Keep : {0, 1}) {
        Injector::FailAt(1);
        EXPECT_THROW(Set.CallResize(Wanted, Keep), std::bad_alloc) << Wanted;
        EXPECT_TRUE(Injector::Fired()) << Wanted;
        Injector::FailAt(0);
        Before.ExpectUnchanged(Set);
      }
    }
  }
  EXPECT_EQ(Counting.Leaked(), 0);
}

TEST_P(ZorBitSetGrowthFailureTest, RefusedResizeTakesNoMemory) {
  BitSetProbe Set = MakeSet(GetParam());
  const Snapshot Before(Set);
  const Injector::Scope Counting;
  EXPECT_EQ(Set.CallResize((1u << 30) + 1, 1), 0);
  EXPECT_EQ(Set.CallResize(0xFFFFFFFFu, 1), 0);
  EXPECT_EQ(Counting.AllocationsSince(), 0u);
  Before.ExpectUnchanged(Set);
}

INSTANTIATE_TEST_SUITE_P(Storage, ZorBitSetGrowthFailureTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& Info) {
                           return std::string(Info.param ? "Inline" : "Heap16");
                         });

TEST(ZorBitSetAllocation, CopyConstructorFailureLeavesSourceAndNoLeak) {
  const Injector::Scope Counting;
  {
    const BitSetProbe Source = MakeSet(false);
    const Snapshot Before(Source);
    Injector::FailAt(1);
    EXPECT_THROW(static_cast<void>(BitSetProbe(Source)), std::bad_alloc);
    EXPECT_TRUE(Injector::Fired());
    Injector::FailAt(0);
    Before.ExpectUnchanged(Source);
  }
  EXPECT_EQ(Counting.Leaked(), 0);
}

// Assignment between sets of each size: storage of the source's size is
// reused and needs no allocation; otherwise one new block, and the target's
// old heap block, if any, goes back.
struct AssignCase {
  const char* Name;
  unsigned int TargetBit; // highest bit set in the target (sizes it)
  unsigned int SourceBit;
  std::size_t Allocations; // during the assignment
  std::size_t Releases;
};

void PrintTo(const AssignCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ZorBitSetAssignAllocationTest : public testing::TestWithParam<AssignCase> {};

TEST_P(ZorBitSetAssignAllocationTest, ReleasesTheBlockItNoLongerUses) {
  const AssignCase& Case = GetParam();
  const Injector::Scope Counting;
  {
    BitSetProbe Target;
    Target.Set(Case.TargetBit, 1);
    BitSetProbe Source;
    Source.Set(Case.SourceBit, 1);
    const Injector::Scope Assigning;
    Target = Source;
    EXPECT_EQ(Assigning.AllocationsSince(), Case.Allocations);
    // Releases are the allocations less what is still held.
    EXPECT_EQ(static_cast<long long>(Case.Allocations) - Assigning.Leaked(),
              static_cast<long long>(Case.Releases));
    EXPECT_EQ(Target.Test(Case.SourceBit), 1);
  }
  EXPECT_EQ(Counting.Leaked(), 0);
}

const AssignCase AssignCases[] = {
    {"InlineFromInline", 1, 2, 0, 0},     {"InlineFromHeap16", 1, 100, 1, 0},
    {"Heap16FromInline", 100, 1, 1, 1},   {"Heap16FromHeap16", 100, 90, 0, 0},
    {"Heap16FromHeap64", 100, 400, 1, 1}, {"Heap64FromHeap16", 400, 100, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ZorBitSetAssignAllocationTest, testing::ValuesIn(AssignCases),
                         [](const testing::TestParamInfo<AssignCase>& Info) {
                           return std::string(Info.param.Name);
                         });

TEST(ZorBitSetAllocation, FailedAssignmentLeavesTargetUnchanged) {
  const Injector::Scope Counting;
  for (const bool InlineTarget : {true, false}) {
    BitSetProbe Target = MakeSet(InlineTarget);
    BitSetProbe Source;
    Source.Set(400, 1);
    const Snapshot TargetBefore(Target);
    const Snapshot SourceBefore(Source);
    Injector::FailAt(1);
    EXPECT_THROW(Target = Source, std::bad_alloc);
    EXPECT_TRUE(Injector::Fired());
    Injector::FailAt(0);
    TargetBefore.ExpectUnchanged(Target);
    SourceBefore.ExpectUnchanged(Source);
  }
  EXPECT_EQ(Counting.Leaked(), 0);
}

TEST(ZorBitSetAllocation, SelfAssignmentAllocatesNothing) {
  for (const bool Inline : {true, false}) {
    BitSetProbe Set = MakeSet(Inline);
    const Snapshot Before(Set);
    ZorBitSet& Base = Set;
    const ZorBitSet& Alias = Set;
    const Injector::Scope Counting;
    Base = Alias;
    EXPECT_EQ(Counting.AllocationsSince(), 0u);
    EXPECT_EQ(Counting.Leaked(), 0);
    Before.ExpectUnchanged(Set);
  }
}

// A realistic life of two sets, failed at each of its allocations in turn:
// the step whose allocation fails throws to the caller and leaves its set
// exactly as it was; every set stays usable and nothing leaks.
TEST(ZorBitSetAllocation, EveryAllocationPointOfASequence) {
  const Injector::Scope Counting;
  const std::size_t Points = Injector::ForEachAllocationFailure([](std::size_t N) {
    BitSetProbe A;
    BitSetProbe B;
    int Failures = 0;
    // Runs one step on Target; on failure the target must be unchanged. The
    // copy of the bytes lives on the stack, so the check allocates nothing.
    auto Step = [&](BitSetProbe& Target, auto&& Operation) {
      unsigned char Saved[2048];
      const unsigned char* Block = Target.GetBytes();
      const int NbBytes = Target.GetNbBytes();
      const unsigned char UsesInline = Target.GetUsesInline();
      ASSERT_LE(NbBytes, static_cast<int>(sizeof Saved));
      std::memcpy(Saved, Block, static_cast<std::size_t>(NbBytes));
      try {
        Operation();
      } catch (const std::bad_alloc&) {
        ++Failures;
        EXPECT_EQ(Target.GetBytes(), Block);
        EXPECT_EQ(Target.GetNbBytes(), NbBytes);
        EXPECT_EQ(Target.GetUsesInline(), UsesInline);
        EXPECT_EQ(std::memcmp(Target.GetBytes(), Saved, static_cast<std::size_t>(NbBytes)), 0);
      }
    };
    Step(B, [&] { B = BitSetProbe(500); }); // a 64-byte temporary, then B's own block
    Step(A, [&] { A.Set(3, 1); });
    Step(A, [&] { A.Set(100, 1); });  // inline -> 16 bytes
    Step(A, [&] { A.Set(1000, 0); }); // 16 -> 128 bytes, clearing
    Step(B, [&] { B.Set(7, 1); });
    Step(B, [&] { B = A; }); // 64 -> 128 bytes
    Step(A, [&] { A.CallResize(300, 1); });
    Step(B, [&] { B.Set(5000, 1); }); // 128 -> 1024 bytes
    Step(B, [&] {
      const BitSetProbe Copy(B);
      EXPECT_EQ(
          std::memcmp(Copy.GetBytes(), B.GetBytes(), static_cast<std::size_t>(B.GetNbBytes())), 0);
    });
    // Checked last: a failing expectation allocates its message.
    EXPECT_EQ(Failures, N == 0 ? 0 : 1) << "allocation " << N;
    EXPECT_EQ(A.Test(3), 1);
    EXPECT_EQ(A.Test(4), 0);
  });
  EXPECT_EQ(Counting.Leaked(), 0);
  EXPECT_GE(Points, 6u);
  RecordProperty("AllocationPoints", static_cast<int>(Points));
  std::printf("ZorBitSet: %zu allocation points exercised\n", Points);
}

} // namespace
