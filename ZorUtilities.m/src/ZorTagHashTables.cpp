//===- ZorTagHashTables.cpp - Vertices and faces by 32-bit tag -------------===//
// The atoms come first, before the public headers declare them: MinGW's g++
// exports the type information of a class that a DLL-exported class named
// before its definition.
#include "ZorHashTableAtoms.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorVertexTagVertexHashTable.h"

#include "ZorHashTableCore.h"

#include <cstdint>

// Both tag tables are a ZorHashTableWithAssoc of tags, with its atoms and
// its CreateNewAtom: the operations are written once, here, for both classes.
namespace {
// Zero extension: tags 0..2^32-1 give as many distinct element values.
inline const void* TagElement(unsigned int Tag) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Tag));
}

inline void InsertTag(ZorHashTableWithAssoc& Table, unsigned int Tag, const void* Assoc) {
  ZorHashTableCore::Insert<ZorHashTableAtomWithAssoc>(
      Table, ZorHashTableDispatch::OwnCreateNewAtom<ZorHashTableWithAssoc>(), TagElement(Tag),
      Assoc);
}

inline void RemoveTag(ZorHashTableWithAssoc& Table, unsigned int Tag) {
  ZorHashTableCore::Remove(Table, TagElement(Tag));
}

inline unsigned char ContainsTag(const ZorHashTableWithAssoc& Table, unsigned int Tag) {
  return ZorHashTableCore::Contains(Table, TagElement(Tag));
}

// The stored pointer of the tag's atom; null for no atom, so the result is
// null both for an absent tag and for one stored with null.
inline void* AssocOfTag(const ZorHashTableWithAssoc& Table, unsigned int Tag) {
  return ZorHashTableCore::WithAtomOf(Table, TagElement(Tag), [](const ZorHashTableAtomBase* Atom) {
    return Atom ? static_cast<const ZorHashTableAtomWithAssoc*>(Atom)->Assoc : nullptr;
  });
}
} // namespace

ZorVertexTagVertexHashTable::ZorVertexTagVertexHashTable() = default;

ZorVertexTagVertexHashTable::~ZorVertexTagVertexHashTable() = default;

void ZorVertexTagVertexHashTable::Insert(unsigned int Tag, const ZorVertex* Vertex) {
  InsertTag(*this, Tag, Vertex);
}

void ZorVertexTagVertexHashTable::Remove(unsigned int Tag) { RemoveTag(*this, Tag); }

unsigned char ZorVertexTagVertexHashTable::Contains(unsigned int Tag) const {
  return ContainsTag(*this, Tag);
}

ZorVertex* ZorVertexTagVertexHashTable::GetVertexFromTag(unsigned int Tag) const {
  return static_cast<ZorVertex*>(AssocOfTag(*this, Tag));
}

ZorFaceTagFaceHashTable::ZorFaceTagFaceHashTable() = default;

ZorFaceTagFaceHashTable::~ZorFaceTagFaceHashTable() = default;

void ZorFaceTagFaceHashTable::Insert(unsigned int Tag, const ZorFace* Face) {
  InsertTag(*this, Tag, Face);
}

void ZorFaceTagFaceHashTable::Remove(unsigned int Tag) { RemoveTag(*this, Tag); }

unsigned char ZorFaceTagFaceHashTable::Contains(unsigned int Tag) const {
  return ContainsTag(*this, Tag);
}

ZorFace* ZorFaceTagFaceHashTable::GetFaceFromTag(unsigned int Tag) const {
  return static_cast<ZorFace*>(AssocOfTag(*this, Tag));
}
