//===- ZorStandardContainerTest.cpp - The typed containers as std containers ===//
//
// ZorPointerSet, ZorPointerMap and ZorTagMap (over the library's tables, the
// mixed-index tables and a client's own table) as generic code sees them:
// the iterator and range concepts, the standard algorithms and views, value
// semantics (copy, move, swap), the std vocabulary beside the library's,
// walks that meet insertions, erase at every position, and equality. Built
// twice, in C++17 and in C++20 (the ranges cases).
//
//===----------------------------------------------------------------------===//
#include "ZorAtomLayout.h"
#include "ZorMixedIndex.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorTagMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#if __cplusplus >= 202002L
#include <ranges>
// clang before 15 cannot compile libstdc++'s views (not even over a
// std::vector); its concepts and ranges algorithms it can.
#if !defined(__clang__) || __clang_major__ >= 15 || defined(_LIBCPP_VERSION)
#define ZOR_TEST_VIEWS 1
#endif
#endif

namespace {

// Elements are told apart by their address. Id repeats the place in the pool, so that the removal
// test at the end can pick the even ones.
struct Item {
  int Id;
};

// A client's own table with no data of its own: moved like the library's.
class ClientTable : public ZorHashTable {
public:
  using ZorHashTable::ZorHashTable;
};

constexpr int PoolSize = 16;
Item* Pool() {
  // One static array serves the whole process: the addresses stay the same between calls, which
  // lets the Index functions turn a pointer back into its number by subtraction.
  static Item Items[PoolSize] = {{0}, {1}, {2},  {3},  {4},  {5},  {6},  {7},
                                 {8}, {9}, {10}, {11}, {12}, {13}, {14}, {15}};
  return Items;
}

// Each kind of container seen alike: Value(I) is the I-th value (0-based),
// Key(I) its key, Index(V) the I of a value, Null the null key. Values of
// maps carry a value that depends on the key, so that a value separated from
// its key shows.
template <class C> struct ElemKind {
  using Container = C;
  static Item* Value(int I) { return &Pool()[I]; }
  static const Item* Key(int I) { return &Pool()[I]; }
  static int Index(const Item* V) { return static_cast<int>(V - Pool()); }
  static constexpr const Item* Null = nullptr;
};
// The value mirrors the key: key 0 goes with item 15, key 3 with item 12. As the two indices add
// up to 15, an odd number, no item is ever its own value, so a mix-up of key and value shows in a
// comparison.
template <class C> struct PairKind {
  using Container = C;
  static ZorRange::Pair<Item, Item> Value(int I) { return {&Pool()[I], &Pool()[PoolSize - 1 - I]}; }
  static const Item* Key(int I) { return &Pool()[I]; }
  static int Index(ZorRange::Pair<Item, Item> V) { return static_cast<int>(V.Elem - Pool()); }
  static constexpr const Item* Null = nullptr;
};
// Tags start at 1 because 0 serves as the null key. Value(0) is tag 1 with pointer 0x100, Value(9)
// is tag 10 with pointer 0xA00. The pointers are made-up addresses to be compared and must never
// be followed.
template <class C> struct TagKind {
  using Container = C;
  using P = typename C::mapped_type;
  // mapped_type is the pointer type, while Tagged takes the type pointed to, hence
  // remove_pointer_t here and in Index.
  static ZorRange::Tagged<std::remove_pointer_t<P>> Value(int I) {
    return {static_cast<unsigned int>(I) + 1, reinterpret_cast<P>(std::uintptr_t{0x100} * (I + 1))};
  }
  static unsigned int Key(int I) { return static_cast<unsigned int>(I) + 1; }
  static int Index(ZorRange::Tagged<std::remove_pointer_t<P>> V) {
    return static_cast<int>(V.Tag) - 1;
  }
  static constexpr unsigned int Null = 0;
};

using Kinds = ::testing::Types<
    ElemKind<ZorPointerSet<Item>>, ElemKind<ZorPointerSet<Item, ZorMixedIndexTable>>,
    ElemKind<ZorPointerSet<Item, ClientTable>>, PairKind<ZorPointerMap<Item, Item>>,
    PairKind<ZorPointerMap<Item, Item, ZorMixedIndexTableWithAssoc>>, TagKind<ZorTagMap<ZorVertex>>,
    TagKind<ZorTagMap<ZorFace>>,
    TagKind<ZorTagMap<ZorVertex, ZorMixedIndex<ZorVertexTagVertexHashTable>>>>;

//===-- The concepts ----------------------------------------------------------===//

template <class C> constexpr bool IsStandardContainer() {
  using It = typename C::iterator;
  using Traits = std::iterator_traits<It>;
  // C++17 algorithms take both ends as one template parameter, so a separate sentinel type would
  // not compile with std::find_if or std::distance.
  static_assert(std::is_same_v<decltype(std::declval<const C&>().begin()),
                               decltype(std::declval<const C&>().end())>,
                "begin() and end() are of one type");
  static_assert(std::is_same_v<typename Traits::iterator_category, std::input_iterator_tag> &&
                    std::is_same_v<typename It::iterator_concept, std::bidirectional_iterator_tag>,
                "input for C++17 (values are made), bidirectional for C++20");
  // Dereferencing gives a value and not a reference into the container, so nothing can be changed
  // by assigning through a cursor. This is also what holds the C++17 category down to input.
  static_assert(std::is_same_v<typename Traits::reference, typename C::value_type>);
  static_assert(std::is_nothrow_copy_constructible_v<It> && std::is_default_constructible_v<It>);
  static_assert(std::is_same_v<decltype(--std::declval<It&>()), It&> &&
                std::is_same_v<decltype(std::declval<It&>()++), It>);
  // The move must be noexcept for std::vector to move its containers when it grows. Otherwise it
  // would copy them, since they are copyable.
  static_assert(std::is_copy_constructible_v<C> && std::is_copy_assignable_v<C> &&
                std::is_nothrow_move_constructible_v<C> && std::is_nothrow_move_assignable_v<C>);
#if __cplusplus >= 202002L
  static_assert(std::bidirectional_iterator<It>);
  // The const form is asked for because a walk over a const container has to offer the same
  // strength as one over a container that can be changed.
  static_assert(std::ranges::bidirectional_range<const C> && std::ranges::common_range<C>);
  static_assert(std::ranges::sized_range<const C>);
  static_assert(std::ranges::viewable_range<C&>);
#endif
  // The checks above are done when the template is instantiated. The result true only lets a
  // static_assert at namespace scope trigger that for a given container.
  return true;
}
static_assert(IsStandardContainer<ZorPointerSet<Item>>());
// A const element type and a table derived by a client are checked together here, since both pass
// through the template parameters.
static_assert(IsStandardContainer<ZorPointerSet<const Item, ClientTable>>());
static_assert(IsStandardContainer<ZorPointerMap<Item, const Item>>());
static_assert(IsStandardContainer<ZorPointerMap<Item, Item, ZorMixedIndexTableWithAssoc>>());
static_assert(IsStandardContainer<ZorTagMap<ZorVertex>>());
static_assert(IsStandardContainer<ZorTagMap<ZorFace>>());
static_assert(
    IsStandardContainer<ZorTagMap<ZorVertex, ZorMixedIndex<ZorVertexTagVertexHashTable>>>());
#if __cplusplus >= 202002L
// Elements and Tags give ranges over a bare table without a typed container around it, and these
// have to meet the range concepts as well.
static_assert(
    std::ranges::bidirectional_range<decltype(ZorRange::Elements(std::declval<ZorHashTable&>()))>);
static_assert(
    std::ranges::sized_range<decltype(ZorRange::Tags(std::declval<ZorFaceTagFaceHashTable&>()))>);
#endif
static_assert(
    std::is_same_v<ZorPointerSet<Item>::iterator,
                   decltype(ZorRange::Elements<Item>(std::declval<ZorHashTable&>()).begin())>,
    "the raw ranges take the containers' cursor");

//===-- The suite -------------------------------------------------------------===//

// The cursor before It. std::prev takes the C++17 category, input, which
// has no way back; the cursor's own -- has.
template <class It> It Prev(It At) { return --At; }

template <class Kind> class StandardContainerTest : public ::testing::Test {
protected:
  using C = typename Kind::Container;
  // N has to stay within the pool. The keys are distinct, so each insertion must report a new
  // element, and the result holds 0..N-1 in that order.
  static C Filled(int N) {
    C Made;
    for (int I = 0; I < N; ++I)
      EXPECT_TRUE(Made.insert(Kind::Value(I)).second);
    return Made; // moved out: a container can be returned
  }
  // Turns a walk into plain numbers, so that one vector comparison checks the content and the
  // order together, whatever the kind of container.
  static std::vector<int> Indices(const C& Walked) {
    std::vector<int> Seen;
    for (auto Value : Walked)
      Seen.push_back(Kind::Index(Value));
    return Seen;
  }
  // The numbers From up to but not including To: Run(0, 4) is {0, 1, 2, 3}, and Run(0, 0) is
  // empty, which matches Filled(0).
  static std::vector<int> Run(int From, int To) {
    std::vector<int> Numbers;
    for (int I = From; I < To; ++I)
      Numbers.push_back(I);
    return Numbers;
  }
  static int BucketCount(const C& Of) { return ZorAtomLayout::Table::BucketCount(Of.Raw()); }
};
struct KindNames {
  template <class Kind> static std::string GetName(int Index) {
    // The names follow the order of Kinds, one for each of its eight entries. A kind added there
    // needs its name at the same place here, or Index would run past the array.
    static const char* const Names[] = {"Set",      "MixedSet",   "ClientSet", "Map",
                                        "MixedMap", "VertexTags", "FaceTags",  "MixedTags"};
    return Names[Index];
  }
};
TYPED_TEST_SUITE(StandardContainerTest, Kinds, KindNames);

TYPED_TEST(StandardContainerTest, StandardAlgorithmsAndReverseWalks) {
  using Kind = TypeParam;
  // The container is const, so everything below has to work through the const members.
  const auto C = this->Filled(5);
  const auto Is = [](int I) { return [I](auto V) { return Kind::Index(V) == I; }; };
  EXPECT_EQ(std::distance(C.begin(), C.end()), 5);
  EXPECT_EQ(C.size(), 5u);
  // Found moves from 3 back to 2. The postfix ++ then gives the old place, 2, and leaves Found on
  // 3, which the next four checks follow step by step.
  auto Found = std::find_if(C.begin(), C.end(), Is(3));
  ASSERT_TRUE(Found != C.end());
  EXPECT_EQ(Kind::Index(*Found), 3);
  EXPECT_EQ(Kind::Index(*--Found), 2) << "-- follows the order back";
  EXPECT_EQ(Kind::Index(*Found++), 2);
  EXPECT_EQ(Kind::Index(*Found), 3);
  // Of 0..4 the even ones are 0, 2 and 4, hence 3.
  EXPECT_EQ(std::count_if(C.begin(), C.end(), [](auto V) { return Kind::Index(V) % 2 == 0; }), 3);
  // Building a vector from the two cursors uses them as plain input iterators, and the values must
  // outlive the walk as independent copies.
  const std::vector<typename Kind::Container::value_type> Copied(C.begin(), C.end());
  ASSERT_EQ(Copied.size(), 5u);
  for (int I = 0; I < 5; ++I)
    EXPECT_TRUE(Copied[I] == Kind::Value(I)) << I;

  std::vector<int> Backwards;
  for (auto It = C.rbegin(); It != C.rend(); ++It)
    Backwards.push_back(Kind::Index(*It));
  EXPECT_EQ(Backwards, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(Kind::Index(*Prev(C.end())), 4) << "--end() is the last element";
  EXPECT_TRUE(C.cbegin() == C.begin() && C.cend() == C.end() && C.crbegin() == C.rbegin());

#if __cplusplus >= 202002L
  EXPECT_EQ(Kind::Index(*std::ranges::find_if(C, Is(4))), 4);
#if ZOR_TEST_VIEWS
  std::vector<int> Transformed;
  for (int I :
       C | std::views::transform([](auto V) { return Kind::Index(V); }) | std::views::reverse)
    Transformed.push_back(I);
  EXPECT_EQ(Transformed, (std::vector<int>{4, 3, 2, 1, 0}));
#endif
  EXPECT_EQ(std::ranges::distance(C), 5);
  EXPECT_EQ(Kind::Index(*std::ranges::prev(C.end())), 4);
#endif

  // Nothing was ever inserted here, so both walks must end at once without an element to start
  // from.
  const typename Kind::Container Empty;
  EXPECT_TRUE(Empty.begin() == Empty.end());
  EXPECT_TRUE(Empty.rbegin() == Empty.rend());
  EXPECT_TRUE(Empty.empty() && Empty.IsEmpty());
}

TYPED_TEST(StandardContainerTest, CopiesAreEqualAndIndependent) {
  using Kind = TypeParam;
  // A count of 1000 is far from the default of 31, so a copy that fell back to the default would
  // show in the checks of the bucket count.
  typename Kind::Container Presized(1000);
  for (int I = 0; I < 6; ++I)
    Presized.insert(Kind::Value(I));
  // Taking 2 out and putting it back moves it to the end, giving 0, 1, 3, 4, 5, 2. The order now
  // differs from that of the keys, so a copy that rebuilt it in key order would be noticed.
  Presized.erase(Kind::Key(2)); // a removal in the middle of the order
  Presized.insert(Kind::Value(2));

  auto Copy = Presized;
  EXPECT_EQ(this->Indices(Copy), (std::vector<int>{0, 1, 3, 4, 5, 2})) << "insertion order kept";
  EXPECT_TRUE(Copy == Presized);
  EXPECT_EQ(this->BucketCount(Copy), 1000) << "the same bucket count";
  // The copy changes in both ways, by a removal and by an insertion, to 1, 3, 4, 5, 2, 9. Shared
  // state would show in the source after either.
  Copy.erase(Kind::Key(0));
  Copy.insert(Kind::Value(9));
  EXPECT_EQ(this->Indices(Presized), (std::vector<int>{0, 1, 3, 4, 5, 2}))
      << "the source untouched";
  EXPECT_TRUE(Copy != Presized);

  // The target already holds three values and was made without a count, so the assignment has to
  // replace both its content and its bucket count.
  auto Assigned = this->Filled(3);
  Assigned = Presized;
  EXPECT_TRUE(Assigned == Presized);
  EXPECT_EQ(this->BucketCount(Assigned), 1000);
  auto& Same = Assigned;
  Assigned = Same;
  EXPECT_EQ(this->Indices(Assigned), this->Indices(Presized)) << "self-assignment keeps the values";
  // Clearing one side frees its atoms. If the two shared any, the other side would lose elements
  // or read freed memory.
  Assigned.clear();
  EXPECT_EQ(Presized.size(), 6u) << "copies share no atom";
}

// A Table with data of its own is copied value by value, not by exchanging
// the core's state: assigning a container to itself must not clear it first.
class TableWithData : public ZorHashTable {
public:
  using ZorHashTable::ZorHashTable;
  // The member just has to exist, as it makes the class more than the bare ZorHashTable. Its value
  // is not read here.
  int Note = 0;
};

TEST(StandardContainerCopyTest, ATableWithDataOfItsOwnIsCopiedValueByValue) {
  Item* P = Pool();
  // The order 3, 1, 2 is not the order of the addresses, so the comparison below also catches
  // values that come back in another order.
  ZorPointerSet<Item, TableWithData> Set = {&P[3], &P[1], &P[2]};
  auto& Same = Set;
  Set = Same;
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
  // without them each comma in the list would split the macro's argument.
  EXPECT_TRUE((Set == ZorPointerSet<Item, TableWithData>{&P[3], &P[1], &P[2]}))
      << "self-assignment keeps the values";
  ZorPointerSet<Item, TableWithData> Other = {&P[5]};
  Set = Other;
  EXPECT_TRUE(Set == Other);
  EXPECT_EQ(Set.size(), 1u);
}

TYPED_TEST(StandardContainerTest, MovesAndSwapsEmptyTheSourceAndKeepItUsable) {
  using Kind = TypeParam;
  auto Source = this->Filled(4);
  // Taken before the move and compared after it: the cursor must then equal the begin of the new
  // owner, so the elements have to change hands rather than be made anew.
  const auto Before = Source.begin();
  auto Moved = std::move(Source);
  EXPECT_TRUE(Source.empty());
  EXPECT_TRUE(Source.begin() == Source.end());
  EXPECT_EQ(this->Indices(Moved), this->Run(0, 4));
  EXPECT_TRUE(Before == Moved.begin()) << "a cursor keeps its element";
  EXPECT_TRUE(Source.insert(Kind::Value(7)).second) << "the moved-from container stores again";
  EXPECT_EQ(this->Indices(Source), (std::vector<int>{7}));

  // The target is not empty before the move assignment, so its own two elements have to go as the
  // four arrive.
  auto Target = this->Filled(2);
  Target = std::move(Moved);
  EXPECT_TRUE(Moved.empty());
  EXPECT_FALSE(Moved.Contains(Kind::Key(0))) << "the target's old values are gone, not handed over";
  EXPECT_EQ(this->Indices(Target), this->Run(0, 4));

  swap(Target, Source); // found by argument-dependent lookup
  EXPECT_EQ(this->Indices(Target), (std::vector<int>{7}));
  EXPECT_EQ(this->Indices(Source), this->Run(0, 4));
  // These two swaps cancel each other: std::swap gives Target 0..3, and the member swap gives it 7
  // back. If one of them did nothing, Target would end with 0..3.
  std::swap(Target, Source);
  Target.swap(Source);
  EXPECT_EQ(this->Indices(Target), (std::vector<int>{7}));
  EXPECT_TRUE(Source.Contains(Kind::Key(3)) && !Source.Contains(Kind::Key(7)));

  // The containers hold 0 to 8 elements, so the moves made as the vector grows include that of an
  // empty container.
  std::vector<typename Kind::Container> Many;
  for (int I = 0; I < 9; ++I) // grows, moving the containers held
    Many.push_back(this->Filled(I));
  for (int I = 0; I < 9; ++I)
    EXPECT_EQ(this->Indices(Many[I]), this->Run(0, I));
}

TYPED_TEST(StandardContainerTest, AWalkWhileInsertingReachesTheNewElements) {
  using Kind = TypeParam;
  // Bucket count 1: every insertion of the walk doubles the array.
  typename Kind::Container C(1);
  C.insert(Kind::Value(0));
  std::vector<int> Seen;
  // The range-for asks for end() once, before the first insertion. The walk therefore needs that
  // end cursor to stay valid and to remain the end while elements are added and the array is
  // replaced.
  for (auto Value : C) {
    const int I = Kind::Index(Value);
    Seen.push_back(I);
    // The limit ends the walk: at 0 it inserts 1, at 8 it inserts 9, and at 9 nothing, so ten
    // elements are seen.
    if (I < 9)
      C.insert(Kind::Value(I + 1)); // after the element under the cursor, the last
  }
  EXPECT_EQ(Seen, this->Run(0, 10));
  EXPECT_GT(this->BucketCount(C), 1);
}

TYPED_TEST(StandardContainerTest, EraseAtEveryPosition) {
  using Kind = TypeParam;
  constexpr int N = 5;
  for (int At = 0; At < N; ++At) {
    SCOPED_TRACE(At);
    auto C = this->Filled(N);
    // The positions run over the first, the inner and the last element, where the links to mend
    // differ. For At = 2 the result stands on 3, for At = 4 it is the end.
    const auto Next = C.erase(std::next(C.begin(), At));
    if (At + 1 < N)
      EXPECT_EQ(Kind::Index(*Next), At + 1) << "the cursor on the one that followed";
    else
      EXPECT_TRUE(Next == C.end());
    std::vector<int> Rest = this->Run(0, N);
    Rest.erase(Rest.begin() + At);
    EXPECT_EQ(this->Indices(C), Rest);
    EXPECT_EQ(C.size(), static_cast<std::size_t>(N - 1));
    // The forward walk alone would not notice a wrong link to the previous element, so the order
    // is read from the back as well.
    std::vector<int> Backwards;
    for (auto It = C.rbegin(); It != C.rend(); ++It)
      Backwards.push_back(Kind::Index(*It));
    EXPECT_EQ(Backwards, std::vector<int>(Rest.rbegin(), Rest.rend())) << "the back links too";
  }
  auto C = this->Filled(N);
  // The range runs from 1 up to but not including 4, so 1, 2 and 3 go. The cursor given back
  // stands on 4, the element that ended the range and is now the last.
  EXPECT_TRUE(C.erase(std::next(C.begin()), Prev(C.end())) == Prev(C.end()));
  EXPECT_EQ(this->Indices(C), (std::vector<int>{0, 4}));
  // The first call removes the element and the second finds no such key, so the result is the
  // number of elements removed, 1 and then 0.
  EXPECT_EQ(C.erase(Kind::Key(4)), 1u);
  EXPECT_EQ(C.erase(Kind::Key(4)), 0u);
  EXPECT_TRUE(C.erase(C.begin(), C.end()) == C.end());
  EXPECT_TRUE(C.empty());
}

TYPED_TEST(StandardContainerTest, LookupsOfPresentAbsentAndNullKeys) {
  using Kind = TypeParam;
  auto C = this->Filled(4);
  // These are the first and the last element stored. GetIndex counts from 1, so element 3 is at 4,
  // which leaves 0 free to mean absent.
  for (int I : {0, 3}) {
    EXPECT_TRUE(C.contains(Kind::Key(I)) && C.Contains(Kind::Key(I)));
    EXPECT_EQ(C.count(Kind::Key(I)), 1u);
    ASSERT_TRUE(C.find(Kind::Key(I)) != C.end());
    EXPECT_TRUE(*C.find(Kind::Key(I)) == Kind::Value(I));
    EXPECT_EQ(C.GetIndex(Kind::Key(I)), I + 1);
  }
  // Null has the same type as a key, so both fit in one list. It counts as absent here because no
  // null key has been stored yet.
  for (auto Absent : {Kind::Key(9), Kind::Null}) {
    EXPECT_FALSE(C.contains(Absent) || C.Contains(Absent));
    EXPECT_EQ(C.count(Absent), 0u);
    EXPECT_TRUE(C.find(Absent) == C.end());
    EXPECT_EQ(C.GetIndex(Absent), 0);
  }
  // Starts from an ordinary value and clears just its key, by the member that the kind of value
  // has. For the maps the mapped pointer stays non-null, so the key alone is what is tested.
  auto Null = Kind::Value(0);
  if constexpr (std::is_pointer_v<decltype(Null)>)
    Null = nullptr;
  else if constexpr (std::is_same_v<decltype(Kind::Null), const unsigned int>)
    Null.Tag = 0;
  else
    Null.Elem = nullptr;
  // A null key can be stored and found like another and takes the last place. Removal by key is
  // the exception: it reports 0 and leaves the element in.
  const auto [At, New] = C.insert(Null);
  EXPECT_TRUE(New);
  EXPECT_TRUE(At == Prev(C.end()));
  EXPECT_TRUE(C.find(Kind::Null) == At);
  EXPECT_EQ(C.count(Kind::Null), 1u);
  EXPECT_EQ(C.erase(Kind::Null), 0u) << "the null key is not removed by key";
  const auto [Again, Stored] = C.insert(Kind::Value(1));
  EXPECT_FALSE(Stored);
  EXPECT_TRUE(Again == std::next(C.begin())) << "insert of a present key gives its cursor";
}

TYPED_TEST(StandardContainerTest, FrontAndBack) {
  using Kind = TypeParam;
  auto One = this->Filled(1);
  EXPECT_TRUE(One.front() == Kind::Value(0) && One.back() == Kind::Value(0));
  One.insert(Kind::Value(1));
  EXPECT_TRUE(One.front() == Kind::Value(0) && One.back() == Kind::Value(1));
  // With the first of two elements gone, the remaining one has to serve as front and back at once.
  One.erase(One.begin());
  EXPECT_TRUE(One.front() == Kind::Value(1) && One.back() == Kind::Value(1));
}

TYPED_TEST(StandardContainerTest, EqualityIsTheSameValuesInTheSameOrder) {
  using Kind = TypeParam;
  using C = typename Kind::Container;
  // The same three values are then built from a pair of iterators, a list with a repeat, an
  // inserter and an insert of a list, and all of these must give an equal container.
  const C A = {Kind::Value(0), Kind::Value(1), Kind::Value(2)};
  const std::vector<typename C::value_type> Values = {Kind::Value(0), Kind::Value(1),
                                                      Kind::Value(2)};
  EXPECT_TRUE(A == C(Values.begin(), Values.end()));
  EXPECT_TRUE((A == C{Kind::Value(0), Kind::Value(1), Kind::Value(2), Kind::Value(1)}))
      << "a repeated key is stored once";
  EXPECT_TRUE((A != C{Kind::Value(0), Kind::Value(2), Kind::Value(1)})) << "order counts";
  EXPECT_TRUE((A != C{Kind::Value(0), Kind::Value(1)}));
  EXPECT_TRUE((A != C{Kind::Value(0), Kind::Value(1), Kind::Value(3)}));
  C Inserted;
  // std::inserter calls insert with a position and a value, then steps on from the cursor it gets
  // back. The container must accept that form and return a cursor that can be advanced.
  std::copy(Values.begin(), Values.end(), std::inserter(Inserted, Inserted.end()));
  EXPECT_TRUE(A == Inserted);
  C Other(7);
  Other.insert({Kind::Value(0), Kind::Value(1), Kind::Value(2)});
  EXPECT_TRUE(A == Other) << "the bucket count is not compared";
}

//===-- What the maps add -------------------------------------------------------===//

TEST(StandardContainerTest, MapsCompareTheirValuesAndThrowOnAbsentKeysInAt) {
  Item* P = Pool();
  // The second entry maps to null on purpose: at has to tell a key stored with null, which gives
  // null, from an absent key, which throws.
  const ZorPointerMap<Item, Item> A = {{&P[0], &P[1]}, {&P[2], nullptr}};
  EXPECT_TRUE((A != ZorPointerMap<Item, Item>{{&P[0], &P[1]}, {&P[2], &P[3]}}));
  EXPECT_EQ(A.at(&P[0]), &P[1]);
  EXPECT_EQ(A.at(&P[2]), nullptr) << "stored as null";
  EXPECT_THROW(A.at(&P[3]), std::out_of_range);

  // The face pointer is an item's address under another type. It is compared and never followed.
  const ZorTagMap<ZorFace> Tags = {{1, nullptr}, {2, reinterpret_cast<ZorFace*>(P)}};
  EXPECT_TRUE((Tags != ZorTagMap<ZorFace>{{1, nullptr}, {2, nullptr}}));
  EXPECT_EQ(Tags.at(2), reinterpret_cast<ZorFace*>(P));
  EXPECT_THROW(Tags.at(3), std::out_of_range);
}

TEST(StandardContainerTest, TagMapsHaveFindOrInsertAndPositions) {
  ZorTagMap<ZorVertex> M;
  // Makes recognisable pointers out of numbers. They are not addresses of real vertices and must
  // not be dereferenced.
  const auto V = [](std::uintptr_t Value) { return reinterpret_cast<ZorVertex*>(Value); };
  int Made = 0;
  const auto Make = [&] {
    ++Made;
    return V(0x500);
  };
  // The first call finds no tag 5, runs Make and stores its result. The second finds it and gives
  // the stored pointer back without running Make, so Made stays 1.
  EXPECT_EQ(M.FindOrInsert(5, Make), V(0x500));
  EXPECT_EQ(M.FindOrInsert(5, Make), V(0x500));
  EXPECT_EQ(Made, 1) << "Make runs for a new tag only";
  EXPECT_TRUE(M.InsertOrAssign(7, V(0x700)));
  // Positions count from 1 in insertion order: tag 5 is at 1 and tag 7 at 2. With two entries, 3
  // lies past the end and 0 before the start, and both give an empty result instead of an entry.
  ASSERT_TRUE(M.GetElemAndAssoc(2));
  EXPECT_EQ(M.GetElemAndAssoc(2)->Tag, 7u);
  EXPECT_EQ(M.GetElemAndAssoc(2)->Pointer, V(0x700));
  EXPECT_FALSE(M.GetElemAndAssoc(3));
  EXPECT_FALSE(M.GetElemAndAssoc(0));
  EXPECT_EQ(M.GetIndex(7), 2) << "GetIndex takes a tag";
}

} // namespace

namespace {

// 0 is the default count, a count beyond ZorBucketCount::MaxCount is
// MaxCount: no count makes a container that refuses its insertions. Nothing
// is allocated before the first insertion, so MaxCount is only looked at.
TEST(StandardContainerCountTest, NoCountMakesADeadContainer) {
  const auto Buckets = [](const auto& C) { return ZorAtomLayout::Table::BucketCount(C.Raw()); };
  constexpr std::size_t Max = ZorBucketCount::MaxCount;
  struct Case {
    std::size_t Count;
    int Buckets;
  };
  // The last two counts do not fit a 32-bit int: 2^31 is one too large, and the largest size_t
  // would become -1 if narrowed. The limit must therefore be applied while the count is still a
  // size_t.
  const Case Cases[] = {
      {0, 31},
      {1, 1},
      {Max, static_cast<int>(Max)},
      {Max + 1, static_cast<int>(Max)},
      {std::size_t{1} << 31, static_cast<int>(Max)},
      {static_cast<std::size_t>(-1), static_cast<int>(Max)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Count);
    EXPECT_EQ(Buckets(ZorPointerSet<Item>(C.Count)), C.Buckets);
    EXPECT_EQ(Buckets(ZorPointerMap<Item, Item, ZorMixedIndexTableWithAssoc>(C.Count)), C.Buckets);
    EXPECT_EQ(Buckets(ZorTagMap<ZorFace>(C.Count)), C.Buckets);
  }
  // The table above checks the number alone. These insertions show that a container made with
  // count 0 does store elements.
  ZorPointerSet<Item> Zero(0);
  EXPECT_TRUE(Zero.Insert(Pool()));
  ZorTagMap<ZorVertex> ZeroTags(0);
  EXPECT_TRUE(ZeroTags.Insert(1, nullptr));
}

} // namespace

namespace {

// Overwrites what each removal frees: the next allocation of an atom's size
// takes the freed block back (the allocator's most recent free of that
// size) and zeroes it. A walk that reads the removed atom after the
// removal then finds null links and stops early, in a plain build too.
template <class Base> class ScribblingTable : public Base {
public:
  using Base::Base;
  // The base has to remove first, since the freed block is what the allocation below wants back.
  // The scribbling takes effect for removals that go through this virtual function.
  void Remove(const void* Element) override {
    Base::Remove(Element);
    // Assoc is used as the index of a pointer-sized slot, so one more than it is the number of
    // slots up to and including it. The size has to match that of the freed atom for the allocator
    // to hand the same block back.
    constexpr std::size_t AtomBytes = (ZorAtomLayout::Assoc + 1) * sizeof(void*);
    void* Reused = ::operator new(AtomBytes);
    std::memset(Reused, 0, AtomBytes);
    ::operator delete(Reused);
  }
};

TEST(StandardContainerRemovalTest, RemovalsWhileWalkingNeverReadTheRemovedAtom) {
  Item* P = Pool();
  for (bool UseErase : {false, true}) {
    SCOPED_TRACE(UseErase ? "erase" : "RemoveIf");
    // The even items 0, 2 and 4 are the first, the middle and the last element, so the removals
    // touch both ends of the order. Three go, and 1 and 3 remain.
    ZorPointerSet<Item, ScribblingTable<ZorHashTable>> Set = {&P[0], &P[1], &P[2], &P[3], &P[4]};
    ZorPointerMap<Item, Item, ScribblingTable<ZorHashTableWithAssoc>> Map = {
        {&P[0], &P[0]}, {&P[1], &P[1]}, {&P[2], &P[2]}, {&P[3], &P[3]}, {&P[4], &P[4]}};
    const auto EvenSet = [](const Item* E) { return E->Id % 2 == 0; };
    const auto EvenMap = [](ZorRange::Pair<Item, Item> E) { return E.Elem->Id % 2 == 0; };
    if (UseErase) {
      // The loop has no increment of its own: erase gives the cursor to go on from, and std::next
      // is used just when the element stays. Advancing It after its element was erased would read
      // the freed atom.
      for (auto It = Set.begin(); It != Set.end();)
        It = EvenSet(*It) ? Set.erase(It) : std::next(It);
      for (auto It = Map.begin(); It != Map.end();)
        It = EvenMap(*It) ? Map.erase(It) : std::next(It);
    } else {
      EXPECT_EQ(Set.RemoveIf(EvenSet), 3);
      EXPECT_EQ(Map.RemoveIf(EvenMap), 3);
    }
    // decltype(Set) builds the expected container over the same scribbling table, as the
    // comparison is made between containers of one type.
    EXPECT_TRUE((Set == decltype(Set){&P[1], &P[3]}));
    EXPECT_TRUE((Map == decltype(Map){{&P[1], &P[1]}, {&P[3], &P[3]}}));
  }
}

} // namespace
