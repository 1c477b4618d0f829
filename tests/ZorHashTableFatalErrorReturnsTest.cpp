//===- ZorHashTableFatalErrorReturnsTest.cpp - A reporter that returns -----===//
//
// This executable defines its own KivFatalError, which the dynamic linker
// binds in place of SYSKERN's for the library's call: it records its
// arguments and returns (or throws) instead of aborting. That shows the
// exact arguments of the report, and that a Resize which met a broken index
// still leaves a whole table: no atom lost, every element reachable by
// position, nothing leaked when the table goes, nor when the report throws.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "HostileTables.h"
#include "ZorTestAssertions.h"

#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

struct FatalErrorReport {
  int Calls = 0;
  bool AllAlike = true; // every call had the arguments of the first
  const char* Message = nullptr;
  const char* Texts[3] = {nullptr, nullptr, nullptr};
  const char* File = nullptr;
  int Line = 0;
  bool Throws = false; // the reporter throws ReportThrown after recording
};
FatalErrorReport Report;
struct ReportThrown {};

bool SameText(const char* A, const char* B) { return A == B || (A && B && std::strcmp(A, B) == 0); }

const void* Ptr(std::uintptr_t Value) { return reinterpret_cast<const void*>(Value); }

// At 31 buckets every element shares bucket 0. Once doubled, multiples of 3
// have no bucket, which breaks the invariant for the atoms already stored;
// the rest take the core's index.
class IndexLostOnGrowthTable : public ZorHashTable {
public:
  int BucketCount() const { return GetHashTableSize(); }

protected:
  int EvalIndex(const void* Element) const override {
    if (GetHashTableSize() == 31)
      return 0;
    if (reinterpret_cast<std::uintptr_t>(Element) % 3 == 0)
      return -1;
    return ZorHashTable::EvalIndex(Element);
  }
};

} // namespace

// Replaces SYSKERN's reporter for the whole process (declared in SYSKERN.h).
void KivFatalError(const char* Message, const char* Text1, const char* Text2, const char* Text3,
                   const char* File, int Line) {
  if (Report.Calls++ == 0) {
    Report.Message = Message;
    Report.Texts[0] = Text1;
    Report.Texts[1] = Text2;
    Report.Texts[2] = Text3;
    Report.File = File;
    Report.Line = Line;
  } else {
    Report.AllAlike = Report.AllAlike && SameText(Message, Report.Message) &&
                      SameText(Text1, Report.Texts[0]) && SameText(Text2, Report.Texts[1]) &&
                      SameText(Text3, Report.Texts[2]) && SameText(File, Report.File) &&
                      Line == Report.Line;
  }
  if (Report.Throws)
    throw ReportThrown{};
}

