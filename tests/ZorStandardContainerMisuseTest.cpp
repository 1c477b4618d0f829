//===- ZorStandardContainerMisuseTest.cpp - Misuse of the typed containers ===//
//
// What the containers do with a caller that breaks their contract where
// they can see it: a RemoveIf predicate that changes the container, a
// cursor of another container (or at the end) handed to erase, a predicate
// that throws, and a table that refuses a key in FindOrInsert. This
// executable defines its own KivFatalError, which records the report and
// returns, so that the state left after the report shows; ASan and
// valgrind see any read of a freed atom.
//
//===----------------------------------------------------------------------===//
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorTagMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct FatalErrorReport {
  int Calls = 0;
  std::string Message;
};
FatalErrorReport Report;

} // namespace

// Replaces SYSKERN's reporter for the whole process (declared in SYSKERN.h).
void KivFatalError(const char* Message, const char*, const char*, const char*, const char*, int) {
  if (Report.Calls++ == 0)
    Report.Message = Message;
}

namespace {

struct Item {
  int Id;
};
Item* Pool() {
  static Item Items[8] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
  return Items;
}

// The three containers alike: Value(I) is the I-th value, Key(I) its key,
// Index(V) the I of a value.
struct SetKind {
  using Container = ZorPointerSet<Item>;
  static Item* Value(int I) { return &Pool()[I]; }
  static const Item* Key(int I) { return &Pool()[I]; }
  static int Index(const Item* V) { return static_cast<int>(V - Pool()); }
};
struct MapKind {
  using Container = ZorPointerMap<Item, Item>;
  static ZorRange::Pair<Item, Item> Value(int I) { return {&Pool()[I], &Pool()[7 - I]}; }
  static const Item* Key(int I) { return &Pool()[I]; }
  static int Index(ZorRange::Pair<Item, Item> V) { return static_cast<int>(V.Elem - Pool()); }
};
struct TagKind {
  using Container = ZorTagMap<ZorVertex>;
  static ZorRange::Tagged<ZorVertex> Value(int I) {
    return {static_cast<unsigned int>(I) + 1, reinterpret_cast<ZorVertex*>(std::uintptr_t{0x100})};
  }
  static unsigned int Key(int I) { return static_cast<unsigned int>(I) + 1; }
  static int Index(ZorRange::Tagged<ZorVertex> V) { return static_cast<int>(V.Tag) - 1; }
};

template <class Kind> class MisuseTest : public ::testing::Test {
protected:
  using C = typename Kind::Container;
  void SetUp() override { Report = FatalErrorReport{}; }
  static C Filled(int N) {
    C Made;
    for (int I = 0; I < N; ++I)
      Made.insert(Kind::Value(I));
    return Made;
  }
  // The walk forwards, checked against the walk backwards and the count:
  // the container is whole.
  static std::vector<int> Whole(const C& Walked) {
    std::vector<int> Forwards;
    std::vector<int> Backwards;
    for (auto Value : Walked)
      Forwards.push_back(Kind::Index(Value));
    for (auto It = Walked.rbegin(); It != Walked.rend(); ++It)
      Backwards.insert(Backwards.begin(), Kind::Index(*It));
    EXPECT_EQ(Forwards, Backwards);
    EXPECT_EQ(Forwards.size(), Walked.size());
    return Forwards;
  }
};
using Kinds = ::testing::Types<SetKind, MapKind, TagKind>;
struct KindNames {
  template <class Kind> static std::string GetName(int Index) {
    static const char* const Names[] = {"Set", "Map", "Tags"};
    return Names[Index];
  }
};
TYPED_TEST_SUITE(MisuseTest, Kinds, KindNames);

// What a predicate does to the container when it is asked about element 2
// of 0..5, having said yes to 0 and 1 (already removed).
template <class C> struct PredicateChange {
  const char* Name;
  std::function<void(C&, int)> Change; // given the container and the I asked about
  std::vector<int> Left;               // what the container holds afterwards
};

TYPED_TEST(MisuseTest, APredicateThatChangesTheContainerIsReportedAndTheWalkStops) {
  using Kind = TypeParam;
  using C = typename Kind::Container;
  const PredicateChange<C> Cases[] = {
      {"removes the element it is asked about", [](C& M, int I) { M.Remove(Kind::Key(I)); },
       {3, 4, 5}},
      {"removes the next element", [](C& M, int I) { M.Remove(Kind::Key(I + 1)); }, {2, 4, 5}},
      {"removes all", [](C& M, int) { M.RemoveAll(); }, {}},
      {"inserts", [](C& M, int) { M.insert(Kind::Value(6)); }, {2, 3, 4, 5, 6}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Report = FatalErrorReport{};
    auto M = this->Filled(6);
    const int Removed = M.RemoveIf([&](auto Value) {
      const int I = Kind::Index(Value);
      if (I == 2)
        Case.Change(M, I);
      return I < 2 || I == 3;
    });
    EXPECT_EQ(Report.Calls, 1);
    EXPECT_EQ(Report.Message, "AssertionFailed:PredicateLeftTheCountUnchanged");
    EXPECT_EQ(Removed, 2) << "the walk stopped at the change";
    EXPECT_EQ(this->Whole(M), Case.Left);
  }
}

TYPED_TEST(MisuseTest, EraseRefusesACursorOfAnotherContainerOrAtTheEnd) {
  using Kind = TypeParam;
  auto A = this->Filled(3);
  auto B = this->Filled(3); // the same keys: a removal by B's key would hit A
  const auto Other = std::next(B.begin());
  EXPECT_TRUE(A.erase(Other) == A.end());
  EXPECT_EQ(Report.Calls, 1);
  EXPECT_EQ(Report.Message, "AssertionFailed:CursorOfThisContainer");
  EXPECT_EQ(this->Whole(A), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(this->Whole(B), (std::vector<int>{0, 1, 2}));

  Report = FatalErrorReport{};
  EXPECT_TRUE(A.erase(A.end()) == A.end());
  EXPECT_EQ(Report.Message, "AssertionFailed:CursorNotAtEnd");
  Report = FatalErrorReport{};
  EXPECT_TRUE(A.erase(typename Kind::Container::iterator{}) == A.end());
  EXPECT_EQ(Report.Message, "AssertionFailed:CursorOfThisContainer") << "a cursor of no container";
  EXPECT_EQ(this->Whole(A), (std::vector<int>{0, 1, 2}));

  Report = FatalErrorReport{};
  auto Moved = std::move(A);
  EXPECT_TRUE(A.erase(Moved.begin()) == A.end()) << "a cursor follows its element on a move";
  EXPECT_EQ(Report.Message, "AssertionFailed:CursorOfThisContainer");
}

TYPED_TEST(MisuseTest, APredicateThatThrowsLeavesTheRemovalsMadeAndAWholeContainer) {
  using Kind = TypeParam;
  struct Thrown {};
  auto M = this->Filled(6);
  EXPECT_THROW(M.RemoveIf([](auto Value) {
    const int I = Kind::Index(Value);
    if (I == 3)
      throw Thrown{};
    return I % 2 == 0;
  }),
               Thrown);
  EXPECT_EQ(this->Whole(M), (std::vector<int>{1, 3, 4, 5})) << "0 and 2 stay removed";
  EXPECT_EQ(M.RemoveIf([](auto) { return true; }), 4) << "and the container works on";
  EXPECT_EQ(Report.Calls, 0);
}

// Refuses the key &Pool()[3] (a negative index), as a client's index may.
class RefusingTable : public ZorHashTableWithAssoc {
protected:
  int EvalIndex(const void* Element) const override {
    return Element == &Pool()[3] ? -1 : ZorHashTableWithAssoc::EvalIndex(Element);
  }
};

TEST(FindOrInsertTest, ATableThatRefusesTheKeyGivesNullAndMakesNothing) {
  ZorPointerMap<Item, Item, RefusingTable> M;
  int Made = 0;
  const auto Make = [&] {
    ++Made;
    return &Pool()[7];
  };
  for (int Call = 0; Call < 2; ++Call) {
    EXPECT_EQ(M.FindOrInsert(&Pool()[3], Make), nullptr);
    EXPECT_EQ(Made, 0) << "no value made that could not be stored";
  }
  EXPECT_TRUE(M.empty());
  EXPECT_TRUE(M.insert({&Pool()[3], &Pool()[7]}) == std::make_pair(M.end(), false));
  EXPECT_EQ(M.FindOrInsert(&Pool()[2], Make), &Pool()[7]);
  EXPECT_EQ(M.Find(&Pool()[2]), &Pool()[7]);
  EXPECT_EQ(Made, 1);

  // Make itself stores the key: the value stored is the one given back.
  EXPECT_EQ(M.FindOrInsert(&Pool()[4],
                           [&] {
                             M.Insert(&Pool()[4], &Pool()[0]);
                             return &Pool()[1];
                           }),
            &Pool()[0]);
  EXPECT_EQ(Report.Calls, 0);
}

} // namespace
