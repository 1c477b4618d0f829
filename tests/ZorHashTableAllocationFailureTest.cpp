//===- ZorHashTableAllocationFailureTest.cpp - Out of memory, every point --===//
//
// Runs a realistic sequence of operations on each table family (insertions
// through two doublings, removals, the hand-back removal, iterators, RemoveAll
// and refilling) once for every allocation it makes, with that allocation
// throwing std::bad_alloc. A model of the table, kept without allocating,
// says what the table must hold after each step; on a failure it applies the
// documented partial effect of the interrupted step:
//
//   first bucket array  nothing stored; the table is still without buckets
//   atom                nothing stored (a bucket array made just before stays)
//   doubled array       the atom is stored and counted; the bucket count stays
//   iterator            no iterator; the table is unchanged
//
// After the failure the table must be whole, every live iterator must walk
// it correctly, the rest of the sequence must run normally, and destroying
// everything must release every allocation.
//
//===----------------------------------------------------------------------===//
#include "AllocationFailureInjector.h"
#include "TableSupport.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <type_traits>
#include <vector>

using AllocationFailureInjector::Scope;
using TableSupport::Exposed;
using TableSupport::IsWholeTable;
using TableSupport::Ptr;
using TableSupport::Value;

namespace {

//===-- Families ---------------------------------------------------------===//

// The bucket of an element at Count buckets: the core's index by its
// definition, a derived table's by asking the table (one without buckets
// allocates nothing, so the model may ask at any time).
template <class Kind> int BucketOf(const void* E, int Count) {
  struct Probe : Kind {
    explicit Probe(int Count) : Kind(static_cast<unsigned int>(Count)) {}
    int Index(const void* E) const { return this->EvalIndex(E); }
  };
  return Probe(Count).Index(E);
}
int ModuloBucketOf(const void* E, int Count) {
  return static_cast<int>(Value(E) % static_cast<unsigned int>(Count));
}

template <class Kind = ZorHashTable> struct SetFamily {
  static constexpr bool HasAssoc = false;
  static constexpr int (*Bucket)(const void*, int) = std::is_same_v<Kind, ZorHashTable>
                                                         ? ModuloBucketOf
                                                         : BucketOf<Kind>;
  using Table = Exposed<Kind>;
  using Iterator = ZorHashTableIterator;
  static void Insert(Table& T, const void* E, const void*) { T.Insert(E); }
  static void Remove(Table& T, const void* E) { T.Remove(E); }
};

template <class Kind = ZorHashTableWithAssoc> struct AssocFamily {
  static constexpr bool HasAssoc = true;
  static constexpr int (*Bucket)(const void*, int) = std::is_same_v<Kind, ZorHashTableWithAssoc>
                                                         ? ModuloBucketOf
                                                         : BucketOf<Kind>;
  using Table = Exposed<Kind>;
  using Iterator = ZorHashTableWithAssocIterator;
  static void Insert(Table& T, const void* E, const void* A) { T.Insert(E, A); }
  static void Remove(Table& T, const void* E) { T.Remove(E); }
  static void* AssocOf(const Table& T, const void* E) {
    void* A = nullptr;
    EXPECT_TRUE(T.GetAssoc(E, A)) << E;
    return A;
  }
};

// The tag forms: Insert, Remove and the lookup by tag.
template <class TagTable, class Pointee, Pointee* (TagTable::*Lookup)(unsigned int) const>
struct TagFamily {
  static constexpr bool HasAssoc = true;
  static constexpr int (*Bucket)(const void*, int) = ModuloBucketOf;
  using Table = Exposed<TagTable>;
  using Iterator = ZorHashTableWithAssocIterator;
  static unsigned int Tag(const void* E) { return static_cast<unsigned int>(Value(E)); }
  static void Insert(Table& T, const void* E, const void* A) {
    T.Insert(Tag(E), static_cast<const Pointee*>(A));
  }
  static void Remove(Table& T, const void* E) { T.Remove(Tag(E)); }
  static void* AssocOf(const Table& T, const void* E) { return (T.*Lookup)(Tag(E)); }
};
using VertexFamily = TagFamily<ZorVertexTagVertexHashTable, ZorVertex,
                               &ZorVertexTagVertexHashTable::GetVertexFromTag>;
using FaceFamily =
    TagFamily<ZorFaceTagFaceHashTable, ZorFace, &ZorFaceTagFaceHashTable::GetFaceFromTag>;

//===-- Sequences ----------------------------------------------------------===//

enum class Op {
  Insert,
  Remove,
  GetAssocAndRemove,
  ModifyAssoc,
  NewIterator, // releases the slot's iterator, if any, then GetIterator
  Advance,
  AdvanceToEnd,
  Begin,
  RemoveAll,
};

struct Step {
  Op Kind;
  std::uintptr_t Element;
  std::uintptr_t Assoc;
  int Slot;
};

constexpr int NbSlots = 2;

Step Insert(std::uintptr_t E) { return {Op::Insert, E, E + 0x10000, 0}; }
Step Remove(std::uintptr_t E) { return {Op::Remove, E, 0, 0}; }
Step AssocAndRemove(std::uintptr_t E) { return {Op::GetAssocAndRemove, E, 0, 0}; }
Step Modify(std::uintptr_t E, std::uintptr_t A) { return {Op::ModifyAssoc, E, A, 0}; }
Step NewIterator(int Slot) { return {Op::NewIterator, 0, 0, Slot}; }
Step Advance(int Slot) { return {Op::Advance, 0, 0, Slot}; }
Step AdvanceToEnd(int Slot) { return {Op::AdvanceToEnd, 0, 0, Slot}; }
Step Begin(int Slot) { return {Op::Begin, 0, 0, Slot}; }
Step RemoveAll() { return {Op::RemoveAll, 0, 0, 0}; }

// Pointer-keyed tables: bucket 1 fills to growth at 31 and 62 buckets, then
// bucket 5 at 124; removals ahead of and behind the cursors, a null element,
// iterators at the end and made stale by RemoveAll.
std::vector<Step> GeneralSequence(bool WithAssoc) {
  std::vector<Step> Steps = {
      Insert(1),   Insert(32),  NewIterator(0), Insert(63), Insert(94),     Insert(125),
      Insert(156), Advance(0),  Insert(187),    Insert(32), NewIterator(1), AdvanceToEnd(1),
      Remove(63),  Insert(249), Insert(311),    Insert(0),  Insert(373),    Insert(435),
  };
  if (WithAssoc)
    Steps.insert(Steps.end(), {Modify(94, 0x94), AssocAndRemove(125), AssocAndRemove(0),
                               AssocAndRemove(999), Modify(999, 1), Modify(0, 0)});
  Steps.insert(Steps.end(), {Remove(0), Remove(1), Begin(1), RemoveAll(), Insert(5), Insert(6),
                             Begin(0), Insert(7), NewIterator(1), Insert(129), Insert(253),
                             Insert(377), Insert(501), Insert(625), Insert(749), Advance(0)});
  return Steps;
}

// The general sequence for a table with the mixed index: the ten elements
// that fill bucket 1 of the default index through two doublings become ten
// that do the same under the mixed one.
std::vector<Step> MixedSequence(bool WithAssoc) {
  const std::uintptr_t Default[] = {1, 32, 63, 94, 125, 156, 187, 249, 311, 373};
  const std::uintptr_t Mixed[] = {34, 68, 89, 123, 157, 178, 212, 301, 356, 445};
  std::vector<Step> Steps = GeneralSequence(WithAssoc);
  for (Step& S : Steps)
    for (int I = 0; I < 10; ++I)
      if (S.Element == Default[I]) {
        S.Element = Mixed[I];
        S.Assoc = S.Assoc ? Mixed[I] + 0x10000 : 0;
        break;
      }
  return Steps;
}

// Tag tables: the extreme tags 0, 2^31 and 2^32 - 1 among the rest;
// 2^32 - 1 shares bucket 3 of 31 with 3, 34, 65, ...
std::vector<Step> TagSequence() {
  return {Insert(0xFFFFFFFF), NewIterator(0),     Insert(0),          Insert(3),
          Insert(34),         Insert(65),         Insert(96),         Insert(0x80000000),
          Advance(0),         Insert(127),        Insert(158),        Remove(0),
          AssocAndRemove(0),  Modify(34, 0x34),   AssocAndRemove(65), Insert(0xFFFFFFFF),
          NewIterator(1),     Remove(0xFFFFFFFF), Begin(1),           Insert(189),
          Insert(251),        Insert(313),        Insert(375),        AdvanceToEnd(1),
          Insert(437),        RemoveAll(),        Begin(0),           Insert(8),
          NewIterator(1),     Insert(70),         Insert(0xFFFFFFFF), Advance(1)};
}

//===-- The model ------------------------------------------------------------===//

// What the table and its iterators must hold. Fixed arrays: the model must
// not allocate, or it would shift the allocation points.
struct Model {
  static constexpr int Capacity = 64;
  enum class Cursor { None, AtEnd, OnElement, Stale };

