//===- ZorHashTableIterators.cpp - Reference-counted cursors ---------------===//
#include "ZorHashTableBaseIterator.h"

#include "ZorAtomLayout.h"
#include "ZorHashTableAtoms.h"
#include "ZorHashTableIteratorImpl.h"

#include <climits>

// The typed layer's statement of the layout (ZorAtomLayout.h), held to this
// definition: its words and no more (the data-model test checks each offset).
static_assert(sizeof(ZorHashTableAtomBase) == ZorAtomLayout::Assoc * sizeof(void*) &&
                  sizeof(ZorHashTableAtomWithAssoc) == (ZorAtomLayout::Assoc + 1) * sizeof(void*),
              "the atoms are laid out as ZorAtomLayout.h states");

ZorHashTableBaseIterator::ZorHashTableBaseIterator(const ZorHashTableBase* Table)
    : RefCount(1), Position(1), Table(Table), CurrentAtom(Table ? Table->FirstAtom : nullptr) {}

ZorHashTableBaseIterator::~ZorHashTableBaseIterator() {
  Table = nullptr;
  CurrentAtom = nullptr;
}

int ZorHashTableBaseIterator::AddRef() {
  if (RefCount == INT_MAX) {
    KivFatalError("AssertionFailed:RefCount<INT_MAX", nullptr, nullptr, nullptr, __FILE__,
                  __LINE__);
    // Should the reporter return, the count stays: the iterator then outlives
    // its references rather than dying under one of them.
    return RefCount;
  }
  return ++RefCount;
}

void ZorHashTableBaseIterator::Release() {
  if (--RefCount <= 0)
    delete this;
}

void ZorHashTableBaseIterator::operator++() { ZorHashTableBaseIterator::operator++(1); }

void ZorHashTableBaseIterator::operator++(int) {
  if (!CurrentAtom)
    return;
  CurrentAtom = CurrentAtom->NextInOrder;
  // A cursor on a churning table may advance past INT_MAX: the count wraps
  // (it is never reported) instead of overflowing.
  Position = static_cast<int>(static_cast<unsigned int>(Position) + 1u);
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
