//===- ZorHashTableCore.h - The hash table algorithm ------------*- C++ -*-===//
//
// Internal to the library: chains and insertion-order links, lookup and
// insertion with their general halves; the growth rule they apply is
// ZorHashTableGrowth.h. The concrete tables call it with their atom kind and
// the address of the CreateNewAtom that the library defines for that kind;
// it knows none of them. Its out-of-line part, with InsertAtom and Resize,
// is ZorHashTableBase.cpp; the representation invariants are stated on the
// class in ZorHashTableBase.h.
//
// A probe is a local atom that a public operation builds to carry its
// element (and the rest of its atom kind) into InsertAtom or GetIndex; it is
// read, never linked. Every lookup, removal and insertion by element runs
// one of two halves:
//
//  * inline, when the table's EvalIndex (and for an insertion its
//    CreateNewAtom) is the library's own (ZorHashTableDispatch.h): the
//    bucket is the pointer value modulo the bucket count, with no guard,
//    since HashTableSize is positive while Buckets exists; an insertion
//    makes the heap atom itself, with no probe and no virtual call (a table
//    that overrides EvalIndex alone, a heap-key table, inserts the same way
//    around its EvalIndex);
//  * otherwise the general half, out of line and reached by a tail call,
//    which calls the overrides through the virtual table and checks what
//    they give.
//
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLECORE_H
#define ZORHASHTABLECORE_H

#include "ZorHashTableAtoms.h"
#include "ZorHashTableBase.h"
#include "ZorHashTableDispatch.h"
#include "ZorHashTableGrowth.h"
#include "ZorHashTablePlatform.h"

#include <cstdint>
#include <new>

struct ZorHashTableCore {
  using Table = ZorHashTableBase;
  using Atom = ZorHashTableAtomBase;
  using Operation = ZorHashTableDispatch::Operation;

  using Growth = ZorHashTableGrowth;

  //===-- Chains and insertion order ----------------------------------------===//

  static Atom* FindInChain(Atom* A, const void* Element) {
    while (A && A->Elem != Element)
      A = A->NextInBucket;
    return A;
  }

  /// FindInChain as a one-byte boolean, in the loop shape from which both
  /// compilers return straight from the match.
  static unsigned char IsInChain(const Atom* A, const void* Element) {
    while (A) {
      if (A->Elem == Element)
        return 1;
      A = A->NextInBucket;
    }
    return 0;
  }

  /// The duplicate walk of an insertion: -1 when Element is in the chain
  /// from A, else the chain's length, counted up to GrowthChainLength + 1
  /// (all that growth asks). Those first steps are unrolled and need no
  /// counter.
  static int ChainLengthIfAbsent(const Atom* A, const void* Element) {
    static_assert(Growth::GrowthChainLength + 1 == 6,
                  "the unroll count below is GrowthChainLength + 1");
    constexpr int Counted = Growth::GrowthChainLength + 1;
#pragma GCC unroll 6
    for (int Step = 0; Step < Counted; ++Step) {
      if (!A)
        return Step;
      if (A->Elem == Element)
        return -1;
      A = A->NextInBucket;
    }
    return FindInChain(const_cast<Atom*>(A), Element) ? -1 : Counted;
  }

  static void PushFront(Atom*& Chain, Atom* A) {
    A->PrevInBucket = nullptr;
    A->NextInBucket = Chain;
    if (Chain)
      Chain->PrevInBucket = A;
    Chain = A;
  }

  /// A, already linked back to Last, becomes the last atom and is counted.
  static void Append(Table& T, Atom* A, Atom* Last) {
    if (Last)
      Last->NextInOrder = A;
    else
      T.FirstAtom = A;
    T.LastAtom = A;
    ++T.NbElems;
  }

  /// Takes A out of its chain and out of insertion order, and uncounts it.
  static void Unlink(Table& T, Atom*& Chain, Atom* A) {
    if (A->PrevInBucket)
      A->PrevInBucket->NextInBucket = A->NextInBucket;
    else
      Chain = A->NextInBucket;
    if (A->NextInBucket)
      A->NextInBucket->PrevInBucket = A->PrevInBucket;

    if (A->PrevInOrder)
      A->PrevInOrder->NextInOrder = A->NextInOrder;
    else
      T.FirstAtom = A->NextInOrder;
    if (A->NextInOrder)
      A->NextInOrder->PrevInOrder = A->PrevInOrder;
    else
      T.LastAtom = A->PrevInOrder;
    --T.NbElems;
  }

  //===-- Buckets -----------------------------------------------------------===//