namespace {

TEST(ZorHashTableFatalErrorReturnsTest, ReportsTheBrokenIndexAndKeepsEveryAtom) {
  Report = FatalErrorReport{};
  const AllocationFailureInjector::Scope Balance;
  {
    IndexLostOnGrowthTable T;
    for (std::uintptr_t E = 1; E <= 7; ++E)
      T.Insert(Ptr(E));
    ASSERT_GE(Report.Calls, 1) << "the test's KivFatalError was not called: not interposed?";
    EXPECT_TRUE(Report.AllAlike);
    EXPECT_STREQ(Report.Message, "AssertionFailed:NewIndex>=0");
    EXPECT_EQ(Report.Texts[0], nullptr);
    EXPECT_EQ(Report.Texts[1], nullptr);
    EXPECT_EQ(Report.Texts[2], nullptr);
    ASSERT_NE(Report.File, nullptr);
    const char Suffix[] = "ZorUtilities.m/src/ZorHashTableBase.cpp";
    const std::size_t Length = std::strlen(Report.File);
    ASSERT_GE(Length, sizeof Suffix - 1) << Report.File;
    EXPECT_STREQ(Report.File + Length - (sizeof Suffix - 1), Suffix);
    EXPECT_NE(Report.File[0], '/') << "the path is relative to the repository: " << Report.File;
    EXPECT_GT(Report.Line, 0);

    EXPECT_EQ(T.BucketCount(), 31) << "the doubling is undone";
    ASSERT_EQ(T.GetNbElems(), 7);
    ZorHashTableIterator* It = T.GetIterator();
    int Walked = 0;
    for (; !It->End(); ++*It)
      EXPECT_EQ(It->GetElem(), Ptr(static_cast<std::uintptr_t>(++Walked)));
    It->Release();
    EXPECT_EQ(Walked, 7);
    for (int Position = 1; Position <= 7; ++Position) {
      void* Element = nullptr;
      EXPECT_TRUE(T.GetElem(Position, Element));
      EXPECT_EQ(Element, Ptr(static_cast<std::uintptr_t>(Position)));
    }
    for (std::uintptr_t E = 1; E <= 7; ++E)
      EXPECT_TRUE(T.Contains(Ptr(E))) << "every atom stays in its chain: " << E;

    T.Remove(Ptr(4));
    EXPECT_EQ(T.GetNbElems(), 6);
    EXPECT_EQ(T.GetIndex(Ptr(5)), 4);
  }
  EXPECT_EQ(Balance.Leaked(), 0) << "destroying the table releases every atom";
}

// Every element in bucket 0, but once doubled the oldest, 1, strays past the
// array: the rehash meets it last, when every other atom has its new index.
class IndexStraysOnGrowthTable : public ZorHashTable {
public:
  int BucketCount() const { return GetHashTableSize(); }
  int CallResize() { return Resize(); }

protected:
  int EvalIndex(const void* Element) const override {
    return GetHashTableSize() != 31 && Element == Ptr(1) ? GetHashTableSize() : 0;
  }
};

TEST(ZorHashTableFatalErrorReturnsTest, IndexPastTheArrayUndoesTheDoubling) {
  Report = FatalErrorReport{};
  const AllocationFailureInjector::Scope Balance;
  {
    IndexStraysOnGrowthTable T;
    std::vector<const void*> Order;
    for (std::uintptr_t E = 1; E <= 8; ++E) {
      T.Insert(Ptr(E));
      Order.push_back(Ptr(E));
    }
    EXPECT_EQ(Report.Calls, 2) << "the 7th and the 8th insertion try to double";
    EXPECT_TRUE(Report.AllAlike);
    EXPECT_STREQ(Report.Message, "AssertionFailed:NewIndex<HashTableSize");
    EXPECT_EQ(T.BucketCount(), 31);
    EXPECT_TRUE(ZorTest::IsWholeTable(T, Order.data(), 8));
    EXPECT_EQ(T.CallResize(), -666) << "a refused doubling says so";
    EXPECT_EQ(Report.Calls, 3);
    EXPECT_TRUE(ZorTest::IsWholeTable(T, Order.data(), 8));
    for (std::uintptr_t E : {4, 8, 1}) { // middle, head, tail of the chain
      T.Remove(Ptr(E));
      Order.erase(std::find(Order.begin(), Order.end(), Ptr(E)));
      EXPECT_TRUE(ZorTest::IsWholeTable(T, Order.data(), static_cast<int>(Order.size())));
    }
  }
  EXPECT_EQ(Balance.Leaked(), 0) << "every refused array is released";
}

// Each breach of an override's contract is reported once and refused: the
// table holds what it held, and nothing leaks or is freed twice.
TEST(ZorHashTableFatalErrorReturnsTest, RefusesWhatAHostileOverrideHandsBack) {
  using ZorTest::IsWholeTable;
  const std::vector<const void*> Three = {Ptr(1), Ptr(2), Ptr(3)};
  struct Case {
    const char* Message;
    std::function<void()> Run;
  };
  const Case Cases[] = {
      {"AssertionFailed:Atom!=Probe",
       [] {
         HostileTables::ProbeReturningTable T;
         T.Insert(Ptr(1));
         EXPECT_TRUE(IsWholeTable(T, nullptr, 0));
       }},
      {"AssertionFailed:Atom!=FirstAtom&&Atom!=LastAtom",
       [&] {
         for (const int Given : {0, 2}) {
           HostileTables::StoredAtomReturningTable T(3, Given);
           for (const void* E : Three)
             T.Insert(E);
           T.Insert(Ptr(4));
           EXPECT_TRUE(IsWholeTable(T, Three.data(), 3));
         }
       }},
      {"AssertionFailed:Atom->Elem==Probe->Elem",
       [&] {
         HostileTables::StoredAtomReturningTable T(3, 1);
         for (const void* E : Three)
           T.Insert(E);
         T.Insert(Ptr(4));
         EXPECT_TRUE(IsWholeTable(T, Three.data(), 3));
       }},
      {"AssertionFailed:AtomUnlinked",
       [&] {
         // The donor's first, middle and last atoms: each has a link set.
         for (const void* E : Three) {
           HostileTables::DonorTable Donor;
           for (const void* D : Three)
             Donor.Insert(D);
           HostileTables::DonatedAtomTable T;
           T.Insert(Ptr(7));
           T.Arm(Donor.AtomOf(E));
           T.Insert(E);
           const void* Seven = Ptr(7);
           EXPECT_TRUE(IsWholeTable(T, &Seven, 1));
           EXPECT_TRUE(IsWholeTable(Donor, Three.data(), 3));
           T.Insert(E); // disarmed: a new atom
           EXPECT_EQ(T.GetIndex(E), 2);
         }
       }},
      {"AssertionFailed:NewBuckets!=Buckets",
       [] {
         struct Growing : HostileTables::ArrayInUseTable {
           int CallResize() { return Resize(); }
         } T;
         std::vector<const void*> Order;
         for (std::uintptr_t E = 1; E <= 218; E += 31) { // eight in bucket 1
           T.Insert(Ptr(E));
           Order.push_back(Ptr(E));
         }
         EXPECT_EQ(T.BucketCount(), 31);
         EXPECT_TRUE(IsWholeTable(T, Order.data(), 8));
         EXPECT_EQ(T.CallResize(), -666);
         EXPECT_TRUE(IsWholeTable(T, Order.data(), 8));
       }},
      {"AssertionFailed:TableUnchanged",
       [] {
         for (const int Nested : {1, 7}) {
           HostileTables::ReentrantTable T(Nested);
           T.Insert(Ptr(1)); // refused: only the nested insertions stay
           std::vector<const void*> Order;
           for (std::uintptr_t E = 1; E <= static_cast<std::uintptr_t>(Nested); ++E)
             Order.push_back(Ptr(1 + 31 * E));
           EXPECT_TRUE(IsWholeTable(T, Order.data(), Nested));
           T.Insert(Ptr(1));
           Order.push_back(Ptr(1));
           EXPECT_TRUE(IsWholeTable(T, Order.data(), Nested + 1));
         }
       }},
      {"AssertionFailed:TableUnchanged",
       [] {
         // The atom handed back is the one the call stored: the table's.
         HostileTables::MeddlingTable T;
         for (std::uintptr_t E = 1; E <= 4; ++E)
           T.Insert(Ptr(E));
         T.Arm({Ptr(5), Ptr(6)}, {}, Ptr(5));
         T.Insert(Ptr(5));
         const std::vector<const void*> Order = {Ptr(1), Ptr(2), Ptr(3), Ptr(4), Ptr(5), Ptr(6)};
         EXPECT_TRUE(IsWholeTable(T, Order.data(), 6));
       }},
      {"AssertionFailed:ElemStillAbsent",
       [] {
         // The counts restored: two in, two out. The atom handed back is
         // the stored one of the probe's element, or a new one.
         for (const bool GiveStored : {true, false}) {
           HostileTables::MeddlingTable T;
           for (std::uintptr_t E = 1; E <= 4; ++E)
             T.Insert(Ptr(E));
           T.Arm({Ptr(5), Ptr(6)}, {Ptr(1), Ptr(2)}, GiveStored ? Ptr(5) : nullptr);
           T.Insert(Ptr(5));
           const std::vector<const void*> Order = {Ptr(3), Ptr(4), Ptr(5), Ptr(6)};
           EXPECT_TRUE(IsWholeTable(T, Order.data(), 4));
         }
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Message);
    Report = FatalErrorReport{};
    const AllocationFailureInjector::Scope Balance;
    C.Run();
    EXPECT_GE(Report.Calls, 1);
    EXPECT_TRUE(Report.AllAlike);
    EXPECT_STREQ(Report.Message, C.Message);
    EXPECT_EQ(Balance.Leaked(), 0);
  }
}

// A table changed inside CreateNewAtom is sound as long as the element is
// still absent and the array and counts are as they were.
TEST(ZorHashTableFatalErrorReturnsTest, AcceptsACreateNewAtomThatLeavesTheElementAbsent) {
  Report = FatalErrorReport{};
  const AllocationFailureInjector::Scope Balance;
  {
    HostileTables::MeddlingTable T;
    for (std::uintptr_t E = 1; E <= 4; ++E)
      T.Insert(Ptr(E));
    T.Arm({Ptr(6), Ptr(7)}, {Ptr(1), Ptr(2)}, nullptr);
    T.Insert(Ptr(5));
    EXPECT_EQ(Report.Calls, 0);
    const std::vector<const void*> Order = {Ptr(3), Ptr(4), Ptr(6), Ptr(7), Ptr(5)};
    EXPECT_TRUE(ZorTest::IsWholeTable(T, Order.data(), 5));
  }
  EXPECT_EQ(Balance.Leaked(), 0);
}

// A reporter that throws leaves the atom the core made no owner but the
// core: it is released before the report.
TEST(ZorHashTableFatalErrorReturnsTest, ThrowingReportLeaksNoAtom) {
  using ZorTest::IsWholeTable;
  struct Case {
    const char* Message;
    std::function<void()> Run;
  };
  const Case Cases[] = {
      {"AssertionFailed:TableUnchanged",
       [] {
         HostileTables::ReentrantTable T(2);
         EXPECT_THROW(T.Insert(Ptr(1)), ReportThrown);
         const std::vector<const void*> Nested = {Ptr(32), Ptr(63)};
         EXPECT_TRUE(IsWholeTable(T, Nested.data(), 2));
       }},
      {"AssertionFailed:ElemStillAbsent",
       [] {
         HostileTables::MeddlingTable T;
         T.Insert(Ptr(1));
         T.Insert(Ptr(4));
         T.Arm({Ptr(2), Ptr(3)}, {Ptr(1), Ptr(4)}, nullptr);
         EXPECT_THROW(T.Insert(Ptr(2)), ReportThrown);
         const std::vector<const void*> Order = {Ptr(2), Ptr(3)};
         EXPECT_TRUE(IsWholeTable(T, Order.data(), 2));
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Message);
    Report = FatalErrorReport{};
    Report.Throws = true;
    const AllocationFailureInjector::Scope Balance;
    C.Run();
    Report.Throws = false;
    EXPECT_EQ(Report.Calls, 1);
    EXPECT_STREQ(Report.Message, C.Message);
    EXPECT_EQ(Balance.Leaked(), 0);
  }
}

TEST(ZorHashTableFatalErrorReturnsTest, AddRefAtIntMaxKeepsTheCount) {
  Report = FatalErrorReport{};
  ZorHashTable T;
  auto* It = new HostileTables::CounterIterator(&T);
  It->SetRefCount(INT_MAX);
  EXPECT_EQ(It->AddRef(), INT_MAX);
  EXPECT_EQ(Report.Calls, 1);
  EXPECT_STREQ(Report.Message, "AssertionFailed:RefCount<INT_MAX");
  It->SetRefCount(1);
  It->Release();
}

} // namespace
