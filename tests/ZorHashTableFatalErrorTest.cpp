//===- ZorHashTableFatalErrorTest.cpp - A broken index ends the process ----===//
//
// A derived table whose EvalIndex admits an element at one bucket count and
// refuses it after doubling breaks the core's invariant during Resize. The
// core reports it through SYSKERN's KivFatalError, which writes the message,
// the repository-relative source path and the line on stderr and aborts.
// ZorHashTableFatalErrorReturnsTest.cpp covers a reporter that returns.
//
//===----------------------------------------------------------------------===//
#include "ZorHashTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Every element in bucket 0 at 31 buckets; no bucket at all once doubled.
class IndexLostOnGrowthTable : public ZorHashTable {
protected:
  int EvalIndex(const void*) const override { return GetHashTableSize() == 31 ? 0 : -1; }
};

// Every element in bucket 0 at 31 buckets; past the doubled array after.
class IndexStraysOnGrowthTable : public ZorHashTable {
protected:
  int EvalIndex(const void*) const override {
    return GetHashTableSize() == 31 ? 0 : GetHashTableSize();
  }
};

template <class Table> void InsertSevenIntoOneChain() {
  Table T;
  for (std::uintptr_t E = 1; E <= 7; ++E)
    T.Insert(reinterpret_cast<const void*>(E));
}

TEST(ZorHashTableFatalErrorDeathTest, NegativeIndexDuringResizeIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The path follows a space: it is reported relative to the repository.
  EXPECT_DEATH(InsertSevenIntoOneChain<IndexLostOnGrowthTable>(),
               "AssertionFailed:NewIndex>=0.*"
               " ZorUtilities\\.m/src/ZorHashTableBase\\.cpp [1-9][0-9]*");
}

TEST(ZorHashTableFatalErrorDeathTest, IndexPastTheArrayDuringResizeIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Never written out of bounds: reported like the negative index.
  EXPECT_DEATH(InsertSevenIntoOneChain<IndexStraysOnGrowthTable>(),
               "AssertionFailed:NewIndex<HashTableSize.*"
               " ZorUtilities\\.m/src/ZorHashTableBase\\.cpp [1-9][0-9]*");
}

TEST(ZorHashTableFatalErrorDeathTest, SixElementsInOneChainDoNotGrow) {
  // The same table is sound as long as it does not double.
  IndexLostOnGrowthTable T;
  for (std::uintptr_t E = 1; E <= 6; ++E)
    T.Insert(reinterpret_cast<const void*>(E));
  EXPECT_EQ(T.GetNbElems(), 6);
  EXPECT_TRUE(T.Contains(reinterpret_cast<const void*>(6)));
}

} // namespace
