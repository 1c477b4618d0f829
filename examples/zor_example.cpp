// A first tour of ZorUtilities: a set of pointers to our own objects, a small
// mesh whose vertices and faces are found by tag, an insertion-order walk, and
// one job written with the raw interface and with the header-only layer.
#include "ZorExampleNeighbours.h"

#include "ZorBitSet.h"
#include "ZorDebugUtilities.h"
#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableUtilities.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorRange.h"
#include "ZorVertexTagVertexHashTable.h"

#include <cstdio>
#include <vector>

// The library only sees pointers to these; it never looks inside. ZorVertex
// is defined in ZorExampleNeighbours.h.
class ZorFace {
public:
  unsigned int Corners[3];
};

namespace {
struct Particle {
  double Mass;
};

// A table whose bucket count can be watched as it grows.
class WatchedTable : public ZorHashTable {
public:
  int Buckets() const { return GetHashTableSize(); }
};

void SetOfPointers() {
  std::puts("-- a set of pointers, in insertion order --");
  std::vector<Particle> Particles(5);
  ZorHashTable Table;
  for (Particle& P : Particles)
    Table.Insert(&P);
  Table.Insert(&Particles[0]); // already present: nothing changes

  std::printf("elements: %d, contains #3: %d, position of #3: %d\n", Table.GetNbElems(),
              Table.Contains(&Particles[3]), Table.GetIndex(&Particles[3]));

  Table.Remove(&Particles[1]);
  void* Second = nullptr;
  Table.GetElem(2, Second);
  std::printf("after removing #1: %d elements, position 2 holds #%d\n", Table.GetNbElems(),
              static_cast<int>(static_cast<Particle*>(Second) - Particles.data()));

  // Positions follow insertion order: a removed element comes back last.
  Table.Insert(&Particles[1]);
  std::printf("#1 re-inserted at position %d\n", Table.GetIndex(&Particles[1]));
}

void Growth() {
  std::puts("-- growth --");
  // Pointer values 1, 32, 63, ... all fall into bucket 1 of 31: a seventh
  // element in one chain doubles the bucket array.
  WatchedTable Table;
  for (unsigned long Value = 1; Table.GetNbElems() < 7; Value += 31) {
    Table.Insert(reinterpret_cast<const void*>(Value));
    std::printf("%d elements, %d buckets\n", Table.GetNbElems(), Table.Buckets());
  }
}

void Mesh() {
  std::puts("-- a mesh by tag --");
  ZorVertex Vertices[4] = {{10, 0, 0, 0}, {11, 1, 0, 0}, {12, 1, 1, 0}, {13, 0, 1, 0}};
  ZorFace Faces[2] = {{{10, 11, 12}}, {{10, 12, 13}}};

  ZorVertexTagVertexHashTable VertexByTag;
  ZorFaceTagFaceHashTable FaceByTag;
  for (unsigned int I = 0; I < 4; ++I)
    VertexByTag.Insert(10 + I, &Vertices[I]);
  FaceByTag.Insert(100, &Faces[0]);
  FaceByTag.Insert(101, &Faces[1]);

  const ZorFace* Face = FaceByTag.GetFaceFromTag(101);
  for (unsigned int Tag : Face->Corners) {
    const ZorVertex* V = VertexByTag.GetVertexFromTag(Tag);
    std::printf("face 101, vertex %u at (%g, %g, %g)\n", Tag, V->X, V->Y, V->Z);
  }
  std::printf("tag 99 present: %d\n", VertexByTag.Contains(99));

  // Iterators walk in insertion order and are released, never deleted.
  ZorHashTableWithAssocIterator* It = VertexByTag.GetIterator();
  std::printf("vertex tags in insertion order:");
  for (; !It->End(); ++*It)
    std::printf(" %u", ZorHashTableUtilities::CastPointerToKivULONG32(It->GetElem()));
  std::printf("\n");
  It->Release();

  // The same walk with the layer: the iterator is released when the loop ends.
  std::printf("again, with ZorRange:");
  for (auto [Tag, Vertex] : ZorRange::Tags(VertexByTag))
    std::printf(" %u@(%g, %g)", Tag, Vertex->X, Vertex->Y);
  std::printf("\n");
}

void NeighboursRawAndWithLayer() {
  std::puts("-- neighbours per vertex: raw interface and layer --");
  // A square of two triangles and a fan of three around vertex 5.
  std::vector<ZorVertex> Vertices;
  for (unsigned int Tag = 1; Tag <= 8; ++Tag)
    Vertices.push_back({Tag, double(Tag), 0, 0});
  const std::vector<ZorExample::Triangle> Faces = {
      {1, 2, 3}, {1, 3, 4}, {5, 6, 7}, {5, 7, 8}, {5, 8, 6}};
  const ZorExample::Neighbours Raw = ZorExample::NeighboursRaw(Vertices, Faces);
  const ZorExample::Neighbours Layer = ZorExample::NeighboursWithLayer(Vertices, Faces);
  for (const auto& [Tag, Row] : Layer.Rows) {
    std::printf("vertex %u:", Tag);
    for (unsigned int Neighbour : Row)
      std::printf(" %u", Neighbour);
    std::printf("\n");
  }
  std::printf("%d edges; raw and layer agree: %s\n", Layer.NbEdges, Raw == Layer ? "yes" : "NO");
}

void BitsAndTime() {
  std::puts("-- bits and time --");
  ZorBitSet Visited; // 64 bits inside the object
  Visited.Set(3, 1);
  Visited.Set(1000, 1); // grows to a heap block
  std::printf("bit 3: %d, bit 4: %d, bit 1000: %d\n", Visited.Test(3), Visited.Test(4),
              Visited.Test(1000));
  std::printf("now: %s\n", ZorDebugUtilities::GetTimeStampString().c_str());
}
} // namespace

int main() {
  std::printf("ZorUtilities marker: %d\n", NORVALE_QBX2_INTERNAL_ZorUtilities());
  SetOfPointers();
  Growth();
  Mesh();
  NeighboursRawAndWithLayer();
  BitsAndTime();
  return 0;
}
