//===- ZorHashTable.cpp - Insertion-ordered set of pointers ----------------===//
// The atoms come first, before the public headers declare them: MinGW's g++
// exports the type information of a class that a DLL-exported class named
// before its definition, here the atoms and the iterators that use them.
#include "ZorHashTableAtoms.h"

#include "ZorHashTable.h"

#include "ZorHashTableCore.h"
#include "ZorHashTableIteratorImpl.h"

ZorHashTable::ZorHashTable() = default;

ZorHashTable::ZorHashTable(unsigned int Count) : ZorHashTableBase(Count) {}

ZorHashTable::~ZorHashTable() = default;

void ZorHashTable::Insert(const void* Element) {
  // The core inserts inline while the table's CreateNewAtom is this class's.
  ZorHashTableCore::Insert<ZorHashTableAtomBase>(
      *this, ZorHashTableDispatch::OwnCreateNewAtom<ZorHashTable>(), Element);
}

unsigned char ZorHashTable::Contains(const void* Element) const {
  return ZorHashTableCore::Contains(*this, Element);
}

void ZorHashTable::Remove(const void* Element) { ZorHashTableCore::Remove(*this, Element); }

unsigned char ZorHashTable::GetElem(int Position, void*& Element) const {
  return ZorHashTableBase::GetElem(Position, Element);
}

int ZorHashTable::GetIndex(const void* Element) const {
  const ZorHashTableAtomBase Probe(Element);
  return ZorHashTableBase::GetIndex(&Probe);
}

ZorHashTableAtomBase** ZorHashTable::Allocate(int Count) const {
  return ZorHashTableBase::Allocate(Count);
}

ZorHashTableAtomBase* ZorHashTable::CreateNewAtom(const ZorHashTableAtomBase* Probe) const {
  if (!Probe)
    return nullptr;
  return new ZorHashTableAtomBase(Probe->Elem);
}

ZorHashTableIterator* ZorHashTable::GetIterator() const {
  return new ZorHashTableIteratorImpl(this);
}
