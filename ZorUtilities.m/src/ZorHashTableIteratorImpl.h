//===- ZorHashTableIteratorImpl.h - Concrete iterators (internal) -*- C++ -*-===//
//
// The only iterators the tables create. Internal to the library: clients see
// them through ZorHashTableIterator and ZorHashTableWithAssocIterator.
//
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEITERATORIMPL_H
#define ZORHASHTABLEITERATORIMPL_H

#include "ZorHashTableAtoms.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssocIterator.h"

// Two final cursors turn the base iterator's walk along the atoms' NextInOrder links into the
// elements, and in the second class also the associated pointers, that callers read. The base
// holds all the state; these classes forward to it and unpack the current atom. A new cursor
// already stands on the first atom, so a loop tests End, reads, then advances; Begin only restarts
// it.
class ZorHashTableIteratorImpl final : public ZorHashTableIterator {
public:
  explicit ZorHashTableIteratorImpl(const ZorHashTableBase* Table) : ZorHashTableIterator(Table) {}

  // The argument of the base's postfix form has no effect; both forms share
  // the base's single advance.
  void operator++() override { ZorHashTableBaseIterator::operator++(1); }
  void operator++(int) override { ZorHashTableBaseIterator::operator++(1); }
  // The qualified name bypasses virtual dispatch; a bare Begin() would call this override again
  // without end.
  void Begin() override { ZorHashTableBaseIterator::Begin(); }
  unsigned char End() const override { return ZorHashTableBaseIterator::End(); }
  void* GetElem() const override {
    const ZorHashTableAtomBase* Atom = ZorHashTableBaseIterator::GetElem();
    return Atom ? const_cast<void*>(Atom->Elem) : nullptr;
  }

private:
  // Private, so that a cursor dies through the base's Release, once the count that started at 1
  // reaches 0.
  ~ZorHashTableIteratorImpl() override = default;
};

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

// Walks only tables whose atoms are ZorHashTableAtomWithAssoc, which
// ZorHashTableWithAssoc::GetIterator guarantees.
class ZorHashTableWithAssocIteratorImpl final : public ZorHashTableWithAssocIterator {
public:
  explicit ZorHashTableWithAssocIteratorImpl(const ZorHashTableBase* Table)
      : ZorHashTableWithAssocIterator(Table) {}

  void operator++() override { ZorHashTableBaseIterator::operator++(1); }
  void Begin() override { ZorHashTableBaseIterator::Begin(); }
  unsigned char End() const override { return ZorHashTableBaseIterator::End(); }
  void* GetElem() const override {
    const ZorHashTableAtomBase* Atom = ZorHashTableBaseIterator::GetElem();
    return Atom ? const_cast<void*>(Atom->Elem) : nullptr;
  }
  void* GetAssoc() const override {
    const ZorHashTableAtomWithAssoc* Atom = CurrentAssocAtom();
    // Null past the last atom, but also for an element stored with a null Assoc; End tells the two
    // apart.
    return Atom ? Atom->Assoc : nullptr;
  }
  void GetElemAndAssoc(void*& Element, void*& Assoc) const override {
    Element = nullptr;
    Assoc = nullptr;
    if (const ZorHashTableAtomWithAssoc* Atom = CurrentAssocAtom()) {
      Element = const_cast<void*>(Atom->Elem);
      Assoc = Atom->Assoc;
    }
  }

private:
  ~ZorHashTableWithAssocIteratorImpl() override = default;
  const ZorHashTableAtomWithAssoc* CurrentAssocAtom() const {
    // The cast is unchecked, and a null atom stays null through it.
    return static_cast<const ZorHashTableAtomWithAssoc*>(ZorHashTableBaseIterator::GetElem());
  }
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#endif // ZORHASHTABLEITERATORIMPL_H
