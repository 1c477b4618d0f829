//===- ZorHostileClientTest.cpp - The library against a hostile client ------===//
//
// What a client can do to the library without a crash or a runaway: keys
// built to defeat the default index, derived tables whose overrides break
// their contract, iterators pushed past the range of their counters, and a
// wall clock beyond what the time stamp can hold. CI runs this program under
// AddressSanitizer and UndefinedBehaviorSanitizer, where a regression shows
// as a report, not a silent corruption. Breaches the library reports end the
// process through SYSKERN's KivFatalError (death tests here);
// ZorHashTableFatalErrorReturnsTest.cpp shows the table whole when the
// reporter returns.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "HostileTables.h"
#include "ZorTestAssertions.h"

#include "ZorDebugUtilities.h"
#include "ZorHashTable.h"
#include "ZorHashTableGrowth.h"
#include "ZorHashTableIterator.h"

#include <gtest/gtest.h>

#if defined(__unix__)
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using ZorTest::Exposed;
using ZorTest::IsWholeTable;
using ZorTest::Ptr;

// Under an emulator a threadsafe death test re-executes the test binary
// natively, which fails; the build then asks for the fast style.
#ifndef ZOR_DEATH_TEST_STYLE
#define ZOR_DEATH_TEST_STYLE "threadsafe"
#endif

namespace {

//===-- Keys that defeat the default index --------------------------------===//

using Growth = ZorHashTableGrowth;
constexpr int Floor = static_cast<int>(Growth::GrowthFloor);
constexpr int PerElem = static_cast<int>(Growth::MaxBucketsPerElem);

// The growth bound, for a table built with at most GrowthFloor buckets whose
// largest count was NbElems.
long long BucketBound(int NbElems) {
  return std::max(Growth::GrowthFloor, Growth::MaxBucketsPerElem * NbElems);
}

// Puts every element in bucket 0, whatever the bucket count.
class OneChainTable : public Exposed<ZorHashTable> {
public:
  using Exposed<ZorHashTable>::Exposed;

protected:
  int EvalIndex(const void*) const override { return 0; }
};

struct HostileKeys {
  const char* Name;
  std::uintptr_t Stride; // element i is i * Stride
  unsigned int Count;    // buckets at construction
  bool OneChain;         // EvalIndex puts everything in bucket 0
};

class HostileKeysTest : public ::testing::TestWithParam<HostileKeys> {};

// Without the bound the first set reaches 16,252,928 buckets, the second
// asks for 496 MiB at its 27th key, the third doubles on every insertion.
TEST_P(HostileKeysTest, BucketArrayStaysWithinTheBoundAndEveryElementIsReachable) {
  const HostileKeys& Keys = GetParam();
  constexpr int N = 1000;
  std::unique_ptr<Exposed<ZorHashTable>> T(Keys.OneChain ? new OneChainTable(Keys.Count)
                                                         : new Exposed<ZorHashTable>(Keys.Count));
  std::vector<const void*> Order;
  for (std::uintptr_t I = 1; I <= N; ++I) {
    T->Insert(Ptr(I * Keys.Stride));
    Order.push_back(Ptr(I * Keys.Stride));
    ASSERT_LE(T->BucketCount(), BucketBound(T->GetNbElems())) << "after " << I << " insertions";
  }
  EXPECT_LE(T->BucketCount(), PerElem * N) << "buckets per element";
  EXPECT_TRUE(ZorTest::IsDoublingOf(T->BucketCount(), static_cast<int>(Keys.Count)));
  EXPECT_TRUE(IsWholeTable(*T, Order.data(), N));

  ZorHashTableIterator* It = T->GetIterator();
  int Walked = 0;
  for (; !It->End(); ++*It, ++Walked)
    ASSERT_EQ(It->GetElem(), Order[static_cast<std::size_t>(Walked)]);
  It->Release();
  EXPECT_EQ(Walked, N);

  for (int Removed = 0; Removed < N; Removed += 2)
    T->Remove(Order[static_cast<std::size_t>(Removed)]);
  std::vector<const void*> Left;
  for (int Kept = 1; Kept < N; Kept += 2)
    Left.push_back(Order[static_cast<std::size_t>(Kept)]);
  EXPECT_TRUE(IsWholeTable(*T, Left.data(), static_cast<int>(Left.size())));
}

const HostileKeys HostileKeySets[] = {
    {"Stride2To16", std::uintptr_t{1} << 16, 31u, false},
    {"Multiples31Times2To20", std::uintptr_t{31} << 20, 31u, false},
    {"OneChainFromOneBucket", 1, 1u, true},
};
INSTANTIATE_TEST_SUITE_P(KeySets, HostileKeysTest, ::testing::ValuesIn(HostileKeySets),
                         [](const ::testing::TestParamInfo<HostileKeys>& Info) {
                           return std::string(Info.param.Name);
                         });

// Ordinary keys never meet the bound: their bucket counts are those of plain
// doubling (figures from bench/GrowthFigures.cpp before the bound existed).
TEST(GrowthBoundTest, OrdinaryTagsGrowAsWithoutTheBound) {
  struct Case {
    unsigned int Count;
    int N;
    int Buckets;
  };
  const Case Cases[] = {
      {31u, 1000, 248}, {31u, 10000, 1984}, {31u, 100000, 31744},
      {1u, 1000, 256},  {1u, 10000, 2048},  {1u, 100000, 32768},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "count " << C.Count << ", N " << C.N);
    Exposed<ZorHashTable> T(C.Count);
    for (std::uintptr_t Tag = 1; Tag <= static_cast<std::uintptr_t>(C.N); ++Tag)
      T.Insert(Ptr(Tag));
    EXPECT_EQ(T.BucketCount(), C.Buckets);
  }
}

