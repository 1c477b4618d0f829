//===- ZorHashTableBase.cpp - The hash table core, out of line -------------===//
//
// The members of ZorHashTableBase: construction, lookup, insertion, removal,
// positions, growth and destruction of the chained, insertion-ordered table,
// on the algorithm of ZorHashTableCore.h. The representation invariants are
// stated on the class in ZorHashTableBase.h.
//
//===----------------------------------------------------------------------===//
// The atoms come first, before the public headers declare them: MinGW's g++
// exports the type information of a class that a DLL-exported class named
// before its definition.
#include "ZorHashTableAtoms.h"

#include "ZorHashTableBase.h"

#include "ZorAssertionFailed.h"
#include "ZorHashTableCore.h"
#include "ZorHashTableUtilities.h"

#include <cstdint>

namespace {
using Core = ZorHashTableCore;

// CreateNewAtom must give a new atom holding the probe's element. The probe,
// or a stored atom (the first or the last, or any other, whose element is
// not the probe's), would be linked twice: reported, and refused should the
// reporter return.
inline bool IsNewAtom(const ZorHashTableAtomBase* Atom, const ZorHashTableAtomBase* Probe,
                      const ZorHashTableAtomBase* FirstAtom, const ZorHashTableAtomBase* LastAtom) {
  if (Atom == Probe) {
    ZOR_ASSERTION_FAILED("Atom!=Probe");
    return false;
  }
  if (Atom == FirstAtom || Atom == LastAtom) {
    ZOR_ASSERTION_FAILED("Atom!=FirstAtom&&Atom!=LastAtom");
    return false;
  }
  if (Atom->Elem != Probe->Elem) {
    ZOR_ASSERTION_FAILED("Atom->Elem==Probe->Elem");
    return false;
  }
  return true;
}

// During the rehash each atom's new index waits in its PrevInBucket, which the
// relinking overwrites anyway: all indexes are computed (and may throw, or be
// found broken) before any atom moves.
inline void StashIndex(ZorHashTableAtomBase* Atom, int Index) {
  Atom->PrevInBucket = reinterpret_cast<ZorHashTableAtomBase*>(
      static_cast<std::uintptr_t>(static_cast<unsigned int>(Index)));
}
inline int StashedIndex(const ZorHashTableAtomBase* Atom) {
  return static_cast<int>(
      static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(Atom->PrevInBucket)));
}

// Moves every atom of the Count chains of From to the front of its chain in
// To, at the index IndexOf gives it (its old NextInBucket read first).
template <class IndexFunction>
void MoveAtoms(ZorHashTableAtomBase** From, int Count, ZorHashTableAtomBase** To,
               IndexFunction IndexOf) {
  for (int OldIndex = 0; OldIndex < Count; ++OldIndex) {
    ZorHashTableAtomBase* Atom = From[OldIndex];
    while (Atom) {
      ZorHashTableAtomBase* Next = Atom->NextInBucket;
      Core::PushFront(To[IndexOf(Atom)], Atom);
      Atom = Next;
    }
  }
}

// Puts back the back links of every chain, over any stashed index.
void RelinkBackwards(ZorHashTableAtomBase** Buckets, int Size) {
  for (int Index = 0; Index < Size; ++Index) {
    ZorHashTableAtomBase* Prev = nullptr;
    for (ZorHashTableAtomBase* Atom = Buckets[Index]; Atom; Atom = Atom->NextInBucket) {
      Atom->PrevInBucket = Prev;
      Prev = Atom;
    }
  }
}
} // namespace

// The inline accessors of the header are exported too, for binaries that call
// them out of line; taking their addresses here makes the library emit them.
// Marked used so that link-time optimisation keeps it, and with it them.
[[gnu::used]] int (ZorHashTableBase::*ZorHashTableBaseEmitInlineMembers())() const {
  return &ZorHashTableBase::GetNbElems;
}

ZorHashTableBase::ZorHashTableBase() : ZorHashTableBase(31u) {}

ZorHashTableBase::ZorHashTableBase(unsigned int Count)
    : HashTableSize(static_cast<int>(Count)), NbElems(0), Buckets(nullptr), FirstAtom(nullptr),
      LastAtom(nullptr) {}

ZorHashTableBase::~ZorHashTableBase() {
  if (!Buckets)
    return;
  RemoveAll();
  delete[] Buckets;
  Buckets = nullptr;
}

//===-- Lookup and removal ------------------------------------------------===//

