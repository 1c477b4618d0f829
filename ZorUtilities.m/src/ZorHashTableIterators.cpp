//===- ZorHashTableIterators.cpp - Reference-counted cursors ---------------===//
#include "ZorHashTableBaseIterator.h"

#include "ZorHashTableAtoms.h"
#include "ZorHashTableIteratorImpl.h"

ZorHashTableBaseIterator::ZorHashTableBaseIterator(const ZorHashTableBase* Table)
    : RefCount(1), Position(1), Table(Table), CurrentAtom(Table ? Table->FirstAtom : nullptr) {}

ZorHashTableBaseIterator::~ZorHashTableBaseIterator() {
  Table = nullptr;
  CurrentAtom = nullptr;
}

int ZorHashTableBaseIterator::AddRef() { return ++RefCount; }

void ZorHashTableBaseIterator::Release() {
  if (--RefCount <= 0)
    delete this;
}

void ZorHashTableBaseIterator::operator++() { ZorHashTableBaseIterator::operator++(1); }

void ZorHashTableBaseIterator::operator++(int) {
  if (!CurrentAtom)
    return;
  CurrentAtom = CurrentAtom->NextInOrder;
  ++Position;
}

void ZorHashTableBaseIterator::Begin() {
  CurrentAtom = Table ? Table->FirstAtom : nullptr;
  Position = 1;
}

unsigned char ZorHashTableBaseIterator::End() const { return CurrentAtom ? 0 : 1; }

ZorHashTableAtomBase* ZorHashTableBaseIterator::GetElem() const { return CurrentAtom; }

ZorHashTableIterator::ZorHashTableIterator(const ZorHashTableBase* Table)
    : ZorHashTableBaseIterator(Table) {}

ZorHashTableIterator::~ZorHashTableIterator() = default;

ZorHashTableWithAssocIterator::ZorHashTableWithAssocIterator(const ZorHashTableBase* Table)
    : ZorHashTableBaseIterator(Table) {}

ZorHashTableWithAssocIterator::~ZorHashTableWithAssocIterator() = default;