// Past the floor a doubling waits until the table holds one element for
// every MaxBucketsPerElem buckets it would have (with the constants of the
// day: 8192 buckets at the 128th element, 16384 at the 256th), not one
// element sooner or later.
TEST(GrowthBoundTest, CrowdedTableDoublesAtExactlyTheBucketsPerElemBound) {
  OneChainTable T(1u);
  std::uintptr_t E = 0;
  for (const int Buckets : {Floor, Growth::NextSize(Floor)}) {
    while (T.GetNbElems() < Growth::NextSize(Buckets) / PerElem - 1)
      T.Insert(Ptr(++E));
    EXPECT_EQ(T.BucketCount(), Buckets) << "at " << T.GetNbElems() << " elements";
    T.Insert(Ptr(++E));
    EXPECT_EQ(T.BucketCount(), Growth::NextSize(Buckets)) << "at " << T.GetNbElems() << " elements";
  }
}

TEST(GrowthBoundTest, CrowdedSmallTableStillDoublesOnEveryInsertion) {
  // One chain from one bucket: 2 buckets at the first insertion into a full
  // chain, then twice as many at each insertion up to the floor.
  OneChainTable T(1u);
  const auto Full = static_cast<std::uintptr_t>(Growth::GrowthChainLength + 1);
  for (std::uintptr_t E = 1; E <= Full; ++E)
    T.Insert(Ptr(E));
  EXPECT_EQ(T.BucketCount(), 1);
  std::uintptr_t E = Full;
  for (int Buckets = 2; Buckets <= Floor; Buckets = Growth::NextSize(Buckets)) {
    T.Insert(Ptr(++E));
    EXPECT_EQ(T.BucketCount(), Buckets);
  }
  T.Insert(Ptr(++E));
  EXPECT_EQ(T.BucketCount(), Floor) << "the next doubling waits for more elements";
}

// The array never shrinks: what holds after removals is the bound of the
// largest count the table has had, not of the count it holds.
TEST(GrowthBoundTest, BoundIsOfTheLargestCountAfterRemovalsAndRemoveAll) {
  const std::uintptr_t Stride = std::uintptr_t{1} << 16;
  Exposed<ZorHashTable> T;
  int Largest = 0;
  std::uintptr_t Next = 1;
  std::vector<const void*> Live;
  auto Add = [&](int Count) {
    for (int I = 0; I < Count; ++I, ++Next) {
      T.Insert(Ptr(Next * Stride));
      Live.push_back(Ptr(Next * Stride));
      Largest = std::max(Largest, T.GetNbElems());
      ASSERT_LE(T.BucketCount(), BucketBound(Largest)) << "key " << Next;
    }
  };
  auto Drop = [&](std::size_t Keep) {
    while (Live.size() > Keep) {
      T.Remove(Live.front());
      Live.erase(Live.begin());
    }
  };

  // Churn with at most 40 live keys: however many go through, the array
  // stays within the floor.
  for (int Round = 0; Round < 100; ++Round) {
    Add(30);
    Drop(10);
  }
  EXPECT_EQ(Largest, 40);
  EXPECT_LE(T.BucketCount(), Floor);

  // 2,000 live keys, then cut down to 10: the array keeps its size, far
  // above the bound per element held, within it per element at the peak.
  Add(1990);
  const int AtPeak = T.BucketCount();
  EXPECT_GT(AtPeak, Floor) << "the keys are meant to grow the array past the floor";
  Drop(10);
  EXPECT_EQ(T.BucketCount(), AtPeak);
  EXPECT_GT(T.BucketCount(), PerElem * T.GetNbElems());
  EXPECT_TRUE(IsWholeTable(T, Live.data(), static_cast<int>(Live.size())));

  // RemoveAll keeps the array too; refilling up to the old peak does not
  // double it past the bound of that peak.
  T.RemoveAll();
  Live.clear();
  EXPECT_EQ(T.BucketCount(), AtPeak);
  Add(Largest);
  EXPECT_LE(T.BucketCount(), BucketBound(Largest));
  EXPECT_TRUE(IsWholeTable(T, Live.data(), static_cast<int>(Live.size())));
}