  const void* Elements[Capacity] = {};
  const void* Assocs[Capacity] = {};
  int Count = 0;
  bool HasBuckets = false;
  int BucketCount = 31;
  Cursor Cursors[NbSlots] = {Cursor::None, Cursor::None};
  const void* CursorElements[NbSlots] = {};
  int (*Bucket)(const void* E, int Count) = ModuloBucketOf;

  int Find(const void* E) const {
    for (int Index = 0; Index < Count; ++Index)
      if (Elements[Index] == E)
        return Index;
    return -1;
  }
  // With the table's index: a chain that already holds six atoms doubles the
  // array at the next insertion.
  bool InsertionGrows(const void* E) const {
    int ChainLength = 0;
    for (int Index = 0; Index < Count; ++Index)
      if (Bucket(Elements[Index], BucketCount) == Bucket(E, BucketCount))
        ++ChainLength;
    return ChainLength > 5;
  }
  void Append(const void* E, const void* A) {
    Elements[Count] = E;
    Assocs[Count] = A;
    ++Count;
  }
  void Erase(int Index) {
    for (int Slot = 0; Slot < NbSlots; ++Slot)
      if (Cursors[Slot] == Cursor::OnElement && CursorElements[Slot] == Elements[Index])
        Cursors[Slot] = Cursor::Stale;
    for (; Index + 1 < Count; ++Index) {
      Elements[Index] = Elements[Index + 1];
      Assocs[Index] = Assocs[Index + 1];
    }
    --Count;
  }
  void PlaceAtFirst(int Slot) {
    Cursors[Slot] = Count ? Cursor::OnElement : Cursor::AtEnd;
    CursorElements[Slot] = Count ? Elements[0] : nullptr;
  }
  void Advance(int Slot) {
    if (Cursors[Slot] != Cursor::OnElement)
      return;
    const int Next = Find(CursorElements[Slot]) + 1;
    Cursors[Slot] = Next < Count ? Cursor::OnElement : Cursor::AtEnd;
    CursorElements[Slot] = Next < Count ? Elements[Next] : nullptr;
  }
};

//===-- Running and checking -------------------------------------------------===//

template <class Family> class Runner {
public:
  using Table = typename Family::Table;
  using Iterator = typename Family::Iterator;

  explicit Runner(std::size_t FailingAllocation) : N(FailingAllocation) {
    M.Bucket = Family::Bucket;
  }
  ~Runner() {
    for (Iterator* It : Slots)
      if (It)
        It->Release();
  }

  // Performs S and keeps the model in step. Parts of the model that hold
  // whatever the operation does are updated before it runs.
  void Run(const Step& S) {
    const void* E = Ptr(S.Element);
    const void* A = Ptr(S.Assoc);
    switch (S.Kind) {
    case Op::Insert: {
      const bool New = M.Find(E) < 0;
      const bool Grows = New && M.InsertionGrows(E);
      Family::Insert(T, E, A);
      M.HasBuckets = true;
      if (New)
        M.Append(E, A);
      if (Grows)
        M.BucketCount *= 2;
      break;
    }
    case Op::Remove: {
      Family::Remove(T, E);
      const int Index = M.Find(E);
      if (E && Index >= 0)
        M.Erase(Index);
      break;
    }
    case Op::GetAssocAndRemove:
      if constexpr (Family::HasAssoc) {
        const int Index = M.Find(E);
        const bool Removable = E && Index >= 0;
        void* Got = const_cast<void*>(Ptr(0xBAD));
        EXPECT_EQ(T.GetAssocAndRemove(E, Got), Removable ? 1 : 0) << E << " N=" << N;
        EXPECT_EQ(Got, Removable ? M.Assocs[Index] : nullptr) << E << " N=" << N;
        if (Removable)
          M.Erase(Index);
      }
      break;
    case Op::ModifyAssoc:
      if constexpr (Family::HasAssoc) {
        const int Index = M.Find(E);
        EXPECT_EQ(T.ModifyAssoc(E, A), Index >= 0 ? 1 : 0) << E << " N=" << N;
        if (Index >= 0)
          M.Assocs[Index] = A;
      }
      break;
    case Op::NewIterator:
      if (Slots[S.Slot])
        Slots[S.Slot]->Release();
      Slots[S.Slot] = nullptr;
      M.Cursors[S.Slot] = Model::Cursor::None;
      Slots[S.Slot] = T.GetIterator();
      M.PlaceAtFirst(S.Slot);
      break;
    case Op::Advance:
    case Op::AdvanceToEnd:
    case Op::Begin:
      if (!Slots[S.Slot]) // its GetIterator failed
        break;
      RunOnIterator(S);
      break;
    case Op::RemoveAll:
      T.RemoveAll();
      while (M.Count)
        M.Erase(M.Count - 1);
      break;
    }
  }

  void RunOnIterator(const Step& S) {
    switch (S.Kind) {
    case Op::Advance:
      ++*Slots[S.Slot];
      M.Advance(S.Slot);
      break;
    case Op::AdvanceToEnd:
      while (!Slots[S.Slot]->End())
        ++*Slots[S.Slot];
      M.Cursors[S.Slot] = Model::Cursor::AtEnd;
      M.CursorElements[S.Slot] = nullptr;
      break;
    case Op::Begin:
      Slots[S.Slot]->Begin();
      M.PlaceAtFirst(S.Slot);
      break;
    default:
      break;
    }
  }

  // The documented effect of S when its Ordinal-th allocation failed.
  void Interrupted(const Step& S, std::size_t Ordinal) {
    const void* E = Ptr(S.Element);
    if (S.Kind == Op::Insert && !M.HasBuckets) {
      EXPECT_LE(Ordinal, 2u) << "bucket array, then atom; N=" << N;
      M.HasBuckets = Ordinal == 2;
    } else if (S.Kind == Op::Insert) {
      EXPECT_LE(Ordinal, 2u) << "atom, then doubled array; N=" << N;
      if (Ordinal == 2) {
        EXPECT_TRUE(M.InsertionGrows(E)) << "only growth allocates a second time; N=" << N;
        M.Append(E, Ptr(S.Assoc));
      }
    } else {
      EXPECT_TRUE(S.Kind == Op::NewIterator && Ordinal == 1) << "unexpected allocation; N=" << N;
    }
  }

  // The table and every live iterator against the model. Allocates nothing
  // unless a check fails, and leaves each iterator where it was.
  void Check() {
    EXPECT_TRUE(IsWholeTable(T, M.Elements, M.Count)) << "N=" << N;
    EXPECT_EQ(T.BucketCount(), M.BucketCount) << "N=" << N;
    EXPECT_TRUE(TableSupport::IsDoublingOf(T.BucketCount(), 31)) << "N=" << N;
    EXPECT_EQ(T.HasBuckets(), M.HasBuckets) << "N=" << N;
    if constexpr (Family::HasAssoc) {
      for (int Index = 0; Index < M.Count; ++Index) {
        EXPECT_EQ(Family::AssocOf(T, M.Elements[Index]), M.Assocs[Index]) << "N=" << N;
        void* ByPosition = nullptr;
        EXPECT_TRUE(T.GetAssoc(Index + 1, ByPosition));
        EXPECT_EQ(ByPosition, M.Assocs[Index]) << "N=" << N;
      }
    }
    for (int Slot = 0; Slot < NbSlots; ++Slot)
      CheckIterator(Slot);
  }

private:
  void CheckIterator(int Slot) {
    Iterator* It = Slots[Slot];
    const Model::Cursor State = M.Cursors[Slot];
    EXPECT_EQ(It != nullptr, State != Model::Cursor::None) << "slot " << Slot << " N=" << N;
    if (!It || State == Model::Cursor::None || State == Model::Cursor::Stale)
      return;
    const int From = State == Model::Cursor::AtEnd ? M.Count : M.Find(M.CursorElements[Slot]);
    ExpectWalk(It, From, Slot);
    It->Begin();
    ExpectWalk(It, 0, Slot);
    It->Begin();
    for (int Step = 0; Step < From; ++Step)
      ++*It;
  }

  void ExpectWalk(Iterator* It, int From, int Slot) {
    for (int Index = From; Index < M.Count; ++Index, ++*It) {
      ASSERT_FALSE(It->End()) << "slot " << Slot << " ends early; N=" << N;
      EXPECT_EQ(It->GetElem(), M.Elements[Index]) << "slot " << Slot << " N=" << N;
      if constexpr (Family::HasAssoc) {
        EXPECT_EQ(It->GetAssoc(), M.Assocs[Index]) << "slot " << Slot << " N=" << N;
      }
    }
    EXPECT_TRUE(It->End()) << "slot " << Slot << " N=" << N;
  }

public:
  const std::size_t N;
  Table T;
  Iterator* Slots[NbSlots] = {};
  Model M;
};

template <class Family> std::size_t ExerciseEveryAllocationFailure(const std::vector<Step>& Steps) {
  return AllocationFailureInjector::ForEachAllocationFailure([&Steps](std::size_t N) {
    const Scope Balance;
    {
      Runner<Family> R(N);
      std::size_t Done = 0;
      std::size_t BeforeStep = 0;
      bool Threw = false;
      try {
        for (; Done < Steps.size(); ++Done) {
          BeforeStep = Balance.AllocationsSince();
          R.Run(Steps[Done]);
          R.Check();
        }
      } catch (const std::bad_alloc&) {
        Threw = true;
      }
      EXPECT_EQ(Threw, N != 0) << "N=" << N;
      if (Threw) {
        R.Interrupted(Steps[Done], N - BeforeStep);
        R.Check();
        // The injector fires once: the rest of the sequence runs normally.
        for (++Done; Done < Steps.size(); ++Done) {
          R.Run(Steps[Done]);
          R.Check();
        }
      }
    }
    EXPECT_EQ(Balance.Leaked(), 0) << "N=" << N;
  });
}

void Report(const char* Family, std::size_t Points) {
  ::testing::Test::RecordProperty("AllocationPoints", static_cast<int>(Points));
  std::printf("%s: %zu allocation points exercised\n", Family, Points);
}

TEST(HashTableAllocationFailureTest, ZorHashTable) {
  const std::size_t Points = ExerciseEveryAllocationFailure<SetFamily<>>(GeneralSequence(false));
  EXPECT_GT(Points, 25u);
  Report("ZorHashTable", Points);
}

TEST(HashTableAllocationFailureTest, ZorHashTableWithAssoc) {
  const std::size_t Points = ExerciseEveryAllocationFailure<AssocFamily<>>(GeneralSequence(true));
  EXPECT_GT(Points, 25u);
  Report("ZorHashTableWithAssoc", Points);
}

TEST(HashTableAllocationFailureTest, ZorMixedIndexTable) {
  const std::size_t Points =
      ExerciseEveryAllocationFailure<SetFamily<ZorMixedIndexTable>>(MixedSequence(false));
  EXPECT_GT(Points, 25u);
  Report("ZorMixedIndexTable", Points);
}

TEST(HashTableAllocationFailureTest, ZorMixedIndexTableWithAssoc) {
  const std::size_t Points =
      ExerciseEveryAllocationFailure<AssocFamily<ZorMixedIndexTableWithAssoc>>(MixedSequence(true));
  EXPECT_GT(Points, 25u);
  Report("ZorMixedIndexTableWithAssoc", Points);
}

TEST(HashTableAllocationFailureTest, ZorVertexTagVertexHashTable) {
  const std::size_t Points = ExerciseEveryAllocationFailure<VertexFamily>(TagSequence());
  EXPECT_GT(Points, 20u);
  Report("ZorVertexTagVertexHashTable", Points);
}

TEST(HashTableAllocationFailureTest, ZorFaceTagFaceHashTable) {
  const std::size_t Points = ExerciseEveryAllocationFailure<FaceFamily>(TagSequence());
  EXPECT_GT(Points, 20u);
  Report("ZorFaceTagFaceHashTable", Points);
}

} // namespace
