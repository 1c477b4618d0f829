// One small job written twice: the neighbours of every vertex of a triangle
// mesh, as a subdivision step needs them. NeighboursRaw uses the exported
// interface alone; NeighboursWithLayer does the same with the header-only
// layer (typed maps and sets, range-for). Both give the same result, which
// the example prints and the library's tests check.
#ifndef ZOREXAMPLENEIGHBOURS_H
#define ZOREXAMPLENEIGHBOURS_H

#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorTagMap.h"
#include "ZorVertexTagVertexHashTable.h"

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// The library only stores pointers to vertices; the model defines them.
class ZorVertex {
public:
  unsigned int Tag; // numbered from 1: tag 0 is the tables' null element
  double X, Y, Z;
};

namespace ZorExample {

using Triangle = std::array<unsigned int, 3>; // corner tags

struct Neighbours {
  // Each vertex that has a neighbour, in the order first met, with its
  // neighbours' tags in the order first met.
  std::vector<std::pair<unsigned int, std::vector<unsigned int>>> Rows;
  int NbEdges = 0;

  bool operator==(const Neighbours& Other) const {
    return Rows == Other.Rows && NbEdges == Other.NbEdges;
  }
};

//--- The raw interface ---------------------------------------------------------
inline Neighbours NeighboursRaw(std::vector<ZorVertex>& Vertices,
                                const std::vector<Triangle>& Faces) {
  ZorVertexTagVertexHashTable VertexByTag;
  for (ZorVertex& V : Vertices)
    VertexByTag.Insert(V.Tag, &V);

  ZorHashTableWithAssoc SetOf; // ZorVertex* -> ZorHashTable* of neighbours
  std::vector<std::unique_ptr<ZorHashTable>> Sets;
  int NbDirected = 0;
  for (const Triangle& Face : Faces)
    for (std::size_t Corner = 0; Corner < 3; ++Corner) {
      ZorVertex* A = VertexByTag.GetVertexFromTag(Face[Corner]);
      ZorVertex* B = VertexByTag.GetVertexFromTag(Face[(Corner + 1) % 3]);
      for (auto [From, To] : {std::pair(A, B), std::pair(B, A)}) {
        void* Found = nullptr;
        SetOf.GetAssoc(From, Found);
        auto* Set = static_cast<ZorHashTable*>(Found);
        if (!Set) {
          Sets.push_back(std::make_unique<ZorHashTable>());
          Set = Sets.back().get();
          SetOf.Insert(From, Set);
        }
        if (!Set->Contains(To)) { // Insert does not say whether it stored
          Set->Insert(To);
          ++NbDirected;
        }
      }
    }

  Neighbours Result;
  ZorHashTableWithAssocIterator* It = SetOf.GetIterator();
  for (; !It->End(); ++*It) {
    void* Vertex = nullptr;
    void* Set = nullptr;
    It->GetElemAndAssoc(Vertex, Set);
    std::vector<unsigned int> Row;
    ZorHashTableIterator* Inner = static_cast<ZorHashTable*>(Set)->GetIterator();
    for (; !Inner->End(); ++*Inner)
      Row.push_back(static_cast<ZorVertex*>(Inner->GetElem())->Tag);
    Inner->Release(); // and again on every other way out
    Result.Rows.emplace_back(static_cast<ZorVertex*>(Vertex)->Tag, std::move(Row));
  }
  It->Release();
  Result.NbEdges = NbDirected / 2;
  return Result;
}

//--- The same with the layer -----------------------------------------------------
inline Neighbours NeighboursWithLayer(std::vector<ZorVertex>& Vertices,
                                      const std::vector<Triangle>& Faces) {
  ZorTagMap<ZorVertex> VertexByTag;
  for (ZorVertex& V : Vertices)
    VertexByTag.Insert(V.Tag, &V);

  // Vertices live on the heap: the mixed-index tables keep their chains short.
  using NeighbourSet = ZorPointerSet<ZorVertex, ZorMixedIndexTable>;
  ZorPointerMap<ZorVertex, NeighbourSet, ZorMixedIndexTableWithAssoc> SetOf;
  std::vector<std::unique_ptr<NeighbourSet>> Sets;
  int NbDirected = 0;
  for (const Triangle& Face : Faces)
    for (std::size_t Corner = 0; Corner < 3; ++Corner) {
      ZorVertex* A = VertexByTag.Find(Face[Corner]);
      ZorVertex* B = VertexByTag.Find(Face[(Corner + 1) % 3]);
      for (auto [From, To] : {std::pair(A, B), std::pair(B, A)}) {
        NeighbourSet* Set = SetOf.FindOrInsert(From, [&] {
          Sets.push_back(std::make_unique<NeighbourSet>());
          return Sets.back().get();
        });
        NbDirected += Set->Insert(To); // true when new: one chain walk
      }
    }

  Neighbours Result;
  for (auto [Vertex, Set] : SetOf) {
    std::vector<unsigned int> Row;
    for (ZorVertex* Neighbour : *Set)
      Row.push_back(Neighbour->Tag);
    Result.Rows.emplace_back(Vertex->Tag, std::move(Row));
  }
  Result.NbEdges = NbDirected / 2;
  return Result;
}

} // namespace ZorExample

#endif // ZOREXAMPLENEIGHBOURS_H