//===-- Overrides that break their contract -------------------------------===//

// Without its check, a breach may loop for ever (an atom linked twice makes
// a cycle): the child of a death test then ends by SIGALRM, which fails the
// test instead of hanging it.
void EndIfHung() {
#if defined(__unix__)
  alarm(30);
#endif
}

const char* const FatalAt = " ZorUtilities\\.m/src/ZorHashTableBase\\.cpp [1-9][0-9]*";

using namespace HostileTables;

TEST(HostileOverrideDeathTest, CreateNewAtomGivingTheProbeIsFatal) {
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  EXPECT_DEATH(
      {
        EndIfHung();
        ProbeReturningTable T;
        T.Insert(Ptr(1));
      },
      std::string("AssertionFailed:Atom!=Probe.*") + FatalAt);
}

TEST(HostileOverrideDeathTest, CreateNewAtomGivingAStoredAtomIsFatal) {
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  struct Case {
    int Stored;
    int Given;
    const char* Message;
  };
  const Case Cases[] = {
      {1, 0, "AssertionFailed:Atom!=FirstAtom&&Atom!=LastAtom"}, // the only one
      {3, 0, "AssertionFailed:Atom!=FirstAtom&&Atom!=LastAtom"}, // the first
      {3, 2, "AssertionFailed:Atom!=FirstAtom&&Atom!=LastAtom"}, // the last
      {3, 1, "AssertionFailed:Atom->Elem==Probe->Elem"},         // one between
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Given << " of " << C.Stored);
    EXPECT_DEATH(
        {
          EndIfHung();
          StoredAtomReturningTable T(C.Stored, C.Given);
          for (std::uintptr_t E = 1; E <= static_cast<std::uintptr_t>(C.Stored) + 1; ++E)
            T.Insert(Ptr(E));
        },
        std::string(C.Message) + ".*" + FatalAt);
  }
}

TEST(HostileOverrideDeathTest, CreateNewAtomGivingAnotherTablesAtomIsFatal) {
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  EXPECT_DEATH(
      {
        EndIfHung();
        DonorTable Donor;
        Donor.Insert(Ptr(1));
        Donor.Insert(Ptr(2));
        DonatedAtomTable T;
        T.Arm(Donor.AtomOf(Ptr(2)));
        T.Insert(Ptr(2));
      },
      std::string("AssertionFailed:AtomUnlinked.*") + FatalAt);
}

// Hands back, once, the atom it detached: a table may recycle atoms. The
// detached atom's links are cleared, so the core takes it as a new one.
class RecyclingTable : public Exposed<ZorHashTable> {
public:
  void Detach(const void* Element) { Kept = GetAndDetachAtomFromElem(Element); }

protected:
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    ZorHashTableAtomBase* Atom = Kept ? Kept : ZorHashTable::CreateNewAtom(Probe);
    Kept = nullptr;
    return Atom;
  }

private:
  mutable ZorHashTableAtomBase* Kept = nullptr;
};

TEST(HostileOverrideTest, DetachedAtomOfTheSameElementMayComeBack) {
  const AllocationFailureInjector::Scope Balance;
  {
    RecyclingTable T;
    for (std::uintptr_t E : {1, 32, 63}) // one chain: 63, 32, 1
      T.Insert(Ptr(E));
    T.Detach(Ptr(32));
    T.Insert(Ptr(32));
    const void* Order[] = {Ptr(1), Ptr(63), Ptr(32)};
    EXPECT_TRUE(IsWholeTable(T, Order, 3));
  }
  EXPECT_EQ(Balance.Leaked(), 0);
}

TEST(HostileOverrideDeathTest, AllocateGivingTheArrayInUseIsFatal) {
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  EXPECT_DEATH(
      {
        EndIfHung();
        ArrayInUseTable T;
        for (std::uintptr_t E = 1; E <= 218; E += 31) // seven in bucket 1
          T.Insert(Ptr(E));
      },
      std::string("AssertionFailed:NewBuckets!=Buckets.*") + FatalAt);
}

