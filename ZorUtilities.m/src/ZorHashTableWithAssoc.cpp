//===- ZorHashTableWithAssoc.cpp - Pointer table with a value --------------===//
//
// Every atom of this table, stored or probe, is a ZorHashTableAtomWithAssoc,
// so reading one through the base pointer the core hands back is sound.
//
//===----------------------------------------------------------------------===//
// The atoms come first, before the public headers declare them: MinGW's g++
// exports the type information of a class that a DLL-exported class named
// before its definition, here the atoms and the iterators that use them.
#include "ZorHashTableAtoms.h"

#include "ZorHashTableWithAssoc.h"

#include "ZorHashTableCore.h"
#include "ZorHashTableIteratorImpl.h"

namespace {
inline ZorHashTableAtomWithAssoc* AsAssocAtom(ZorHashTableAtomBase* Atom) {
  return static_cast<ZorHashTableAtomWithAssoc*>(Atom);
}

} // namespace

ZorHashTableWithAssoc::ZorHashTableWithAssoc() = default;

ZorHashTableWithAssoc::ZorHashTableWithAssoc(unsigned int Count) : ZorHashTableBase(Count) {}

ZorHashTableWithAssoc::~ZorHashTableWithAssoc() = default;

void ZorHashTableWithAssoc::Insert(const void* Element, const void* Assoc) {
  // The core inserts inline while the table's CreateNewAtom is this class's.
  ZorHashTableCore::Insert<ZorHashTableAtomWithAssoc>(
      *this, ZorHashTableDispatch::OwnCreateNewAtom<ZorHashTableWithAssoc>(), Element, Assoc);
}

unsigned char ZorHashTableWithAssoc::Contains(const void* Element) const {
  return ZorHashTableCore::Contains(*this, Element);
}

void ZorHashTableWithAssoc::Remove(const void* Element) {
  ZorHashTableCore::Remove(*this, Element);
}

unsigned char ZorHashTableWithAssoc::GetElem(int Position, void*& Element) const {
  return ZorHashTableBase::GetElem(Position, Element);
}

unsigned char ZorHashTableWithAssoc::GetAssoc(int Position, void*& Assoc) const {
  Assoc = nullptr;
  const ZorHashTableAtomWithAssoc* Atom = AsAssocAtom(ZorHashTableBase::GetAtom(Position));
  if (!Atom)
    return 0;
  Assoc = Atom->Assoc;
  return 1;
}

unsigned char ZorHashTableWithAssoc::GetAssoc(const void* Element, void*& Assoc) const {
  Assoc = nullptr;
  return ZorHashTableCore::WithAtomOf(
      *this, Element, [&Assoc](const ZorHashTableAtomBase* Atom) -> unsigned char {
        if (!Atom)
          return 0;
        Assoc = static_cast<const ZorHashTableAtomWithAssoc*>(Atom)->Assoc;
        return 1;
      });
}

unsigned char ZorHashTableWithAssoc::GetElemAndAssoc(int Position, void*& Element,
                                                     void*& Assoc) const {
  Element = nullptr;
  Assoc = nullptr;
  const ZorHashTableAtomWithAssoc* Atom = AsAssocAtom(ZorHashTableBase::GetAtom(Position));
  if (!Atom)
    return 0;
  Element = const_cast<void*>(Atom->Elem);
  Assoc = Atom->Assoc;
  return 1;
}

unsigned char ZorHashTableWithAssoc::GetAssocAndRemove(const void* Element, void*& Assoc) {
  Assoc = nullptr;
  ZorHashTableAtomWithAssoc* Atom = AsAssocAtom(ZorHashTableCore::Detach(*this, Element));
  if (!Atom)
    return 0;
  // Read before destruction: the atom's destructor clears Assoc.
  Assoc = Atom->Assoc;
  delete Atom;
  return 1;
}

unsigned char ZorHashTableWithAssoc::ModifyAssoc(const void* Element, const void* Assoc) {
  ZorHashTableAtomWithAssoc* Atom = AsAssocAtom(ZorHashTableCore::Find(*this, Element));
  if (!Atom)
    return 0;
  Atom->Assoc = const_cast<void*>(Assoc);
  return 1;
}

int ZorHashTableWithAssoc::GetIndex(const void* Element, const void* Assoc) const {
  const ZorHashTableAtomWithAssoc Probe(Element, Assoc);
  return ZorHashTableBase::GetIndex(&Probe);
}

ZorHashTableAtomBase** ZorHashTableWithAssoc::Allocate(int Count) const {
  return ZorHashTableBase::Allocate(Count);
}

ZorHashTableAtomBase*
ZorHashTableWithAssoc::CreateNewAtom(const ZorHashTableAtomBase* Probe) const {
  if (!Probe)
    return nullptr;
  return new ZorHashTableAtomWithAssoc(*static_cast<const ZorHashTableAtomWithAssoc*>(Probe));
}

ZorHashTableWithAssocIterator* ZorHashTableWithAssoc::GetIterator() const {
  return new ZorHashTableWithAssocIteratorImpl(this);
}
