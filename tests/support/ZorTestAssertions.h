//===- ZorTestAssertions.h - The table checks as GoogleTest results -*- C++ -*-===//
//
// The GoogleTest face of ZorTestTables.h for the unit tests: the checks as
// assertion results, and the instance names of the typed suites.
//
//===----------------------------------------------------------------------===//
#ifndef ZORTESTS_ZORTESTASSERTIONS_H
#define ZORTESTS_ZORTESTASSERTIONS_H

#include "ZorTestTables.h"

#include <gtest/gtest.h>

#include <string>

namespace ZorTest {

/// Names the instances of a typed suite after their adapter's Name.
struct AdapterNames {
  template <class Adapter> static std::string GetName(int) { return Adapter::Name; }
};

inline ::testing::AssertionResult AsResult(const Mismatch& Found) {
  if (!Found)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not " << Found.What << " at position " << Found.Position;
}

/// The table holds exactly Expected[0..NbExpected) in that insertion order
/// (associated pointers unchecked).
template <class Table>
::testing::AssertionResult IsWholeTable(const Table& T, const void* const* Expected,
                                        int NbExpected) {
  return AsResult(CheckContents(
      T, NbExpected,
      [Expected](int Index) {
        return TableModel::Entry{Value(Expected[Index]), 0};
      },
      false));
}

/// The table agrees with the model in every view but an iterator walk.
template <class Table>
::testing::AssertionResult Agrees(const Exposed<Table>& T, const TableModel& Model) {
  return AsResult(CheckTable(T, Model));
}

} // namespace ZorTest

#endif // ZORTESTS_ZORTESTASSERTIONS_H