TEST(HostileOverrideDeathTest, CreateNewAtomModifyingItsTableIsFatal) {
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  // One nested insertion changes the count; seven double the array under the
  // chain that the outer insertion holds.
  for (const int Nested : {1, 7}) {
    SCOPED_TRACE(Nested);
    EXPECT_DEATH(
        {
          EndIfHung();
          ReentrantTable T(Nested);
          T.Insert(Ptr(1));
        },
        std::string("AssertionFailed:TableUnchanged.*") + FatalAt);
  }
}

TEST(HostileOverrideDeathTest, CreateNewAtomRestoringTheCountsIsFatal) {
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  // Two in (the probe's element among them), two out, and the stored atom
  // of the probe's element handed back: linked again, it would make its
  // chain loop, and the lookup of 36 (the same chain) would never end.
  EXPECT_DEATH(
      {
        EndIfHung();
        MeddlingTable T;
        for (std::uintptr_t E = 1; E <= 4; ++E)
          T.Insert(Ptr(E));
        T.Arm({Ptr(5), Ptr(6)}, {Ptr(1), Ptr(2)}, Ptr(5));
        T.Insert(Ptr(5));
        T.Contains(Ptr(36));
      },
      std::string("AssertionFailed:ElemStillAbsent.*") + FatalAt);
}

// Throws from EvalIndex or Allocate when the table doubles to 62 buckets.
class ThrowingOnGrowthTable : public Exposed<ZorHashTable> {
public:
  explicit ThrowingOnGrowthTable(bool FromIndex) : FromIndex(FromIndex) {}

protected:
  int EvalIndex(const void* Element) const override {
    // Thrown for the last atom the rehash meets, once all others have their
    // new index.
    if (FromIndex && GetHashTableSize() == 62 && Element == Ptr(1))
      throw std::runtime_error("index");
    return ZorHashTable::EvalIndex(Element);
  }
  ZorHashTableAtomBase** Allocate(int Count) const override {
    if (!FromIndex && Count == 62)
      throw std::runtime_error("allocate");
    return ZorHashTable::Allocate(Count);
  }

private:
  bool FromIndex;
};

TEST(HostileOverrideTest, ExceptionDuringGrowthPassesAndLeavesTheTableWhole) {
  for (const bool FromIndex : {true, false}) {
    SCOPED_TRACE(FromIndex ? "EvalIndex" : "Allocate");
    const AllocationFailureInjector::Scope Balance;
    {
      ThrowingOnGrowthTable T(FromIndex);
      // 2..40 spread over the chains (32 in bucket 1), then bucket 1 filled
      // to six atoms.
      std::vector<const void*> Order;
      for (std::uintptr_t E = 2; E <= 40; ++E)
        Order.push_back(Ptr(E));
      for (std::uintptr_t E : {1, 63, 94, 125, 156})
        Order.push_back(Ptr(E));
      for (const void* E : Order)
        T.Insert(E);
      ASSERT_TRUE(IsWholeTable(T, Order.data(), static_cast<int>(Order.size())));

      EXPECT_THROW(T.Insert(Ptr(187)), std::runtime_error);
      Order.push_back(Ptr(187)); // linked before the doubling was tried
      EXPECT_EQ(T.BucketCount(), 31);
      EXPECT_TRUE(IsWholeTable(T, Order.data(), static_cast<int>(Order.size())));
      // Every chain still links both ways: removal follows the back links.
      for (const void* E : {Ptr(63), Ptr(187), Ptr(2), Ptr(33), Ptr(31)}) {
        T.Remove(E);
        Order.erase(std::find(Order.begin(), Order.end(), E));
        EXPECT_TRUE(IsWholeTable(T, Order.data(), static_cast<int>(Order.size())));
      }
    }
    EXPECT_EQ(Balance.Leaked(), 0) << "the doubled array and every atom are released";
  }
}

//===-- Iterators at the edges of their counters --------------------------===//

TEST(IteratorCounterTest, PositionWrapsPastIntMaxAndTheCursorMovesOn) {
  // Under UBSan a signed overflow here ends the program.
  ZorHashTable T;
  T.Insert(Ptr(1));
  T.Insert(Ptr(2));
  auto* It = new CounterIterator(&T);
  It->SetPosition(INT_MAX);
  It->Advance();
  EXPECT_EQ(It->GetPosition(), INT_MIN);
  EXPECT_FALSE(It->AtEnd());
  It->Advance();
  EXPECT_TRUE(It->AtEnd());
  It->Release();
}

