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

#include <csignal>
#include <cstdint>

// qemu-user runs one target program and cannot start another: a death test
// that re-executes itself (the threadsafe style) fails there, so builds run
// under it fork the child instead. This program starts no threads.
#ifndef ZOR_DEATH_TEST_STYLE
#define ZOR_DEATH_TEST_STYLE "threadsafe"
#endif

namespace {

// How KivFatalError ends the process: std::abort(), which is SIGABRT on POSIX
// systems and exit code 3 from the Windows C runtime (under Wine as well).
#if defined(_WIN32)
const auto Aborted = testing::ExitedWithCode(3);
#else
const auto Aborted = testing::KilledBySignal(SIGABRT);
#endif

// The reported line; Windows builds of GoogleTest have only its simple
// regular expressions, without brackets.
#if GTEST_USES_SIMPLE_RE
#define ZOR_LINE_PATTERN "\\d+"
#else
#define ZOR_LINE_PATTERN "[1-9][0-9]*"
#endif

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
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  // The path follows a space: it is reported relative to the repository.
  EXPECT_EXIT(InsertSevenIntoOneChain<IndexLostOnGrowthTable>(), Aborted,
              "AssertionFailed:NewIndex>=0.*"
              " ZorUtilities\\.m/src/ZorHashTableBase\\.cpp " ZOR_LINE_PATTERN);
}

TEST(ZorHashTableFatalErrorDeathTest, IndexPastTheArrayDuringResizeIsFatal) {
  GTEST_FLAG_SET(death_test_style, ZOR_DEATH_TEST_STYLE);
  // Never written out of bounds: reported like the negative index.
  EXPECT_EXIT(InsertSevenIntoOneChain<IndexStraysOnGrowthTable>(), Aborted,
              "AssertionFailed:NewIndex<HashTableSize.*"
              " ZorUtilities\\.m/src/ZorHashTableBase\\.cpp " ZOR_LINE_PATTERN);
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