int ZorHashTableBase::EvalIndex(const void* Element) const {
  if (HashTableSize <= 0)
    return -1;
  return static_cast<int>(Core::OwnIndex(Element, HashTableSize));
}

ZorHashTableAtomBase* ZorHashTableBase::GetAtomFromElem(const void* Element) const {
  return Core::Find(*this, Element);
}

unsigned char ZorHashTableBase::Contains(const void* Element) const {
  return Core::Contains(*this, Element);
}

ZorHashTableAtomBase* ZorHashTableBase::GetAndDetachAtomFromElem(const void* Element) {
  ZorHashTableAtomBase* const Atom = Core::Detach(*this, Element);
  // Cleared, so that CreateNewAtom may hand it back as a new atom.
  if (Atom)
    Atom->PrevInBucket = Atom->NextInBucket = Atom->PrevInOrder = Atom->NextInOrder = nullptr;
  return Atom;
}

void ZorHashTableBase::Remove(const void* Element) { Core::Remove(*this, Element); }

//===-- Insertion ---------------------------------------------------------===//

void ZorHashTableBase::InsertAtom(const ZorHashTableAtomBase* Probe) {
  if (!Probe)
    return;
  if (!Buckets) {
    ZorHashTableAtomBase** const First = Allocate(HashTableSize);
    // The lookups index an array only under a positive count: whatever an
    // override gave for another count is released, and the table stays
    // without buckets.
    if (HashTableSize <= 0) {
      delete[] First;
      return;
    }
    // A null array (Allocate refused) leaves the table without buckets,
    // which ThroughIndexOrMiss refuses below.
    Buckets = First;
  }
  const void* Element = Probe->Elem;
  Core::ThroughIndexOrMiss(
      *this, Element,
      [&](ZorHashTableAtomBase*& Chain) {
        // The duplicate check walks the chain anyway; its length decides
        // growth, counted before the new atom joins.
        const int ChainLength = Core::ChainLengthIfAbsent(Chain, Element);
        if (ChainLength < 0)
          return;

        // Chain refers into the array: CreateNewAtom must leave the table
        // alone.
        ZorHashTableAtomBase** const BucketsBefore = Buckets;
        const int SizeBefore = HashTableSize;
        const int NbElemsBefore = NbElems;
        ZorHashTableAtomBase* Atom = CreateNewAtom(Probe);
        if (!Atom)
          return;
        if (!IsNewAtom(Atom, Probe, FirstAtom, LastAtom))
          return;
        const bool TableUnchanged =
            Buckets == BucketsBefore && HashTableSize == SizeBefore && NbElems == NbElemsBefore;
        if (!TableUnchanged) {
          // Released before the report, which may throw; but an atom the
          // call stored is the table's. Chain may be gone with the old
          // array: the table is searched afresh.
          if (Core::Find(*this, Element) != Atom)
            delete Atom;
          ZOR_ASSERTION_FAILED("TableUnchanged");
          return;
        }
        // The call may have changed the table and restored its counts: the
        // element must still be absent, or its chain would hold it twice, or
        // loop.
        const ZorHashTableAtomBase* const Stored = Core::FindInChain(Chain, Element);
        if (Stored) {
          if (Stored != Atom)
            delete Atom;
          ZOR_ASSERTION_FAILED("ElemStillAbsent");
          return;
        }
        // A new or detached atom has null links; one stored in another table
        // beside other atoms has one set (alone there, it is out of reach).
        // The inline path makes its own atoms and never gets here.
        if (Atom->PrevInBucket || Atom->NextInBucket || Atom->PrevInOrder || Atom->NextInOrder) {
          ZOR_ASSERTION_FAILED("AtomUnlinked");
          return;
        }
        Core::LinkNewAtom(*this, Chain, Atom, ChainLength);
      },
      [] {});
}

//===-- Removal -----------------------------------------------------------===//

void ZorHashTableBase::RemoveAll() {
  if (!Buckets)
    return;
  for (int Index = 0; Index < HashTableSize; ++Index) {
    ZorHashTableAtomBase* Atom = Buckets[Index];
    while (Atom) {
      ZorHashTableAtomBase* Next = Atom->NextInBucket;
      delete Atom;
      Atom = Next;
    }
    Buckets[Index] = nullptr;
  }
  NbElems = 0;
  FirstAtom = nullptr;
  LastAtom = nullptr;
}

//===-- Positions ---------------------------------------------------------===//

ZorHashTableAtomBase* ZorHashTableBase::GetAtom(int Position) const {
  if (Position <= 0)
    return nullptr;
  ZorHashTableAtomBase* Atom = FirstAtom;
  for (int Step = 1; Atom && Step < Position; ++Step)
    Atom = Atom->NextInOrder;
  return Atom;
}

