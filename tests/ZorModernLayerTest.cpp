//===- ZorModernLayerTest.cpp - The header-only layer over the tables ------===//
//
// The iterator handle, the ranges and the typed wrappers: what each gives
// back, that every walk releases its iterator however the loop ends, that
// the bool results say exactly what the table did, and that the signatures
// keep const pointers const. The allocation injector's counters show an
// iterator's memory going back.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "ZorTestTables.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorIteratorHandle.h"
#include "ZorMixedIndex.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorRange.h"
#include "ZorTagMap.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using AllocationFailureInjector::Scope;
using ZorTest::Ptr;

namespace {

// Items serve as keys and values by address, so two of them with equal contents are still
// different elements. Id is read in the mixed-index map test alone, where it equals the insertion
// number.
struct Item {
  int Id;
};

// Pointer values stand in for vertices and faces; they are never read.
ZorVertex* VertexAt(std::uintptr_t Value) { return reinterpret_cast<ZorVertex*>(Value); }

//===-- Signatures ------------------------------------------------------------===//

template <class Set, class Arg, class = void> struct CanInsert : std::false_type {};
// Chosen only if Set has an Insert that accepts an Arg; otherwise substitution fails quietly and
// the primary template's false stands. That turns a call that must not compile into a value a
// static_assert can test.
template <class Set, class Arg>
struct CanInsert<Set, Arg, std::void_t<decltype(std::declval<Set&>().Insert(std::declval<Arg>()))>>
    : std::true_type {};

static_assert(!std::is_copy_constructible_v<ZorIteratorHandle<ZorHashTableIterator>> &&
                  std::is_nothrow_move_constructible_v<ZorIteratorHandle<ZorHashTableIterator>>,
              "the handle is move-only");
// Were the const pointer accepted, GetElem would hand it back as a plain Item*, and the const
// would be lost on the way through the set.
static_assert(CanInsert<ZorPointerSet<Item>, Item*>::value &&
                  !CanInsert<ZorPointerSet<Item>, const Item*>::value,
              "a const pointer does not go into a set of mutable ones");
static_assert(CanInsert<ZorPointerSet<const Item>, const Item*>::value, "");
static_assert(std::is_same_v<decltype(std::declval<const ZorPointerSet<const Item>&>().GetElem(1)),
                             const Item*>,
              "a set of const pointers gives const pointers back");
// Key and value carry their constness separately: here the keys are mutable and only the values
// come back const. The expression sits in decltype, so no map is built and nothing is looked up.
static_assert(
    std::is_same_v<decltype(std::declval<const ZorPointerMap<Item, const Item>&>().Find(nullptr)),
                   const Item*>,
    "");
static_assert(std::is_same_v<decltype(*ZorRange::Elements(std::declval<ZorHashTable&>()).begin()),
                             const void*>,
              "untyped elements come out as they went in");

//===-- ZorIteratorHandle ---------------------------------------------------===//

TEST(ZorIteratorHandleTest, ReleasesItsOneReferenceOnEveryPath) {
  // The counts below include the iterator's memory only if the injector serves the library's
  // allocations. Without that, the first expectation of 1 would fail with nothing wrong in the
  // handle.
  if (!AllocationFailureInjector::ServesTheLibrary)
    GTEST_SKIP() << AllocationFailureInjector::NotServingTheLibrary;
  ZorHashTable T;
  T.Insert(Ptr(1));
  T.Insert(Ptr(2));
  // Opened after the two insertions, so the table's own atoms stay out of the count and Leaked()
  // shows just the iterators made from here on.
  const Scope Balance;
  {
    ZorIteratorHandle It(T);
    static_assert(std::is_same_v<decltype(It), ZorIteratorHandle<ZorHashTableIterator>>);
    EXPECT_EQ(Balance.Leaked(), 1);
    ZorIteratorHandle<ZorHashTableIterator> Moved(std::move(It));
    EXPECT_FALSE(It) << "a moved-from handle is empty";
    EXPECT_EQ(Moved->GetElem(), Ptr(1));
    // Same names Moved itself. An assignment that released the old iterator before taking the new
    // one would free the very iterator it is about to keep, and the reads below would touch freed
    // memory.
    ZorIteratorHandle<ZorHashTableIterator>& Same = Moved;
    Moved = std::move(Same); // self-move keeps the reference
    ASSERT_TRUE(Moved);
    ++*Moved;
    EXPECT_EQ(Moved->GetElem(), Ptr(2));
    // Two iterators are alive after this line: Moved's, standing on the second element, and a
    // fresh one on the first. The assignment must release the fresh one and take over the other,
    // so the count returns to 1 and Other reads Ptr(2), the position having come along.
    ZorIteratorHandle Other(T);
    Other = std::move(Moved); // releases Other's own iterator
    EXPECT_EQ(Balance.Leaked(), 1);
    EXPECT_EQ(Other->GetElem(), Ptr(2));
  }
  // Three handles were destroyed at the end of the block, but only Other still held an iterator.
  // The two moved-from ones must release nothing, or the same iterator would be freed twice.
  EXPECT_EQ(Balance.Leaked(), 0);

  try {
    ZorIteratorHandle It(T);
    throw std::runtime_error("leaving early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Balance.Leaked(), 0) << "unwinding releases too";

  // The handle adopts the reference GetIterator gives out and adds none of its own, which is why
  // AddRef on the next line reports 2 and not 3.
  ZorIteratorHandle<ZorHashTableIterator> Shared(T.GetIterator());
  EXPECT_EQ(Shared->AddRef(), 2); // a second holder
  ZorHashTableIterator* Raw = Shared.Detach();
  EXPECT_FALSE(Shared);
  // After Detach the raw pointer stands for both references, the adopted one and the added one.
  // One Release would leave the iterator allocated, and a third would reach into freed memory.
  Raw->Release();
  Raw->Release();
  EXPECT_EQ(Balance.Leaked(), 0) << "Detach hands the reference back unreleased";
}

TEST(ZorIteratorHandleTest, MayOutliveItsTable) {
  const Scope Balance;
  // Declared outside the inner block so that the table is destroyed first. Balance was opened
  // before either of them, so the final zero covers the table's atoms as well as the iterator.
  ZorIteratorHandle<ZorHashTableWithAssocIterator> It;
  {
    ZorHashTableWithAssoc T;
    T.Insert(Ptr(1), Ptr(2));
    It.Reset(T.GetIterator());
  }
  It.Reset(); // Release never reads the table
  EXPECT_EQ(Balance.Leaked(), 0);
}

//===-- ZorRange ------------------------------------------------------------===//

TEST(ZorRangeTest, WalksEveryTableKindInInsertionOrder) {
  ZorHashTable Set;
  ZorHashTableWithAssoc Assoc;
  ZorMixedIndexTableWithAssoc MixedAssoc;
  ZorVertexTagVertexHashTable Vertices;
  ZorFaceTagFaceHashTable Faces;
  // The values are out of numeric order, so a walk sorted by value would not pass for insertion
  // order. The 0 stores a null element, or tag 0, in the middle of the walk, where it must not be
  // taken for the end. Face tags run from 0xFFFFFFF0 to 0xFFFFFFF9 and do not wrap.
  for (std::uintptr_t E : {5, 0, 3, 9, 4}) {
    Set.Insert(Ptr(E));
    Assoc.Insert(Ptr(E), E == 3 ? nullptr : Ptr(E + 100));
    MixedAssoc.Insert(Ptr(E * 64), Ptr(E));
    Vertices.Insert(static_cast<unsigned int>(E), VertexAt(E + 100));
    Faces.Insert(static_cast<unsigned int>(E) + 0xFFFFFFF0u, reinterpret_cast<ZorFace*>(E));
  }
  // 9 goes from between 3 and 4, so these three tables must close the gap without disturbing the
  // rest. MixedAssoc and Faces keep it, and their expected lists still have five entries.
  Set.Remove(Ptr(9));
  Assoc.Remove(Ptr(9));
  Vertices.Remove(9);

  std::vector<const void*> Elements;
  for (const void* E : ZorRange::Elements(Set))
    Elements.push_back(E);
  EXPECT_EQ(Elements, (std::vector<const void*>{Ptr(5), Ptr(0), Ptr(3), Ptr(4)}));

  std::vector<std::pair<const void*, void*>> Pairs;
  for (auto [E, A] : ZorRange::Pairs(Assoc))
    Pairs.emplace_back(E, A);
  const std::vector<std::pair<const void*, void*>> WantPairs = {
      {Ptr(5), const_cast<void*>(Ptr(105))},
      {Ptr(0), const_cast<void*>(Ptr(100))},
      {Ptr(3), nullptr}, // a null associated pointer is a value, not the end
      {Ptr(4), const_cast<void*>(Ptr(104))}};
  EXPECT_EQ(Pairs, WantPairs);

  // Each key is E * 64 and its value E, so a matching pair sums to E * 65: for 5 that is 320 + 5 =
  // 325. A key joined to another key's value gives a different sum.
  std::vector<std::uintptr_t> Mixed;
  for (auto [E, A] : ZorRange::Pairs<Item, Item>(MixedAssoc))
    Mixed.push_back(reinterpret_cast<std::uintptr_t>(E) + reinterpret_cast<std::uintptr_t>(A));
  EXPECT_EQ(Mixed, (std::vector<std::uintptr_t>{5 * 65, 0, 3 * 65, 9 * 65, 4 * 65}));

  std::vector<std::pair<unsigned int, ZorVertex*>> Tags;
  for (auto [Tag, Vertex] : ZorRange::Tags(Vertices))
    Tags.emplace_back(Tag, Vertex);
  const std::vector<std::pair<unsigned int, ZorVertex*>> WantTags = {
      {5u, VertexAt(105)}, {0u, VertexAt(100)}, {3u, VertexAt(103)}, {4u, VertexAt(104)}};
  EXPECT_EQ(Tags, WantTags);

  std::vector<unsigned int> FaceTags;
  for (const ZorRange::Tagged<ZorFace>& F : ZorRange::Tags(Faces)) {
    FaceTags.push_back(F.Tag);
    // The pointer was stored as E and the tag as E + 0xFFFFFFF0, so subtracting recovers E. This
    // catches a tag paired with the wrong face, which the list of tags alone would not show.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(F.Pointer), F.Tag - 0xFFFFFFF0u);
  }
  EXPECT_EQ(FaceTags, (std::vector<unsigned int>{0xFFFFFFF5u, 0xFFFFFFF0u, 0xFFFFFFF3u, 0xFFFFFFF9u,
                                                 0xFFFFFFF4u}))
      << "tags keep all 32 bits";
}

TEST(ZorRangeTest, EveryWalkIsNewAndReleasesItsIteratorHoweverItEnds) {
  if (!AllocationFailureInjector::ServesTheLibrary)
    GTEST_SKIP() << AllocationFailureInjector::NotServingTheLibrary;
  ZorHashTable T;
  for (std::uintptr_t E = 1; E <= 5; ++E)
    T.Insert(Ptr(E));
  // One range object serves all the loops below. Each loop has to start at the first element
  // again, even after an earlier one was left by break or by an exception.
  const auto Range = ZorRange::Elements(T);
  std::vector<const void*> Outer;
  // Outer receives six elements while Balance is counting. Reserving beforehand keeps the vector
  // from allocating in that time, so the final count of 1 is the table's alone.
  Outer.reserve(8);
  const Scope Balance;
  int Seen = 0;
  for (const void* E : Range) {
    if (E == Ptr(3))
      break;
    ++Seen;
  }
  EXPECT_EQ(Seen, 2);
  EXPECT_EQ(Balance.Leaked(), 0) << "break releases";
  try {
    for (const void* E : Range)
      if (E == Ptr(2))
        throw std::runtime_error("leaving early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Balance.Leaked(), 0) << "an exception releases";

  // Two walks of one range are independent; insertions during a walk are
  // reached at its end, as with the iterator itself.
  for (const void* E : Range) {
    Outer.push_back(E);
    // Only the first outer step enters here. The inner walk counts the 5 elements present and
    // leaves the outer position alone; then 6 is appended, and the outer walk, still at 1, goes on
    // to 6 as its sixth element.
    if (E == Ptr(1)) {
      int Inner = 0;
      for ([[maybe_unused]] const void* Other : Range)
        ++Inner;
      EXPECT_EQ(Inner, 5);
      T.Insert(Ptr(6));
    }
  }
  EXPECT_EQ(Outer.size(), 6u);
  EXPECT_EQ(Outer.back(), Ptr(6));
  EXPECT_EQ(Balance.Leaked(), 1) << "only the atom of 6 stays";

  ZorHashTable Empty;
  for ([[maybe_unused]] const void* E : ZorRange::Elements(Empty))
    ADD_FAILURE() << "an empty table yields nothing";
}

//===-- ZorPointerSet ---------------------------------------------------------===//

// Runs one random sequence on a set and on a model; every bool result and
// every lookup must match the model.
template <class Set> void AgreesWithAModel(unsigned Seed) {
  // Sized once and not grown, so the addresses used as elements stay valid. With only 40 items
  // over 2000 steps, repeated insertions and removals of absent elements come up often, and those
  // are the calls that must return false.
  std::vector<Item> Items(40);
  Set S;
  std::vector<Item*> Model; // in insertion order
  // mt19937 gives the same sequence for a seed on every platform, so the step number in a failure
  // message leads back to the same operation.
  std::mt19937 Random(Seed);
  for (int Step = 0; Step < 2000; ++Step) {
    Item* E = &Items[Random() % Items.size()];
    // Looked up before the table is touched, because the expected result depends on membership
    // before the call. Insert must return true exactly when the element is missing here, Remove
    // exactly when it is present.
    auto Found = std::find(Model.begin(), Model.end(), E);
    if (Random() % 3) {
      ASSERT_EQ(S.Insert(E), Found == Model.end()) << "step " << Step;
      if (Found == Model.end())
        Model.push_back(E);
    } else {
      ASSERT_EQ(S.Remove(E), Found != Model.end()) << "step " << Step;
      if (Found != Model.end())
        Model.erase(Found);
    }
    ASSERT_EQ(S.GetNbElems(), static_cast<int>(Model.size()));
  }
  std::vector<Item*> Walked;
  for (Item* E : S)
    Walked.push_back(E);
  EXPECT_EQ(Walked, Model);
  // Table positions start at 1 and the vector's at 0, hence the Position - 1. GetElem and GetIndex
  // are checked as inverses of each other.
  for (int Position = 1; Position <= S.GetNbElems(); ++Position) {
    EXPECT_EQ(S.GetElem(Position), Model[Position - 1]);
    EXPECT_EQ(S.GetIndex(Model[Position - 1]), Position);
  }
}

TEST(ZorPointerSetTest, BoolResultsSayWhatTheTableDid) {
  AgreesWithAModel<ZorPointerSet<Item>>(1);
  AgreesWithAModel<ZorPointerSet<Item, ZorMixedIndexTable>>(2);
}

TEST(ZorPointerSetTest, MissesNullAndRefusals) {
  Item A{1};
  ZorPointerSet<Item> S;
  EXPECT_TRUE(S.IsEmpty());
  EXPECT_EQ(S.GetElem(1), nullptr);
  // 0 can mean "absent" because positions start at 1. GetElem has no such spare value: it gives
  // null for a position past the end and, further down, for a stored null element, so Contains is
  // what tells the two apart.
  EXPECT_EQ(S.GetIndex(&A), 0);
  EXPECT_FALSE(S.Remove(&A));
  EXPECT_TRUE(S.Insert(nullptr));
  EXPECT_TRUE(S.Contains(nullptr));
  EXPECT_FALSE(S.Remove(nullptr)) << "a null element is never removed by element";
  EXPECT_TRUE(S.Insert(&A));
  EXPECT_EQ(S.GetElem(1), nullptr);
  EXPECT_EQ(S.GetElem(2), &A);
  // Removal by element refuses null, but clearing the whole set takes it out too.
  S.RemoveAll();
  EXPECT_TRUE(S.IsEmpty());

}

//===-- ZorPointerMap ---------------------------------------------------------===//

TEST(ZorPointerMapTest, LookupsInsertionAndRemoval) {
  Item K[4] = {{0}, {1}, {2}, {3}};
  Item V[4] = {{10}, {11}, {12}, {13}};
  ZorPointerMap<Item, Item> M;
  EXPECT_TRUE(M.Insert(&K[0], &V[0]));
  EXPECT_FALSE(M.Insert(&K[0], &V[1])) << "a present key keeps its value";
  EXPECT_EQ(M.Find(&K[0]), &V[0]);
  EXPECT_TRUE(M.Insert(&K[1], nullptr));

  EXPECT_EQ(M.Find(&K[1]), nullptr);
  // The two levels answer two questions: an empty optional means no such key, while an optional
  // holding null means the key is stored with a null value. Find returns null for both.
  EXPECT_EQ(M.Lookup(&K[1]), std::optional<Item*>(nullptr)) << "stored with null";
  EXPECT_EQ(M.Find(&K[2]), nullptr);
  EXPECT_EQ(M.Lookup(&K[2]), std::nullopt) << "absent";

  // The result says whether the key was new, not whether the call had an effect: false here still
  // replaces V[0] by V[2].
  EXPECT_FALSE(M.InsertOrAssign(&K[0], &V[2]));
  EXPECT_EQ(M.Find(&K[0]), &V[2]);
  EXPECT_TRUE(M.InsertOrAssign(&K[2], &V[2]));
  EXPECT_FALSE(M.ModifyAssoc(&K[3], &V[3]));
  EXPECT_FALSE(M.Contains(&K[3])) << "ModifyAssoc inserts nothing";
  EXPECT_TRUE(M.ModifyAssoc(&K[1], &V[1]));

  int Made = 0;
  auto Make = [&] {
    ++Made;
    return &V[3];
  };
  EXPECT_EQ(M.FindOrInsert(&K[1], Make), &V[1]);
  EXPECT_EQ(M.FindOrInsert(&K[3], Make), &V[3]);
  EXPECT_EQ(M.FindOrInsert(&K[3], Make), &V[3]);
  EXPECT_EQ(Made, 1) << "Make runs for a new key only";

  std::vector<std::pair<Item*, Item*>> Walked;
  for (auto [Key, Value] : M)
    Walked.emplace_back(Key, Value);
  // K[0] and K[1] were given new values after later keys had been inserted, yet keep their places:
  // assigning does not move a key to the end.
  const std::vector<std::pair<Item*, Item*>> Want = {
      {&K[0], &V[2]}, {&K[1], &V[1]}, {&K[2], &V[2]}, {&K[3], &V[3]}};
  EXPECT_EQ(Walked, Want);
  EXPECT_EQ(M.GetIndex(&K[2]), 3);
  ASSERT_TRUE(M.GetElemAndAssoc(4));
  EXPECT_EQ(M.GetElemAndAssoc(4)->Elem, &K[3]);
  EXPECT_EQ(M.GetElemAndAssoc(4)->Assoc, &V[3]);
  EXPECT_FALSE(M.GetElemAndAssoc(5));
  EXPECT_FALSE(M.GetElemAndAssoc(0));

  EXPECT_EQ(M.Take(&K[1]), std::optional<Item*>(&V[1]));
  EXPECT_EQ(M.Take(&K[1]), std::nullopt);
  EXPECT_TRUE(M.Remove(&K[0]));
  EXPECT_FALSE(M.Remove(&K[0]));
  EXPECT_EQ(M.GetNbElems(), 2);
  // Positions close up after removals: with K[1] and K[0] gone, K[3] moves from position 4 to 2.
  EXPECT_EQ(M.GetIndex(&K[3]), 2);

  EXPECT_TRUE(M.Insert(nullptr, &V[0]));
  EXPECT_EQ(M.Take(nullptr), std::nullopt) << "a null key is never removed by key";
  EXPECT_FALSE(M.Remove(nullptr));
  EXPECT_EQ(M.Find(nullptr), &V[0]);
}

TEST(ZorPointerMapTest, HeapKeysInAMixedIndexTable) {
  // The map holds the addresses of the Items. When this vector grows it moves the owning pointers
  // and not the Items, so keys inserted earlier stay valid.
  std::vector<std::unique_ptr<Item>> Keys;
  ZorPointerMap<Item, Item, ZorMixedIndexTableWithAssoc> M;
  for (int I = 0; I < 1000; ++I) {
    Keys.push_back(std::make_unique<Item>(Item{I}));
    // I / 2 is at most I, so the value is already in Keys when it is used. Neighbours share one,
    // as 6 and 7 both map to Keys[3], so a value does not identify its key.
    EXPECT_TRUE(M.Insert(Keys.back().get(), Keys[I / 2].get()));
  }
  for (int I = 0; I < 1000; ++I)
    ASSERT_EQ(M.Find(Keys[I].get()), Keys[I / 2].get());
  int Position = 0;
  for (auto [Key, Value] : M)
    ASSERT_EQ(Key->Id, Position++);
}

//===-- ZorTagMap -------------------------------------------------------------===//

template <class Map> void TagMapBehaves() {
  using P = std::remove_pointer_t<decltype(std::declval<Map&>().Find(0))>;
  // P comes from what Find returns, so the same body runs for vertices and faces. The made-up
  // addresses are compared and not read.
  auto At = [](std::uintptr_t Value) { return reinterpret_cast<P*>(Value); };
  Map M;
  EXPECT_EQ(M.Find(5), nullptr);
  EXPECT_EQ(M.Lookup(5), std::nullopt);
  EXPECT_TRUE(M.Insert(5u << 16, At(0x50)));
  EXPECT_FALSE(M.Insert(5u << 16, At(0x51)));
  EXPECT_EQ(M.Find(5u << 16), At(0x50));
  EXPECT_TRUE(M.Insert(9, nullptr));
  EXPECT_EQ(M.Lookup(9), std::optional<P*>(nullptr));
  EXPECT_TRUE(M.Insert(0xFFFFFFFFu, At(0xFF)));
  EXPECT_TRUE(M.Insert(0, At(0x1)));
  EXPECT_FALSE(M.Remove(0)) << "tag 0 is never removed by tag";
  EXPECT_EQ(M.Take(0), std::nullopt);
  EXPECT_TRUE(M.Contains(0));
  EXPECT_FALSE(M.InsertOrAssign(9, At(0x9)));
  EXPECT_TRUE(M.ModifyAssoc(5u << 16, At(0x55)));
  EXPECT_FALSE(M.ModifyAssoc(6, At(0x6)));
  // Insertion order was 5 << 16, 9, 0xFFFFFFFF, 0, which puts the largest tag third. The refused
  // duplicate took up no position.
  EXPECT_EQ(M.GetIndex(0xFFFFFFFFu), 3);

  std::vector<std::pair<unsigned int, P*>> Walked;
  for (auto [Tag, Pointer] : M)
    Walked.emplace_back(Tag, Pointer);
  const std::vector<std::pair<unsigned int, P*>> Want = {
      {5u << 16, At(0x55)}, {9u, At(0x9)}, {0xFFFFFFFFu, At(0xFF)}, {0u, At(0x1)}};
  EXPECT_EQ(Walked, Want);

  EXPECT_EQ(M.Take(9), std::optional<P*>(At(0x9)));
  EXPECT_TRUE(M.Remove(0xFFFFFFFFu));
  EXPECT_EQ(M.GetNbElems(), 2);
  M.RemoveAll();
  EXPECT_TRUE(M.IsEmpty()) << "RemoveAll takes tag 0 out";
}

TEST(ZorTagMapTest, TagsLookupsAndTagZero) {
  TagMapBehaves<ZorTagMap<ZorVertex>>();
  TagMapBehaves<ZorTagMap<ZorFace>>();
  TagMapBehaves<ZorTagMap<ZorVertex, ZorMixedIndex<ZorVertexTagVertexHashTable>>>();
}

} // namespace

namespace {

//===-- The tag tables' unsigned position forms -----------------------------===//

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
// They warn at compile time (tests/diagnostics) and otherwise read positions
// exactly as the int forms do.
TEST(TagTablePositionFormsTest, UnsignedArgumentsStillReadPositions) {
  ZorVertexTagVertexHashTable T;
  for (unsigned int Tag : {10u, 0u, 30u})
    T.Insert(Tag, VertexAt(Tag + 100));
  // The tags 10, 0 and 30 hold positions 1 to 3, so 0 and 4 lie just outside. 10 is a stored tag
  // but no position, and would succeed if the argument were read as a tag. 0x80000001 turns
  // negative when cast to int and must miss in both forms.
  for (unsigned int Position : {0u, 1u, 2u, 3u, 4u, 10u, 0x80000001u}) {
    SCOPED_TRACE(Position);
    // The two outputs start out different, so they can agree after the call only if the table
    // wrote them, on a miss too.
    void* Unsigned = const_cast<void*>(Ptr(0xBAD));
    void* Signed = nullptr;
    EXPECT_EQ(T.GetAssoc(Position, Unsigned), T.GetAssoc(static_cast<int>(Position), Signed));
    EXPECT_EQ(Unsigned, Signed);
    EXPECT_EQ(T.GetElem(std::size_t{Position}, Unsigned),
              T.GetElem(static_cast<int>(Position), Signed));
    EXPECT_EQ(Unsigned, Signed);
    void* UnsignedAssoc = nullptr;
    void* SignedAssoc = nullptr;
    EXPECT_EQ(T.GetElemAndAssoc(Position, Unsigned, UnsignedAssoc),
              T.GetElemAndAssoc(static_cast<int>(Position), Signed, SignedAssoc));
    EXPECT_EQ(Unsigned, Signed);
    EXPECT_EQ(UnsignedAssoc, SignedAssoc);
  }
  void* Assoc = nullptr;
  EXPECT_TRUE(T.GetAssoc(2u, Assoc));
  EXPECT_EQ(Assoc, VertexAt(100)) << "position 2 holds tag 0";
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace

//===-- Removing while walking ------------------------------------------------===//

namespace {

// The three wrappers seen alike: Add(C, I) stores the I-th key (0-based) and
// Of(Value) gives back the I of a walk's value. Keys are Pool() addresses (or
// the tags I + 1), so that a wrong walk shows as a wrong index.
Item* Pool() {
  // Static, so the addresses hold for the whole run and are shared by the tests. The pointer
  // subtraction in Of relies on every element lying in this one array.
  static Item Items[8] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
  return Items;
}
struct SetKind {
  using Container = ZorPointerSet<Item>;
  static void Add(Container& C, int I) { C.Insert(&Pool()[I]); }
  static bool Remove(Container& C, int I) { return C.Remove(&Pool()[I]); }
  static int Of(Item* P) { return static_cast<int>(P - Pool()); }
};
struct MapKind {
  using Container = ZorPointerMap<Item, Item, ZorMixedIndexTableWithAssoc>;
  static void Add(Container& C, int I) { C.Insert(&Pool()[I], &Pool()[7 - I]); }
  static bool Remove(Container& C, int I) { return C.Remove(&Pool()[I]); }
  static int Of(ZorRange::Pair<Item, Item> P) {
    EXPECT_EQ(P.Assoc, &Pool()[7 - (P.Elem - Pool())]) << "the value stays with its key";
    return static_cast<int>(P.Elem - Pool());
  }
};
struct TagKind {
  using Container = ZorTagMap<ZorVertex>;
  // Tags start at 1 because tag 0 cannot be removed by tag, which would upset the removal cases.
  static void Add(Container& C, int I) {
    C.Insert(static_cast<unsigned int>(I) + 1, VertexAt(0x100u * (I + 1)));
  }
  static bool Remove(Container& C, int I) { return C.Remove(static_cast<unsigned int>(I) + 1); }
  static int Of(ZorRange::Tagged<ZorVertex> T) { return static_cast<int>(T.Tag) - 1; }
};

// Kind has to be named by the caller, since it cannot be deduced from Kind::Container. Taking the
// container by const reference also checks that a const one can be walked.
template <class Kind> std::vector<int> Indices(const typename Kind::Container& C) {
  std::vector<int> Seen;
  for (auto Value : C)
    Seen.push_back(Kind::Of(Value));
  return Seen;
}

// Which of six elements go: the first, the last, the current and the next
// one together, every other one, all, none.
struct RemovalCase {
  const char* Name;
  // Distinct indices below NbRemovalElems: the list's size is compared with the number of elements
  // removed, so a duplicate or an index out of range would fail the test.
  std::vector<int> Gone;
};
const RemovalCase RemovalCases[] = {
    {"first", {0}},
    {"last", {5}},
    {"current and next", {2, 3}},
    {"every other", {1, 3, 5}},
    {"all", {0, 1, 2, 3, 4, 5}},
    {"none", {}},
};
// The case table is written for this number: "last" names index 5 and "all" lists 0 to 5. Changing
// it means changing those cases, and Pool() ends at 8.
constexpr int NbRemovalElems = 6;

bool Goes(const RemovalCase& Case, int I) {
  return std::find(Case.Gone.begin(), Case.Gone.end(), I) != Case.Gone.end();
}
// With an empty Gone list this gives 0 to 5, which the tests use as the full walk order.
std::vector<int> Kept(const RemovalCase& Case) {
  std::vector<int> Rest;
  for (int I = 0; I < NbRemovalElems; ++I)
    if (!Goes(Case, I))
      Rest.push_back(I);
  return Rest;
}
template <class Kind> void Fill(typename Kind::Container& C) {
  for (int I = 0; I < NbRemovalElems; ++I)
    Kind::Add(C, I);
}

template <class Kind> class RemoveWhileWalkingTest : public ::testing::Test {};
using WrapperKinds = ::testing::Types<SetKind, MapKind, TagKind>;
struct WrapperNames {
  template <class Kind> static std::string GetName(int) {
    if (std::is_same_v<Kind, SetKind>)
      return "Set";
    return std::is_same_v<Kind, MapKind> ? "Map" : "Tag";
  }
};
TYPED_TEST_SUITE(RemoveWhileWalkingTest, WrapperKinds, WrapperNames);

// Freed atoms are read by a walk that removes before it moves on: ASan and
// valgrind (memcheck step) see these tests as the place where that shows.
TYPED_TEST(RemoveWhileWalkingTest, RemoveIfTakesWhatMatchesAndKeepsTheOrder) {
  using Kind = TypeParam;
  for (const RemovalCase& Case : RemovalCases) {
    for (bool Free : {false, true}) {
      SCOPED_TRACE(std::string(Case.Name) + (Free ? ", free function" : ", member"));
      typename Kind::Container C;
      Fill<Kind>(C);
      // Filled by the predicate itself, so an element skipped after a removal, or asked about
      // twice, shows up even when the final contents are right.
      std::vector<int> Asked;
      auto Pred = [&](auto Value) {
        Asked.push_back(Kind::Of(Value));
        return Goes(Case, Kind::Of(Value));
      };
      const int Removed = Free ? ZorRange::RemoveIf(C, Pred) : C.RemoveIf(Pred);
      EXPECT_EQ(Removed, static_cast<int>(Case.Gone.size()));
      EXPECT_EQ(Asked, Kept(RemovalCase{"", {}})) << "each element is asked once, in order";
      EXPECT_EQ(Indices<Kind>(C), Kept(Case));
      EXPECT_EQ(C.GetNbElems(), NbRemovalElems - Removed);
    }
  }
}

TYPED_TEST(RemoveWhileWalkingTest, EraseHandsBackTheNextPosition) {
  using Kind = TypeParam;
  for (const RemovalCase& Case : RemovalCases) {
    SCOPED_TRACE(Case.Name);
    typename Kind::Container C;
    Fill<Kind>(C);
    std::vector<int> Visited;
    // No increment in the loop head, because erase already returns the next position and a further
    // ++ would skip an element. In "current and next", erasing 2 hands back 3, which is erased in
    // turn and hands back 4.
    for (auto It = C.begin(); It != C.end();) {
      const int I = Kind::Of(*It);
      Visited.push_back(I);
      if (Goes(Case, I))
        It = C.erase(std::move(It));
      else
        ++It;
    }
    EXPECT_EQ(Visited, Kept(RemovalCase{"", {}})) << "every element is reached once";
    EXPECT_EQ(Indices<Kind>(C), Kept(Case));
  }
}

TYPED_TEST(RemoveWhileWalkingTest, RemovingTheNextElementByKeyIsSkipped) {
  using Kind = TypeParam;
  typename Kind::Container C;
  Fill<Kind>(C);
  std::vector<int> Visited;
  for (auto Value : C) {
    const int I = Kind::Of(Value);
    Visited.push_back(I);
    // Standing on 2 the loop removes 3 and goes on to 4; there it removes 5 and the walk ends. An
    // iterator that had fetched its successor before the body ran would step onto a freed atom.
    if (I == 2 || I == 4) { // the next one, not the one under the cursor; 5 is the last
      EXPECT_TRUE(Kind::Remove(C, I + 1));
    }
  }
  EXPECT_EQ(Visited, (std::vector<int>{0, 1, 2, 4}));
  EXPECT_EQ(Indices<Kind>(C), (std::vector<int>{0, 1, 2, 4}));
}

TEST(RemoveWhileWalkingTest, TheNullElementAndTagZeroStayButTheWalkMovesOn) {
  Item A{1};
  ZorPointerSet<Item> S;
  S.Insert(nullptr);
  S.Insert(&A);
  // The predicate says yes to both elements, but the count covers only what really left the set,
  // so the null element is not in it.
  EXPECT_EQ(S.RemoveIf([](Item*) { return true; }), 1);
  EXPECT_TRUE(S.Contains(nullptr));
  // If erase stayed on an element it cannot remove, a loop of the form It = S.erase(std::move(It))
  // would not end.
  auto It = S.erase(S.begin());
  EXPECT_TRUE(It == S.end()) << "the cursor moved past the null element it could not remove";
  EXPECT_EQ(S.GetNbElems(), 1);

  ZorTagMap<ZorVertex> Tags;
  Tags.Insert(0, VertexAt(0x100));
  Tags.Insert(7, VertexAt(0x700));
  auto At = Tags.erase(Tags.begin());
  ASSERT_FALSE(At == Tags.end());
  EXPECT_EQ((*At).Tag, 7u);
  EXPECT_EQ(ZorRange::RemoveIf(Tags, [](auto) { return true; }), 1);
  EXPECT_EQ(Tags.Lookup(0), std::optional<ZorVertex*>(VertexAt(0x100)));
}

} // namespace