  /// The library's bucket of Element under Size buckets: the pointer value
  /// modulo the count, one division of the full pointer width with no range
  /// test, so that tags and heap addresses take the same path.
  static std::uintptr_t OwnIndex(const void* Element, int Size) {
    return ZorHashTablePlatform::Remainder(
        reinterpret_cast<std::uintptr_t>(Element),
        static_cast<std::uintptr_t>(static_cast<unsigned int>(Size)));
  }

  /// An index in [0, Size). One unsigned comparison covers both a negative
  /// index (a refused element) and an override that strays past the array.
  static bool IsBucketIndex(int Index, int Size) {
    return static_cast<unsigned int>(Index) < static_cast<unsigned int>(Size);
  }

  /// OnChain(Chain) on the chain at Index, an index that EvalIndex gave, or
  /// OnMiss() when Index is outside the array. Indexing with the unsigned
  /// value spares the sign extension.
  template <class OnChain, class OnMiss>
  static auto AtIndexOrMiss(const Table& T, int Index, OnChain F, OnMiss Miss) {
    if (!IsBucketIndex(Index, T.HashTableSize))
      return Miss();
    return F(T.Buckets[static_cast<unsigned int>(Index)]);
  }

  /// The general way to Element's chain, for every operation by element
  /// that does not run inline: the array, the table's EvalIndex, its result
  /// checked, then OnChain(Chain); OnMiss() without an array or for a
  /// refused index.
  template <class OnChain, class OnMiss>
  static auto ThroughIndexOrMiss(const Table& T, const void* Element, OnChain F, OnMiss Miss) {
    if (!T.Buckets)
      return Miss();
    return AtIndexOrMiss(T, T.EvalIndex(Element), F, Miss);
  }

  /// The chain of Element under the library's index, once LooksUpInline(T)
  /// holds.
  static Atom*& OwnChain(const Table& T, const void* Element) {
    return T.Buckets[OwnIndex(Element, T.HashTableSize)];
  }

  //===-- Lookup and removal ----------------------------------------------===//

  /// True when a lookup by element may run inline: with the library's index
  /// and a bucket array. An empty table goes the general way, which leaves
  /// the inline half a single way to miss. The index is tested first: that
  /// order spares a derived table's lookup a few instructions and costs the
  /// library's tables none.
  static bool LooksUpInline(const Table& T) {
    return ZorHashTableDispatch::HasOwnIndex(T) && T.Buckets;
  }

  /// OnChain(T, Chain, Element) on Element's chain: inline, else on the
  /// general half. OnChain carries what the operation does with the chain;
  /// a miss of the general half (no array, a refused index) gives its
  /// result type's zero.
  template <class TableRef, class OnChain>
  static auto LookUp(TableRef& T, const void* Element, OnChain F) {
    if (ZOR_CORE_UNLIKELY(!LooksUpInline(T)))
      return LookUpGeneral(T, Element, F);
    return F(T, OwnChain(T, Element), Element);
  }

  /// The general half of LookUp. Out of line so that the inline half
  /// reaches it by a tail call and keeps no stack frame.
  template <class TableRef, class OnChain>
  [[gnu::noinline]] static auto LookUpGeneral(TableRef& T, const void* Element, OnChain F) {
    using Result = decltype(F(T, OwnChain(T, Element), Element));
    return ThroughIndexOrMiss(
        T, Element, [&](Atom*& Chain) { return F(T, Chain, Element); }, [] { return Result(); });
  }

  static Atom* Find(const Table& T, const void* Element) {
    return LookUp(T, Element,
                  [](const Table&, Atom* Chain, const void* E) { return FindInChain(Chain, E); });
  }

  /// OnAtom(the atom of Element, or null): what an operation reads from the
  /// atom, read in the lookup, whose general half then keeps its tail call.
  /// A miss of the general half gives the result type's zero, as LookUp's.
  template <class OnAtom> static auto WithAtomOf(const Table& T, const void* Element, OnAtom F) {
    return LookUp(T, Element, [F](const Table&, Atom* Chain, const void* E) {
      return F(static_cast<const Atom*>(FindInChain(Chain, E)));
    });
  }

  static unsigned char Contains(const Table& T, const void* Element) {
    return LookUp(T, Element, [](const Table&, const Atom* Chain, const void* E) {
      return IsInChain(Chain, E);
    });
  }

  /// The atom of Element, taken out of the table; a null element is ignored.
  static Atom* Detach(Table& T, const void* Element) {
    if (!Element)
      return nullptr;
    return LookUp(T, Element, [](Table& Owner, Atom*& Chain, const void* E) {
      return TakeFromChain(Owner, Chain, E);
    });
  }

