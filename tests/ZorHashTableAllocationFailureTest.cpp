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
#include "ZorTestAssertions.h"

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
using ZorTest::Exposed;
using ZorTest::Ptr;
using ZorTest::TableModel;

namespace {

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
// that fill bucket 1 of the default index through two doublings become the
// ten that do the same under the mixed one.
std::vector<Step> MixedSequence(bool WithAssoc) {
  std::vector<Step> Steps = GeneralSequence(WithAssoc);
  for (Step& S : Steps)
    for (int I = 0; I < 10; ++I)
      if (S.Element == ZorTest::DefaultIndexChain[I]) {
        S.Element = ZorTest::MixedIndexChain[I];
        S.Assoc = S.Assoc ? S.Element + 0x10000 : 0;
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

//===-- The iterators' model ---------------------------------------------===//

// Where each slot's iterator must be; the table's own model is a TableModel.
struct CursorModel {
  enum class Cursor { None, AtEnd, OnElement, Stale };

  Cursor Cursors[NbSlots] = {Cursor::None, Cursor::None};
  std::uintptr_t CursorElements[NbSlots] = {};

  // The element under a cursor is going.
  void Detach(std::uintptr_t E) {
    for (int Slot = 0; Slot < NbSlots; ++Slot)
      if (Cursors[Slot] == Cursor::OnElement && CursorElements[Slot] == E)
        Cursors[Slot] = Cursor::Stale;
  }
  void DetachAll(const TableModel& Table) {
    for (const TableModel::Entry& Entry : Table.Entries())
      Detach(Entry.Element);
  }
  void PlaceAtFirst(int Slot, const TableModel& Table) {
    Cursors[Slot] = Table.NbElems() ? Cursor::OnElement : Cursor::AtEnd;
    CursorElements[Slot] = Table.NbElems() ? Table.At(1).Element : 0;
  }
  void Advance(int Slot, const TableModel& Table) {
    if (Cursors[Slot] != Cursor::OnElement)
      return;
    const int Next = Table.PositionOf(CursorElements[Slot]) + 1;
    Cursors[Slot] = Next <= Table.NbElems() ? Cursor::OnElement : Cursor::AtEnd;
    CursorElements[Slot] = Next <= Table.NbElems() ? Table.At(Next).Element : 0;
  }
};

//===-- Running and checking -------------------------------------------------===//

template <class Family> class Runner {
public:
  using Table = Exposed<typename Family::Table>;
  using Iterator = typename Family::Iterator;
  using Cursor = CursorModel::Cursor;

  // M is reset here: made once outside the allocation loop, it keeps its
  // reserved storage and allocates nothing during the run.
  Runner(std::size_t FailingAllocation, TableModel& Model) : N(FailingAllocation), M(Model) {
    M.Reset();
  }
  ~Runner() {
    for (Iterator* It : Slots)
      if (It)
        It->Release();
  }

  // Performs S and keeps the models in step. Parts of the models that hold
  // whatever the operation does are updated before it runs.
  void Run(const Step& S) {
    const void* E = Ptr(S.Element);
    const void* A = Ptr(S.Assoc);
    switch (S.Kind) {
    case Op::Insert:
      Family::Insert(T, E, A);
      M.Insert(S.Element, S.Assoc);
      break;
    case Op::Remove:
      Family::Remove(T, E);
      Remove(S.Element);
      break;
    case Op::GetAssocAndRemove:
      if constexpr (Family::HasAssoc) {
        const bool Removable = S.Element && M.Contains(S.Element);
        const void* Want = Removable ? Ptr(M.AssocOf(S.Element)) : nullptr;
        void* Got = ZorTest::Stale();
        EXPECT_EQ(T.GetAssocAndRemove(E, Got), Removable ? 1 : 0) << E << " N=" << N;
        EXPECT_EQ(Got, Want) << E << " N=" << N;
        Remove(S.Element);
      }
      break;
    case Op::ModifyAssoc:
      if constexpr (Family::HasAssoc) {
        const bool Present = M.ModifyAssoc(S.Element, S.Assoc);
        EXPECT_EQ(T.ModifyAssoc(E, A), Present ? 1 : 0) << E << " N=" << N;
      }
      break;
    case Op::NewIterator:
      if (Slots[S.Slot])
        Slots[S.Slot]->Release();
      Slots[S.Slot] = nullptr;
      C.Cursors[S.Slot] = Cursor::None;
      Slots[S.Slot] = T.GetIterator();
      C.PlaceAtFirst(S.Slot, M);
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
      C.DetachAll(M);
      M.RemoveAll();
      break;
    }
  }

  void RunOnIterator(const Step& S) {
    switch (S.Kind) {
    case Op::Advance:
      ++*Slots[S.Slot];
      C.Advance(S.Slot, M);
      break;
    case Op::AdvanceToEnd:
      while (!Slots[S.Slot]->End())
        ++*Slots[S.Slot];
      C.Cursors[S.Slot] = Cursor::AtEnd;
      C.CursorElements[S.Slot] = 0;
      break;
    case Op::Begin:
      Slots[S.Slot]->Begin();
      C.PlaceAtFirst(S.Slot, M);
      break;
    default:
      break;
    }
  }

  // The documented effect of S when its Ordinal-th allocation failed. The
  // models were not updated for S, which threw first.
  void Interrupted(const Step& S, std::size_t Ordinal) {
    if (S.Kind == Op::Insert && !M.HasBuckets()) {
      EXPECT_LE(Ordinal, 2u) << "bucket array, then atom; N=" << N;
      if (Ordinal == 2)
        M.AllocateBuckets();
    } else if (S.Kind == Op::Insert) {
      EXPECT_LE(Ordinal, 2u) << "atom, then doubled array; N=" << N;
      if (Ordinal == 2) {
        EXPECT_TRUE(M.InsertionGrows(S.Element)) << "only growth allocates a second time; N=" << N;
        M.Insert(S.Element, S.Assoc, /*Grow=*/false);
      }
    } else {
      EXPECT_TRUE(S.Kind == Op::NewIterator && Ordinal == 1) << "unexpected allocation; N=" << N;
    }
  }

  // The table and every live iterator against the models. Allocates nothing
  // unless a check fails, and leaves each iterator where it was.
  void Check() {
    EXPECT_TRUE(ZorTest::Agrees(T, M)) << "N=" << N;
    EXPECT_TRUE(ZorTest::IsDoublingOf(T.BucketCount(), 31)) << "N=" << N;
    if constexpr (Family::HasAssoc) {
      for (const TableModel::Entry& Entry : M.Entries())
        EXPECT_EQ(Family::AssocOf(T, Ptr(Entry.Element)), Ptr(Entry.Assoc)) << "N=" << N;
    }
    for (int Slot = 0; Slot < NbSlots; ++Slot)
      CheckIterator(Slot);
  }

private:
  void Remove(std::uintptr_t E) {
    if (E && M.Contains(E))
      C.Detach(E);
    M.Remove(E);
  }

  void CheckIterator(int Slot) {
    Iterator* It = Slots[Slot];
    const Cursor State = C.Cursors[Slot];
    EXPECT_EQ(It != nullptr, State != Cursor::None) << "slot " << Slot << " N=" << N;
    if (!It || State == Cursor::None || State == Cursor::Stale)
      return;
    // 0-based index of the cursor's element.
    const int From =
        State == Cursor::AtEnd ? M.NbElems() : M.PositionOf(C.CursorElements[Slot]) - 1;
    ExpectWalk(It, From, Slot);
    It->Begin();
    ExpectWalk(It, 0, Slot);
    It->Begin();
    for (int Step = 0; Step < From; ++Step)
      ++*It;
  }

  void ExpectWalk(Iterator* It, int From, int Slot) {
    for (int Position = From + 1; Position <= M.NbElems(); ++Position, ++*It) {
      ASSERT_FALSE(It->End()) << "slot " << Slot << " ends early; N=" << N;
      EXPECT_EQ(It->GetElem(), Ptr(M.At(Position).Element)) << "slot " << Slot << " N=" << N;
      if constexpr (Family::HasAssoc) {
        EXPECT_EQ(It->GetAssoc(), Ptr(M.At(Position).Assoc)) << "slot " << Slot << " N=" << N;
      }
    }
    EXPECT_TRUE(It->End()) << "slot " << Slot << " N=" << N;
  }

public:
  const std::size_t N;
  Table T;
  Iterator* Slots[NbSlots] = {};
  TableModel& M;
  CursorModel C;
};

template <class Family> std::size_t ExerciseEveryAllocationFailure(const std::vector<Step>& Steps) {
  TableModel Model(31);
  Model.UseIndex(Family::Bucket);
  return AllocationFailureInjector::ForEachAllocationFailure([&Steps, &Model](std::size_t N) {
    const Scope Balance;
    {
      Runner<Family> R(N, Model);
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

// Fails every allocation point of Steps on an Adapter table in turn; the
// sequences reach more than AtLeast of them.
template <class Adapter>
void ExpectEveryAllocationFailureHandled(const std::vector<Step>& Steps, std::size_t AtLeast) {
  const std::size_t Points = ExerciseEveryAllocationFailure<Adapter>(Steps);
  EXPECT_GT(Points, AtLeast);
  ::testing::Test::RecordProperty("AllocationPoints", static_cast<int>(Points));
  std::printf("%s: %zu allocation points exercised\n", Adapter::Name, Points);
}

TEST(HashTableAllocationFailureTest, ZorHashTable) {
  ExpectEveryAllocationFailureHandled<ZorTest::SetTable>(GeneralSequence(false), 25);
}

TEST(HashTableAllocationFailureTest, ZorHashTableWithAssoc) {
  ExpectEveryAllocationFailureHandled<ZorTest::AssocTable>(GeneralSequence(true), 25);
}

TEST(HashTableAllocationFailureTest, ZorMixedIndexTable) {
  ExpectEveryAllocationFailureHandled<ZorTest::MixedSetTable>(MixedSequence(false), 25);
}

TEST(HashTableAllocationFailureTest, ZorMixedIndexTableWithAssoc) {
  ExpectEveryAllocationFailureHandled<ZorTest::MixedAssocTable>(MixedSequence(true), 25);
}

TEST(HashTableAllocationFailureTest, ZorVertexTagVertexHashTable) {
  ExpectEveryAllocationFailureHandled<ZorTest::VertexTagTable>(TagSequence(), 20);
}

TEST(HashTableAllocationFailureTest, ZorFaceTagFaceHashTable) {
  ExpectEveryAllocationFailureHandled<ZorTest::FaceTagTable>(TagSequence(), 20);
}

} // namespace
