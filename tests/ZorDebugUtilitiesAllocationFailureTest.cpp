//===- ZorDebugUtilitiesAllocationFailureTest.cpp - Time stamp, no memory --===//
//
// ZorDebugUtilities::GetTimeStampString when the global allocation functions
// fail. The allocation-failure injector replaces operator new for this
// executable, so it is an executable of its own (and, like every test that
// replaces operator new, not built under ThreadSanitizer).
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "ZorDebugUtilities.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

namespace {

namespace Injector = AllocationFailureInjector;

// The time stamp text is built in a standard string, whose allocation may
// fail: the exception reaches the caller and nothing leaks.
TEST(ZorDebugUtilitiesAllocation, PassesBadAllocAndLeaksNothing) {
  const Injector::Scope Counting;
  const std::size_t Points = Injector::ForEachAllocationFailure([](std::size_t N) {
    try {
      const std::string Text = ZorDebugUtilities::GetTimeStampString();
      EXPECT_EQ(Text.size(), 19u);
      EXPECT_EQ(N, 0u) << "allocation " << N << " was to fail";
    } catch (const std::bad_alloc&) {
      EXPECT_NE(N, 0u);
      EXPECT_TRUE(Injector::Fired());
    }
  });
  EXPECT_EQ(Counting.Leaked(), 0);
  if (Points == 0)
    GTEST_SKIP() << "the text fits the string's inline buffer: no allocation to fail";
}

} // namespace