  static void Remove(Table& T, const void* Element) {
    if (!Element)
      return;
    LookUp(T, Element, [](Table& Owner, Atom*& Chain, const void* E) {
      delete TakeFromChain(Owner, Chain, E);
    });
  }

  static Atom* TakeFromChain(Table& T, Atom*& Chain, const void* Element) {
    Atom* A = FindInChain(Chain, Element);
    if (A)
      Unlink(T, Chain, A);
    return A;
  }

  //===-- Insertion -------------------------------------------------------===//

  /// An insertion of kind AtomKind, whose atom the table makes as the
  /// library does when its CreateNewAtom is OwnCreateNewAtom (the library's
  /// CreateNewAtom of that kind): into an existing array it runs inline,
  /// with the library's index or the table's EvalIndex override; else through
  /// the probe, which calls every override. AtomKind is built from
  /// (Element, Data...) as the probe and from (Element, Data..., NextInBucket,
  /// PrevInOrder) as the stored atom.
  template <class AtomKind, class... Payload>
  static void Insert(Table& T, Operation OwnCreateNewAtom, const void* Element, Payload... Data) {
    if (T.Buckets && ZorHashTableDispatch::HasOwnCreateNewAtom(T, OwnCreateNewAtom)) {
      if (ZOR_CORE_LIKELY(ZorHashTableDispatch::HasOwnIndex(T)))
        return InsertWithoutProbe<true, AtomKind>(T, Element, Data...);
      return InsertWithoutProbe<false, AtomKind>(T, Element, Data...);
    }
    InsertThroughProbe<AtomKind>(T, Element, Data...);
  }

  /// The insertion of the inline half, without a probe or CreateNewAtom: the
  /// duplicate walk, then a heap atom of kind AtomKind built already linked,
  /// and counted. An insertion that may grow
  /// the array (a handful per doubling) takes the general path instead, so
  /// that this one calls nothing but operator new. Out of line, like the
  /// general path, so that the choice between them saves no registers.
  /// LibraryIndex: the bucket is the library's own; otherwise the table's
  /// EvalIndex gives it (a derived table that changes the index alone, such
  /// as a heap-key table), checked as on the general path.
  template <bool LibraryIndex, class AtomKind, class... Payload>
  [[gnu::noinline]] static void InsertWithoutProbe(Table& T, const void* Element, Payload... Data) {
    Atom** Head;
    if constexpr (LibraryIndex) {
      Head = &OwnChain(T, Element);
    } else {
      // AtIndexOrMiss written out: through it, clang keeps the array and the
      // index in two registers instead of the chain's address in one.
      const int Index = T.EvalIndex(Element);
      if (!IsBucketIndex(Index, T.HashTableSize))
        return;
      Head = &T.Buckets[static_cast<unsigned int>(Index)];
    }
    Atom*& Chain = *Head;
    const int ChainLength = ChainLengthIfAbsent(Chain, Element);
    if (ChainLength < 0)
      return;
    if (Growth::ChainAsksGrowth(ChainLength))
      return InsertThroughProbe<AtomKind>(T, Element, Data...);
    // The links are read after the allocation, so the atom is written once.
    void* Memory = ::operator new(sizeof(AtomKind));
    Atom* const First = Chain;
    Atom* const Last = T.LastAtom;
    Atom* const New = new (Memory) AtomKind(Element, Data..., First, Last);
    if (First)
      First->PrevInBucket = New;
    Chain = New;
    Append(T, New, Last);
  }

  /// The general insertion: a probe of the table's atom kind through
  /// InsertAtom, which calls every override. Out of line so that
  /// InsertWithoutProbe keeps no probe and no frame.
  template <class ProbeAtom, class... Payload>
  [[gnu::noinline]] static void InsertThroughProbe(Table& T, const void* Element, Payload... Data) {
    const ProbeAtom Probe(Element, Data...);
    T.InsertAtom(&Probe);
  }

  /// The tail of the general insertion: A goes to the front of Chain and to
  /// the end of insertion order, is counted, and the array may double.
  static void LinkNewAtom(Table& T, Atom*& Chain, Atom* A, int ChainLength) {
    PushFront(Chain, A);
    A->NextInOrder = nullptr;
    A->PrevInOrder = T.LastAtom;
    Append(T, A, T.LastAtom);
    if (Growth::ChainAsksGrowth(ChainLength))
      T.Resize();
  }
};

#endif // ZORHASHTABLECORE_H
