//===- ZorTagHashTables.cpp - Vertices and faces by 32-bit tag -------------===//
#include "ZorFaceTagFaceHashTable.h"
#include "ZorVertexTagVertexHashTable.h"

#include <cstdint>

namespace {
// Zero extension: tags 0..2^32-1 give as many distinct element values.
inline const void* TagElement(unsigned int Tag) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Tag));
}
} // namespace

ZorVertexTagVertexHashTable::ZorVertexTagVertexHashTable() = default;

ZorVertexTagVertexHashTable::~ZorVertexTagVertexHashTable() = default;

void ZorVertexTagVertexHashTable::Insert(unsigned int Tag, const ZorVertex* Vertex) {
  ZorHashTableWithAssoc::Insert(TagElement(Tag), Vertex);
}

void ZorVertexTagVertexHashTable::Remove(unsigned int Tag) {
  ZorHashTableWithAssoc::Remove(TagElement(Tag));
}

unsigned char ZorVertexTagVertexHashTable::Contains(unsigned int Tag) const {
  return ZorHashTableWithAssoc::Contains(TagElement(Tag));
}

ZorVertex* ZorVertexTagVertexHashTable::GetVertexFromTag(unsigned int Tag) const {
  void* Vertex = nullptr;
  if (!ZorHashTableWithAssoc::GetAssoc(TagElement(Tag), Vertex))
    return nullptr;
  return static_cast<ZorVertex*>(Vertex);
}

ZorFaceTagFaceHashTable::ZorFaceTagFaceHashTable() = default;

ZorFaceTagFaceHashTable::~ZorFaceTagFaceHashTable() = default;

void ZorFaceTagFaceHashTable::Insert(unsigned int Tag, const ZorFace* Face) {
  ZorHashTableWithAssoc::Insert(TagElement(Tag), Face);
}

void ZorFaceTagFaceHashTable::Remove(unsigned int Tag) {
  ZorHashTableWithAssoc::Remove(TagElement(Tag));
}

unsigned char ZorFaceTagFaceHashTable::Contains(unsigned int Tag) const {
  return ZorHashTableWithAssoc::Contains(TagElement(Tag));
}

ZorFace* ZorFaceTagFaceHashTable::GetFaceFromTag(unsigned int Tag) const {
  void* Face = nullptr;
  if (!ZorHashTableWithAssoc::GetAssoc(TagElement(Tag), Face))
    return nullptr;
  return static_cast<ZorFace*>(Face);
}