TEST(IteratorCounterDeathTest, AddRefAtIntMaxIsFatal) {
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  ZorHashTable T;
  auto* It = new CounterIterator(&T);
  It->SetRefCount(INT_MAX - 1);
  EXPECT_EQ(It->AddRef(), INT_MAX);
  EXPECT_DEATH(It->AddRef(), "AssertionFailed:RefCount<INT_MAX.* ZorUtilities\\.m/src/"
                             "ZorHashTableIterators\\.cpp [1-9][0-9]*");
  It->SetRefCount(1);
  It->Release();
}

// An override of CreateNewAtom may give no atom (null): the element is
// refused, with no report, whether the table is empty or not.
class AtomRefusingTable : public Exposed<ZorHashTable> {
public:
  bool Refusing = true;

protected:
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    return Refusing ? nullptr : ZorHashTable::CreateNewAtom(Probe);
  }
};

TEST(OverrideContractTest, CreateNewAtomGivingNoAtomRefusesTheElementQuietly) {
  AtomRefusingTable T;
  T.Insert(Ptr(1));
  EXPECT_TRUE(IsWholeTable(T, nullptr, 0));
  T.Refusing = false;
  const std::vector<const void*> Order = {Ptr(1), Ptr(2), Ptr(32)};
  for (const void* E : Order)
    T.Insert(E);
  T.Refusing = true;
  for (std::uintptr_t E : {3, 63})
    T.Insert(Ptr(E));
  EXPECT_TRUE(IsWholeTable(T, Order.data(), 3));
}

//===-- A wall clock beyond the time stamp --------------------------------===//

#if defined(__linux__)
// This executable's clock_gettime takes the place of the C library's for the
// whole process; it serves FakeReading while Faking, the real clock else.
// Linux only: elsewhere the clock is not reached through this symbol.
bool Faking = false;
int FakeCalls = 0;
int FakeResult = 0;
timespec FakeReading{};

} // namespace

extern "C" int clock_gettime(clockid_t Clock, timespec* Reading) {
  if (!Faking)
    return static_cast<int>(syscall(SYS_clock_gettime, Clock, Reading));
  ++FakeCalls;
  *Reading = FakeReading;
  return FakeResult;
}

namespace {

struct ClockCase {
  const char* Name;
  std::int64_t Seconds;
  long Nanoseconds;
  int Result;
  const char* Text;
};

class InterposedClockTest : public ::testing::TestWithParam<ClockCase> {
protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_P(InterposedClockTest, GivesTheDocumentedText) {
  const ClockCase& C = GetParam();
  if (static_cast<std::int64_t>(static_cast<time_t>(C.Seconds)) != C.Seconds)
    GTEST_SKIP() << "the reading does not fit this platform's time_t";
  FakeReading = timespec{};
  FakeReading.tv_sec = static_cast<time_t>(C.Seconds);
  FakeReading.tv_nsec = C.Nanoseconds;
  FakeResult = C.Result;
  FakeCalls = 0;
  Faking = true;
  const std::string Text = ZorDebugUtilities::GetTimeStampString();
  Faking = false;
  if (FakeCalls == 0)
    GTEST_SKIP() << "the library's clock cannot be interposed on this platform";
  EXPECT_EQ(Text, C.Text);
}

constexpr const char* Invalid = "00000000_000000.000";
const ClockCase ClockCases[] = {
    {"Ordinary", 1614935223, 45999999, 0, "20210305_090703.045"},
    {"WholeSecond", 1614935223, 0, 0, "20210305_090703.000"},
    {"LastFourDigitYear", 253402300799, 999999999, 0, "99991231_235959.999"},
    {"LastReadingThatFitsTheTicks", 922337203684, 999999999, 0, Invalid},
    {"BeyondTheTicks", 922337203685, 999999999, 0, Invalid}, // 2^63 - 1 ticks and more
    {"Int64Max", INT64_MAX, 999999999, 0, Invalid},
    {"BeforeTheTicks", -922337203686, 0, 0, Invalid},
    {"Int64Min", INT64_MIN, 0, 0, Invalid},
    {"NegativeNanoseconds", 1614935223, -1, 0, Invalid},
    {"NanosecondsOfAWholeSecond", 1614935223, 1000000000, 0, Invalid},
    {"ClockFails", 1614935223, 0, -1, Invalid},
};
INSTANTIATE_TEST_SUITE_P(Readings, InterposedClockTest, ::testing::ValuesIn(ClockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& Info) {
                           return std::string(Info.param.Name);
                         });
#endif // defined(__linux__)

} // namespace