unsigned char ZorHashTableBase::GetElem(int Position, void*& Element) const {
  Element = nullptr;
  const ZorHashTableAtomBase* Atom = GetAtom(Position);
  if (!Atom)
    return 0;
  Element = const_cast<void*>(Atom->Elem);
  return 1;
}

int ZorHashTableBase::GetIndex(const ZorHashTableAtomBase* Atom) const {
  if (!Atom)
    return 0;
  int Position = 1;
  for (const ZorHashTableAtomBase* Walk = FirstAtom; Walk; Walk = Walk->NextInOrder, ++Position)
    if (Walk->Elem == Atom->Elem)
      return Position;
  return 0;
}

//===-- Growth ------------------------------------------------------------===//

int ZorHashTableBase::GetHashTableSize() const { return HashTableSize; }

ZorHashTableAtomBase** ZorHashTableBase::Allocate(int Count) const {
  if (Count <= 0)
    return nullptr;
  return new ZorHashTableAtomBase*[Count]();
}

int ZorHashTableBase::Resize() {
  // A count that is not positive is refused below, whatever Allocate gives.
  const int NewSize = ZorHashTableGrowth::NextSize(HashTableSize);
  if (!ZorHashTableGrowth::IsWithinGrowthBound(NewSize, NbElems))
    return ZorHashTableGrowth::Refused;
  ZorHashTableAtomBase** NewBuckets = Allocate(NewSize);
  if (!NewBuckets)
    return ZorHashTableGrowth::Refused;
  if (NewBuckets == Buckets) {
    // Releasing the old array would free the new one.
    ZOR_ASSERTION_FAILED("NewBuckets!=Buckets");
    return ZorHashTableGrowth::Refused;
  }
  if (NewSize <= 0) {
    // No array is kept under a count that is not positive (see InsertAtom).
    delete[] NewBuckets;
    return ZorHashTableGrowth::Refused;
  }

  ZorHashTableAtomBase** OldBuckets = Buckets;
  const int OldSize = HashTableSize;
  // A table without an array is empty: it simply takes the new one.
  const int OldChains = OldBuckets ? OldSize : 0;
  // Undoes the doubling: the table is as it was before the call.
  const auto Restore = [&] {
    RelinkBackwards(OldBuckets, OldChains);
    HashTableSize = OldSize;
    Buckets = OldBuckets;
    delete[] NewBuckets;
  };
  // EvalIndex must reduce modulo the new count from here on.
  HashTableSize = NewSize;
  Buckets = NewBuckets;
  if (ZorHashTableDispatch::HasOwnIndex(*this)) {
    // The library's own index can neither fail nor throw: one pass, and the
    // check made once, not per atom.
    MoveAtoms(OldBuckets, OldChains, NewBuckets, [NewSize](const ZorHashTableAtomBase* Atom) {
      return Core::OwnIndex(Atom->Elem, NewSize);
    });
    delete[] OldBuckets;
    return 0;
  }
  try {
    for (int OldIndex = 0; OldIndex < OldChains; ++OldIndex) {
      for (ZorHashTableAtomBase* Atom = OldBuckets[OldIndex]; Atom; Atom = Atom->NextInBucket) {
        const int NewIndex = EvalIndex(Atom->Elem);
        if (!Core::IsBucketIndex(NewIndex, NewSize)) {
          if (NewIndex < 0)
            ZOR_ASSERTION_FAILED("NewIndex>=0");
          else
            ZOR_ASSERTION_FAILED("NewIndex<HashTableSize");
          // Should the reporter return, the table stays at its old count.
          Restore();
          return ZorHashTableGrowth::Refused;
        }
        StashIndex(Atom, NewIndex);
      }
    }
  } catch (...) {
    // An overridden EvalIndex threw: the exception passes on, the table
    // whole at its old count.
    Restore();
    throw;
  }

  MoveAtoms(OldBuckets, OldChains, NewBuckets, StashedIndex);
  delete[] OldBuckets;
  return 0;
}

//===-- ZorHashTableUtilities ---------------------------------------------===//

int ZorHashTableUtilities::CastPointerToInt(const void* Pointer) {
  return static_cast<int>(CastPointerToKivULONG32(Pointer));
}

KivULONG32 ZorHashTableUtilities::CastPointerToKivULONG32(const void* Pointer) {
  return static_cast<KivULONG32>(reinterpret_cast<std::uintptr_t>(Pointer));
}
