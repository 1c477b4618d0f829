//===- ZorHashTableTest.cpp - The element set table ------------------------===//
//
// What ZorHashTable adds to the core behaviour checked in
// ZorHashTableCoreTest.cpp: what each operation allocates, the bucket index
// over the whole 64-bit pointer range, and the virtual operations reached
// through the base.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "ZorTestAssertions.h"

#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using AllocationFailureInjector::Scope;
using ZorTest::Exposed;
using ZorTest::IsWholeTable;
using ZorTest::Ptr;

namespace {

using Table = Exposed<ZorHashTable>;

// Fills T with 1, 32, ... (all in bucket 1) up to Count elements.
void FillBucketOne(Table& T, int Count) {
  for (int Step = 0; Step < Count; ++Step)
    T.Insert(Ptr(1 + 31 * static_cast<std::uintptr_t>(Step)));
}

TEST(ZorHashTableTest, EachOperationAllocatesOnlyWhatItStores) {
  if (!AllocationFailureInjector::ServesTheLibrary)
    GTEST_SKIP() << AllocationFailureInjector::NotServingTheLibrary;
  struct Case {
    const char* Name;
    int Prefilled; // elements in bucket 1 before the operation
    std::function<void(Table&)> Operation;
    std::size_t Allocations;
    long long Leaked; // allocations minus releases
  };
  const Case Cases[] = {
      {"first insertion: bucket array and atom", 0, [](Table& T) { T.Insert(Ptr(5)); }, 2, 2},
      {"later insertion: the atom", 3, [](Table& T) { T.Insert(Ptr(5)); }, 1, 1},
      {"duplicate", 3, [](Table& T) { T.Insert(Ptr(32)); }, 0, 0},
      {"growth: atom and array, old array released", 6, [](Table& T) { T.Insert(Ptr(187)); }, 2, 1},
      {"Contains", 3, [](Table& T) { EXPECT_TRUE(T.Contains(Ptr(32))); }, 0, 0},
      {"GetIndex", 3, [](Table& T) { EXPECT_EQ(T.GetIndex(Ptr(63)), 3); }, 0, 0},
      {"GetIndex of an absent element", 3, [](Table& T) { EXPECT_EQ(T.GetIndex(Ptr(9)), 0); }, 0,
       0},
      {"GetElem", 3,
       [](Table& T) {
         void* E = nullptr;
         EXPECT_TRUE(T.GetElem(2, E));
       },
       0, 0},
      {"Remove", 3, [](Table& T) { T.Remove(Ptr(32)); }, 0, -1},
      {"Remove of an absent element", 3, [](Table& T) { T.Remove(Ptr(9)); }, 0, 0},
      {"RemoveAll", 3, [](Table& T) { T.RemoveAll(); }, 0, -3},
      {"GetIterator and a full walk", 3,
       [](Table& T) {
         ZorHashTableIterator* It = T.GetIterator();
         const Scope Walk;
         for (; !It->End(); ++*It)
           ;
         EXPECT_EQ(Walk.AllocationsSince(), 0u);
         It->Release();
       },
       1, 0},
  };
  for (const Case& C : Cases) {
    Table T;
    FillBucketOne(T, C.Prefilled);
    const Scope Balance;
    C.Operation(T);
    EXPECT_EQ(Balance.AllocationsSince(), C.Allocations) << C.Name;
    EXPECT_EQ(Balance.Leaked(), C.Leaked) << C.Name;
  }
}

TEST(ZorHashTableTest, BucketIsThePointerValueModuloTheCount) {
  // Seven elements Start, Start + Stride, ...: the table doubles exactly when
  // they share one bucket of 31, wherever they lie in the pointer range. Cases
  // beyond the platform's pointers (32-bit ones) are left out.
  struct Case {
    std::uint64_t Start;
    std::uint64_t Stride;
    int BucketsAfter;
  };
  const Case Cases[] = {
      {1, 31, 62},
      {1, 1, 31},
      {0xBF000005, 31, 62},                // the top of a 32-bit address space
      {0xFFFFFFFF - 6 * 31, 31, 62},       // up to the largest 32-bit value
      {0xFFFFFFFF, 31, 62},                // crosses 2^32 after the first
      {0x7F0000000005, 31, 62},            // typical 64-bit user-space addresses
      {0x100000000, 0x100000000, 31},      // equal low 32 bits, 2^32 = 4 mod 31
      {0x100000000, 31 * 0x100000000, 62}, // all 4 mod 31
      {UINTPTR_MAX - 6 * 31, 31, 62},      // up to the largest pointer value
  };
  for (const Case& C : Cases) {
    if (C.Start + 6 * C.Stride > UINTPTR_MAX)
      continue;
    Table T;
    const void* Order[7];
    for (int Step = 0; Step < 7; ++Step) {
      Order[Step] =
          Ptr(static_cast<std::uintptr_t>(C.Start + C.Stride * static_cast<unsigned>(Step)));
      T.Insert(Order[Step]);
    }
    EXPECT_EQ(T.BucketCount(), C.BucketsAfter) << std::hex << C.Start << " + k * " << C.Stride;
    EXPECT_TRUE(IsWholeTable(T, Order, 7)) << std::hex << C.Start << " + k * " << C.Stride;
  }
}

TEST(ZorHashTableTest, ElementsAreKeyedByIdentityThroughTheBaseToo) {
  // Two equal objects are two elements; they are never read.
  const int Objects[3] = {5, 5, 5};
  ZorHashTable T;
  ZorHashTableBase& Base = T;
  for (const int& Object : Objects)
    T.Insert(&Object);
  EXPECT_EQ(Base.GetNbElems(), 3);
  EXPECT_TRUE(Base.Contains(&Objects[1]));
  Base.Remove(&Objects[1]);
  EXPECT_FALSE(T.Contains(&Objects[1]));
  EXPECT_EQ(T.GetIndex(&Objects[2]), 2);
  void* Second = nullptr;
  EXPECT_TRUE(Base.GetElem(2, Second));
  EXPECT_EQ(Second, &Objects[2]);
}

} // namespace
