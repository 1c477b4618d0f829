//===- ZorHashTableBase.cpp - The hash table core --------------------------===//
//
// Construction, lookup, insertion, removal, positions, growth and destruction
// of the chained, insertion-ordered table. The representation invariants are
// stated on the class in ZorHashTableBase.h.
//
//===----------------------------------------------------------------------===//
#include "ZorHashTableBase.h"

#include "ZorHashTableAtoms.h"
#include "ZorHashTableCore.h"
#include "ZorHashTableUtilities.h"

#include <cstdint>

namespace {
using Core = ZorHashTableCore;

// The chain head at a checked index. Indexing with the unsigned value spares
// the sign extension.
inline ZorHashTableAtomBase*& ChainAt(ZorHashTableAtomBase** Buckets, int Index) {
  return Buckets[static_cast<unsigned int>(Index)];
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

//===-- Lookup ------------------------------------------------------------===//

int ZorHashTableBase::EvalIndex(const void* Element) const {
  if (HashTableSize <= 0)
    return -1;
  return static_cast<int>(Core::OwnIndex(Element, HashTableSize));
}

// The general paths repeat their few lines rather than call one another, so
// that each is one call deep.
ZorHashTableAtomBase* ZorHashTableCore::FindGeneral(const ZorHashTableBase& T,
                                                    const void* Element) {
  if (!T.Buckets)
    return nullptr;
  const int Index = T.EvalIndex(Element);
  if (!IsBucketIndex(Index, T.HashTableSize))
    return nullptr;
  return FindInChain(ChainAt(T.Buckets, Index), Element);
}

unsigned char ZorHashTableCore::ContainsGeneral(const ZorHashTableBase& T, const void* Element) {
  if (!T.Buckets)
    return 0;
  const int Index = T.EvalIndex(Element);
  if (!IsBucketIndex(Index, T.HashTableSize))
    return 0;
  return IsInChain(ChainAt(T.Buckets, Index), Element);
}

ZorHashTableAtomBase* ZorHashTableBase::GetAtomFromElem(const void* Element) const {
  return Core::Find(*this, Element);
}

unsigned char ZorHashTableBase::Contains(const void* Element) const {
  return Core::Contains(*this, Element);
}

//===-- Insertion ---------------------------------------------------------===//

void ZorHashTableBase::InsertAtom(const ZorHashTableAtomBase* Probe) {
  if (!Probe)
    return;
  if (!Buckets) {
    Buckets = Allocate(HashTableSize);
    if (!Buckets)
      return;
  }
  const void* Element = Probe->Elem;
  const int Index = EvalIndex(Element);
  if (!Core::IsBucketIndex(Index, HashTableSize))
    return;

  // The duplicate check walks the chain anyway; its length decides growth,
  // counted before the new atom joins.
  ZorHashTableAtomBase*& Chain = ChainAt(Buckets, Index);
  const int ChainLength = Core::ChainLengthIfAbsent(Chain, Element);
  if (ChainLength < 0)
    return;

  ZorHashTableAtomBase* Atom = CreateNewAtom(Probe);
  if (!Atom)
    return;
  Core::LinkNewAtom(*this, Chain, Atom, ChainLength);
}

//===-- Removal -----------------------------------------------------------===//

ZorHashTableAtomBase* ZorHashTableCore::DetachGeneral(ZorHashTableBase& T, const void* Element) {
  if (!Element || !T.Buckets)
    return nullptr;
  const int Index = T.EvalIndex(Element);
  if (!IsBucketIndex(Index, T.HashTableSize))
    return nullptr;
  ZorHashTableAtomBase*& Chain = ChainAt(T.Buckets, Index);
  ZorHashTableAtomBase* Atom = FindInChain(Chain, Element);
  if (Atom)
    Unlink(T, Chain, Atom);
  return Atom;
}

void ZorHashTableCore::RemoveGeneral(ZorHashTableBase& T, const void* Element) {
  if (!Element || !T.Buckets)
    return;
  const int Index = T.EvalIndex(Element);
  if (!IsBucketIndex(Index, T.HashTableSize))
    return;
  ZorHashTableAtomBase*& Chain = ChainAt(T.Buckets, Index);
  ZorHashTableAtomBase* Atom = FindInChain(Chain, Element);
  if (!Atom)
    return;
  Unlink(T, Chain, Atom);
  delete Atom;
}

ZorHashTableAtomBase* ZorHashTableBase::GetAndDetachAtomFromElem(const void* Element) {
  return Core::Detach(*this, Element);
}

void ZorHashTableBase::Remove(const void* Element) { Core::Remove(*this, Element); }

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
  // Doubling wraps modulo 2^32: from 2^30 buckets up the new count is not
  // positive and Allocate refuses it.
  const int NewSize = static_cast<int>(static_cast<unsigned int>(HashTableSize) * 2u);
  ZorHashTableAtomBase** NewBuckets = Allocate(NewSize);
  if (!NewBuckets)
    return -666;

  ZorHashTableAtomBase** OldBuckets = Buckets;
  const int OldSize = HashTableSize;
  // EvalIndex must reduce modulo the new count from here on.
  HashTableSize = NewSize;
  Buckets = NewBuckets;
  if (Core::HasOwnIndex(*this)) {
    // The library's own index cannot fail: checked once, not per atom.
    for (int OldIndex = 0; OldIndex < OldSize; ++OldIndex) {
      ZorHashTableAtomBase* Atom = OldBuckets[OldIndex];
      while (Atom) {
        ZorHashTableAtomBase* Next = Atom->NextInBucket;
        Core::PushFront(NewBuckets[Core::OwnIndex(Atom->Elem, NewSize)], Atom);
        Atom = Next;
      }
    }
    delete[] OldBuckets;
    return 0;
  }
  for (int OldIndex = 0; OldIndex < OldSize; ++OldIndex) {
    ZorHashTableAtomBase* Atom = OldBuckets[OldIndex];
    while (Atom) {
      ZorHashTableAtomBase* Next = Atom->NextInBucket;
      int NewIndex = EvalIndex(Atom->Elem);
      if (NewIndex < 0) {
        KivFatalError("AssertionFailed:NewIndex>=0", nullptr, nullptr, nullptr, __FILE__, __LINE__);
        // Should the reporter return, keep the atom reachable: bucket 0 is a
        // valid chain, so the table still walks and destroys it.
        NewIndex = 0;
      } else if (NewIndex >= NewSize) {
        KivFatalError("AssertionFailed:NewIndex<HashTableSize", nullptr, nullptr, nullptr, __FILE__,
                      __LINE__);
        NewIndex = 0;
      }
      Core::PushFront(NewBuckets[NewIndex], Atom);
      Atom = Next;
    }
  }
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
