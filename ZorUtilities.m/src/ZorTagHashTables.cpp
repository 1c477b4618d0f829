//===- ZorTagHashTables.cpp - Vertices and faces by 32-bit tag -------------===//
// The atoms come first, before the public headers declare them: MinGW's g++
// exports the type information of a class that a DLL-exported class named
// before its definition.
#include "ZorHashTableAtoms.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorVertexTagVertexHashTable.h"

#include "ZorHashTableCore.h"

#include <cstdint>

// The tag tables make their atoms with ZorHashTableWithAssoc's CreateNewAtom.
ZOR_HASH_TABLE_OWN_CREATE_NEW_ATOM(AssocCreateNewAtom, ZorHashTableWithAssoc,
                                   "21ZorHashTableWithAssoc")

namespace {
// Zero extension: tags 0..2^32-1 give as many distinct element values.
inline const void* TagElement(unsigned int Tag) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Tag));
}

// The stored pointer of the tag's atom; null for no atom, so the result is
// null both for an absent tag and for one stored with null.
inline void* AssocOfTag(const ZorHashTableWithAssoc& Table, unsigned int Tag) {
  return ZorHashTableCore::LookUp(
      Table, TagElement(Tag),
      [](const ZorHashTableBase&, ZorHashTableAtomBase* Chain, const void* E) {
        const ZorHashTableAtomBase* Atom = ZorHashTableCore::FindInChain(Chain, E);
        return Atom ? static_cast<const ZorHashTableAtomWithAssoc*>(Atom)->Assoc : nullptr;
      });
}
} // namespace

ZorVertexTagVertexHashTable::ZorVertexTagVertexHashTable() = default;

ZorVertexTagVertexHashTable::~ZorVertexTagVertexHashTable() = default;

void ZorVertexTagVertexHashTable::Insert(unsigned int Tag, const ZorVertex* Vertex) {
  ZorHashTableCore::Insert<ZorHashTableAtomWithAssoc>(
      *this, ZorHashTableDispatch::AssocCreateNewAtom(), TagElement(Tag), Vertex);
}

void ZorVertexTagVertexHashTable::Remove(unsigned int Tag) {
  ZorHashTableCore::Remove(*this, TagElement(Tag));
}

unsigned char ZorVertexTagVertexHashTable::Contains(unsigned int Tag) const {
  return ZorHashTableCore::Contains(*this, TagElement(Tag));
}

ZorVertex* ZorVertexTagVertexHashTable::GetVertexFromTag(unsigned int Tag) const {
  return static_cast<ZorVertex*>(AssocOfTag(*this, Tag));
}

ZorFaceTagFaceHashTable::ZorFaceTagFaceHashTable() = default;

ZorFaceTagFaceHashTable::~ZorFaceTagFaceHashTable() = default;

void ZorFaceTagFaceHashTable::Insert(unsigned int Tag, const ZorFace* Face) {
  ZorHashTableCore::Insert<ZorHashTableAtomWithAssoc>(
      *this, ZorHashTableDispatch::AssocCreateNewAtom(), TagElement(Tag), Face);
}

void ZorFaceTagFaceHashTable::Remove(unsigned int Tag) {
  ZorHashTableCore::Remove(*this, TagElement(Tag));
}

unsigned char ZorFaceTagFaceHashTable::Contains(unsigned int Tag) const {
  return ZorHashTableCore::Contains(*this, TagElement(Tag));
}

ZorFace* ZorFaceTagFaceHashTable::GetFaceFromTag(unsigned int Tag) const {
  return static_cast<ZorFace*>(AssocOfTag(*this, Tag));
}
