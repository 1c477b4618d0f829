//===- MeshWorkload.cpp - A subdivision step as a client writes it ---------===//
//
// A client workload beside the micro-benchmarks: one step of a subdivision
// that splits every triangle in four, as a modelling library runs it on a
// mesh given by a list of faces that name their vertices by tag:
//
//  1. every vertex goes into a table by its tag, in creation order;
//  2. each face finds its three vertices by tag; for each of its edges the
//     two vertices enter each other's neighbour set (vertex pointers), and
//     the edge record is found through a table keyed by the edge (its two
//     tags), or made and stored with the tag of the new vertex it carries;
//  3. the output mesh: a vertex table by tag (the old vertices, then one new
//     vertex an edge) and a face table by tag (four faces a face), both
//     dense tags from 1, the two large tables of the step;
//  4. a walk in creation order (every vertex and its neighbours, every edge,
//     every output vertex), then every output face by tag with its three
//     vertices by tag, as the next step reads them.
//
// The input is a triangulated grid, which the step turns into the grid of
// twice the resolution, so the steps from side 43 (1,849 vertices) on are
// the levels of one subdivision. The same algorithm runs on the containers
// a user of this version would pick:
//  * std: std::unordered_map/unordered_set, a vector beside each map that
//    must give the creation order;
//  * raw: the library's tables through their exported calls, as written
//    before the header-only layer, with the default 31 buckets;
//  * raw, mixed sets: the same with ZorMixedIndexTable neighbour sets, whose
//    elements are heap addresses;
//  * typed: the header-only layer (ZorTagMap, ZorPointerSet, ZorPointerMap),
//    the mixed index for the heap-keyed neighbour sets, unsized;
//  * typed, presized: the same with every table built for the count the
//    client knows (ZorBucketCount.h): the tag tables for their tags, the
//    edge table one bucket an edge for V + F - 1 edges, each neighbour set
//    for six. (The edge keys, lower tag x Stride + higher, stay under the
//    default index: at one bucket an edge its longest chain is 3, where the
//    mixed index crowds such lattice keys into chains of 7 to 10.)
// The variants must agree on every count and checksum. Reported per variant:
// the time of the build, of the walk (also per element walked, against std's)
// and of the reads by tag (best of several runs, all variants in one process,
// interleaved), and the heap the containers hold at the end of the build,
// counted by this program's replacement of the global operator new.
//
//   zor_mesh_bench [--smoke]              markdown on stdout, every step
//   zor_mesh_bench --list-variants        the variants' names, one a line
//   zor_mesh_bench --only VARIANT [SIDE]  one whole step, for cachegrind
//                                         (VARIANT none: the mesh alone;
//                                         no SIDE: the step to the
//                                         second-largest mesh)
//   zor_mesh_bench --only-build ...       the same, up to the build
//   zor_mesh_bench --only-walk ...        the same, up to the walk
//
//===----------------------------------------------------------------------===//
#include "ZorBucketCount.h"
#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorMixedIndexTable.h"
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorTagMap.h"
#include "ZorVertexTagVertexHashTable.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

//===-- Heap accounting ----------------------------------------------------===//

namespace {
// What the program has asked of the global allocation functions, split by
// the form used: scalar new (nodes, atoms) and array new (bucket arrays of
// the library's tables; the standard containers use scalar new for both).
struct HeapCounters {
  long long Calls = 0;
  long long ArrayCalls = 0;
  long long Bytes = 0;      // requested
  long long ArrayBytes = 0; // requested through new[]
  long long Chunks = 0;     // asked for: usable size + malloc's header
  long long Live = 0;       // held now, the same way counted
};
HeapCounters Heap;

void* Allocate(std::size_t Size, bool Array) {
  void* Block = std::malloc(Size ? Size : 1);
  if (!Block)
    throw std::bad_alloc();
  ++Heap.Calls;
  Heap.Bytes += static_cast<long long>(Size);
  const auto Chunk = static_cast<long long>(malloc_usable_size(Block) + sizeof(void*));
  Heap.Chunks += Chunk;
  Heap.Live += Chunk;
  if (Array) {
    ++Heap.ArrayCalls;
    Heap.ArrayBytes += static_cast<long long>(Size);
  }
  return Block;
}

void Release(void* Block) noexcept {
  if (Block)
    Heap.Live -= static_cast<long long>(malloc_usable_size(Block) + sizeof(void*));
  std::free(Block);
}
} // namespace

void* operator new(std::size_t Size) { return Allocate(Size, false); }
void* operator new[](std::size_t Size) { return Allocate(Size, true); }
void operator delete(void* Block) noexcept { Release(Block); }
void operator delete[](void* Block) noexcept { Release(Block); }
void operator delete(void* Block, std::size_t) noexcept { Release(Block); }
void operator delete[](void* Block, std::size_t) noexcept { Release(Block); }

namespace {

//===-- The mesh -------------------------------------------------------------===//

// A grid of Side x Side vertices, each square cut into two triangles. Tags
// count from 1 in creation order; faces name their vertices by tag, and
// come in a scattered order, as from a file written by another program.
struct Mesh {
  int NbVertices = 0;
  std::uintptr_t Stride = 0;       // for EdgeKey
  std::vector<unsigned int> Faces; // three tags per face
};

Mesh MakeMesh(int Side) {
  Mesh M;
  M.NbVertices = Side * Side;
  M.Stride = static_cast<std::uintptr_t>(M.NbVertices) + 1;
  auto Tag = [Side](int X, int Y) { return static_cast<unsigned int>(Y * Side + X + 1); };
  for (int Y = 0; Y + 1 < Side; ++Y)
    for (int X = 0; X + 1 < Side; ++X) {
      const unsigned int Quad[4] = {Tag(X, Y), Tag(X + 1, Y), Tag(X + 1, Y + 1), Tag(X, Y + 1)};
      M.Faces.insert(M.Faces.end(), {Quad[0], Quad[1], Quad[2], Quad[0], Quad[2], Quad[3]});
    }
  // Scatter the faces with a fixed permutation.
  const std::size_t NbFaces = M.Faces.size() / 3;
  std::uint64_t State = 0x9E3779B97F4A7C15ull;
  for (std::size_t I = NbFaces - 1; I > 0; --I) {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t J = static_cast<std::size_t>((State >> 33) % (I + 1));
    for (int K = 0; K < 3; ++K)
      std::swap(M.Faces[3 * I + static_cast<std::size_t>(K)],
                M.Faces[3 * J + static_cast<std::size_t>(K)]);
  }
  return M;
}

/// The key of the edge between the vertices of tags A and B, either way
/// round: the lower tag times Stride plus the higher, where Stride exceeds
/// every tag, so that every edge has its own pointer value.
inline std::uintptr_t EdgeKey(unsigned int A, unsigned int B, std::uintptr_t Stride) {
  if (A > B)
    std::swap(A, B);
  return A * Stride + B;
}

/// What every variant must compute alike.
struct Results {
  long long NbEdges = 0;
  long long NbBoundaryEdges = 0;
  long long ValenceSum = 0;
  std::uint64_t NeighbourTagSum = 0;
  std::uint64_t VertexOrderSum = 0;    // position-weighted tags, creation order
  std::uint64_t EdgeOrderSum = 0;      // position-weighted keys, creation order
  std::uint64_t OutVertexOrderSum = 0; // position-weighted sources, creation order
  std::uint64_t OutFaceSum = 0;        // every output face's corners, found by tag
  /// The elements the walk visits: every vertex by tag, each of its
  /// neighbours, every edge and every output vertex.
  long long NbWalked(const Mesh& M) const {
    return M.NbVertices + ValenceSum + NbEdges + (M.NbVertices + NbEdges);
  }
  bool operator==(const Results& O) const {
    return NbEdges == O.NbEdges && NbBoundaryEdges == O.NbBoundaryEdges &&
           ValenceSum == O.ValenceSum && NeighbourTagSum == O.NeighbourTagSum &&
           VertexOrderSum == O.VertexOrderSum && EdgeOrderSum == O.EdgeOrderSum &&
           OutVertexOrderSum == O.OutVertexOrderSum && OutFaceSum == O.OutFaceSum;
  }
};

/// A vertex of the output mesh: its tag and what it comes from (the old
/// vertex's tag, or the edge's key).
struct OutVertex {
  unsigned int Tag;
  std::uint64_t Source;
};
/// A face of the output mesh, by the tags of its corners.
struct OutFace {
  unsigned int Corner[3];
};

/// The four faces of the face (A, B, C) with edge vertices AB, BC, CA.
template <class Emit>
void SplitFace(unsigned int A, unsigned int B, unsigned int C, const unsigned int (&Mid)[3],
               Emit&& Face) {
  Face(OutFace{{A, Mid[0], Mid[2]}});
  Face(OutFace{{Mid[0], B, Mid[1]}});
  Face(OutFace{{Mid[2], Mid[1], C}});
  Face(OutFace{{Mid[0], Mid[1], Mid[2]}});
}

/// The output faces by tag 1..NbFaces, each with its corners by tag, as the
/// next step reads them: a checksum of what the lookups find.
template <class FindFace, class FindVertex>
std::uint64_t OutFaceSum(unsigned int NbFaces, FindFace&& Face, FindVertex&& Vertex) {
  std::uint64_t Sum = 0;
  for (unsigned int Tag = 1; Tag <= NbFaces; ++Tag) {
    const OutFace* F = Face(Tag);
    Sum += Vertex(F->Corner[0])->Source + 3 * Vertex(F->Corner[1])->Source +
           7 * Vertex(F->Corner[2])->Source;
  }
  return Sum;
}

/// What every variant holds outside its containers: the records, reserved
/// before the build so that the heap the build asks for is the containers'.
template <class Vertex, class Edge> struct Records {
  std::vector<Vertex> Vertices;
  std::vector<Edge> EdgePool;
  std::vector<OutVertex> OutVertices;
  std::vector<OutFace> OutFaces;
  explicit Records(const Mesh& M) : Vertices(static_cast<std::size_t>(M.NbVertices)) {
    EdgePool.reserve(M.Faces.size());
    OutVertices.reserve(Vertices.size() + M.Faces.size());
    OutFaces.reserve(4 * (M.Faces.size() / 3));
    for (std::size_t I = 0; I < Vertices.size(); ++I)
      Vertices[I].Tag = static_cast<unsigned int>(I + 1);
  }
  /// The next output vertex, tagged in creation order: the old vertices
  /// first (their tags stay), then one an edge.
  OutVertex* Make(std::uint64_t Source) {
    OutVertices.push_back({static_cast<unsigned int>(OutVertices.size() + 1), Source});
    return &OutVertices.back();
  }
};

template <class Set> struct ModelVertex {
  unsigned int Tag = 0;
  double X = 0, Y = 0;
  Set Neighbours;
};

template <class VertexPointer> struct ModelEdge {
  VertexPointer A;
  VertexPointer B;
  int Left;
  int Right;
  unsigned int NewTag;
};

//===-- The library's tables, raw calls -------------------------------------===//

// Reads the bucket count, as a derived table may; overrides nothing.
template <class Table> struct Counted : Table {
  using Table::Table;
  int BucketCount() const { return this->GetHashTableSize(); }
};

template <class NeighbourSet> struct RawVariant {
  using Vertex = ModelVertex<Counted<NeighbourSet>>;
  using Edge = ModelEdge<const void*>;
  Records<Vertex, Edge> R;
  Counted<ZorVertexTagVertexHashTable> ByTag;
  Counted<ZorHashTableWithAssoc> Edges;
  Counted<ZorVertexTagVertexHashTable> OutVertices;
  Counted<ZorFaceTagFaceHashTable> OutFaces;

  explicit RawVariant(const Mesh& M) : R(M) {}

  static const ZorVertex* AsModel(const void* V) { return static_cast<const ZorVertex*>(V); }
  static Vertex* FromModel(ZorVertex* V) { return reinterpret_cast<Vertex*>(V); }

  void Build(const Mesh& M) {
    for (Vertex& V : R.Vertices) {
      ByTag.Insert(V.Tag, reinterpret_cast<const ZorVertex*>(&V));
      OutVertex* Kept = R.Make(V.Tag);
      OutVertices.Insert(Kept->Tag, reinterpret_cast<const ZorVertex*>(Kept));
    }
    for (std::size_t F = 0; F < M.Faces.size() / 3; ++F) {
      Vertex* Corner[3];
      for (int K = 0; K < 3; ++K)
        Corner[K] = FromModel(ByTag.GetVertexFromTag(M.Faces[3 * F + static_cast<std::size_t>(K)]));
      unsigned int Mid[3];
      for (int K = 0; K < 3; ++K) {
        Vertex* A = Corner[K];
        Vertex* B = Corner[(K + 1) % 3];
        A->Neighbours.Insert(B);
        B->Neighbours.Insert(A);
        const auto Key = EdgeKey(A->Tag, B->Tag, M.Stride);
        void* Found = nullptr;
        if (Edges.GetAssoc(reinterpret_cast<const void*>(Key), Found)) {
          auto* E = static_cast<Edge*>(Found);
          E->Right = static_cast<int>(F);
          Mid[K] = E->NewTag;
        } else {
          OutVertex* New = R.Make(Key);
          OutVertices.Insert(New->Tag, reinterpret_cast<const ZorVertex*>(New));
          R.EdgePool.push_back({A, B, static_cast<int>(F), -1, New->Tag});
          Edges.Insert(reinterpret_cast<const void*>(Key), &R.EdgePool.back());
          Mid[K] = New->Tag;
        }
      }
      SplitFace(Corner[0]->Tag, Corner[1]->Tag, Corner[2]->Tag, Mid, [&](const OutFace& Face) {
        R.OutFaces.push_back(Face);
        OutFaces.Insert(static_cast<unsigned int>(R.OutFaces.size()),
                        reinterpret_cast<const ZorFace*>(&R.OutFaces.back()));
      });
    }
  }

  Results Walk() const {
    Results Out;
    std::uint64_t Position = 0;
    ZorHashTableWithAssocIterator* It = ByTag.GetIterator();
    for (; !It->End(); ++*It) {
      const auto* V = static_cast<const Vertex*>(It->GetAssoc());
      Out.VertexOrderSum += ++Position * V->Tag;
      Out.ValenceSum += V->Neighbours.GetNbElems();
      ZorHashTableIterator* N = V->Neighbours.GetIterator();
      for (; !N->End(); ++*N)
        Out.NeighbourTagSum += static_cast<const Vertex*>(N->GetElem())->Tag;
      N->Release();
    }
    It->Release();
    Position = 0;
    It = Edges.GetIterator();
    for (; !It->End(); ++*It) {
      const auto* E = static_cast<const Edge*>(It->GetAssoc());
      ++Out.NbEdges;
      Out.NbBoundaryEdges += E->Right < 0;
      Out.EdgeOrderSum += ++Position * reinterpret_cast<std::uintptr_t>(It->GetElem());
    }
    It->Release();
    Position = 0;
    It = OutVertices.GetIterator();
    for (; !It->End(); ++*It)
      Out.OutVertexOrderSum += ++Position * static_cast<const OutVertex*>(It->GetAssoc())->Source;
    It->Release();
    return Out;
  }

  void Read(Results& Out) const {
    Out.OutFaceSum = OutFaceSum(
        static_cast<unsigned int>(OutFaces.GetNbElems()),
        [this](unsigned int Tag) {
          return reinterpret_cast<const OutFace*>(OutFaces.GetFaceFromTag(Tag));
        },
        [this](unsigned int Tag) {
          return reinterpret_cast<const OutVertex*>(OutVertices.GetVertexFromTag(Tag));
        });
  }
};

//===-- The library's tables through the header-only layer ------------------===//

/// The bucket counts of the typed variant: the defaults, or what the client
/// knows of the mesh (ZorBucketCount.h).
struct TypedCounts {
  unsigned int ByTag = 31, Edges = 31, Neighbours = 31, OutVertices = 31, OutFaces = 31;
  static TypedCounts For(const Mesh& M) {
    const auto V = static_cast<unsigned int>(M.NbVertices);
    const auto F = static_cast<unsigned int>(M.Faces.size() / 3);
    const unsigned int E = V + F - 1; // Euler's formula for a disc
    return {ZorBucketCount::ForTags(V), E, ZorBucketCount::ForMixedIndex(6),
            ZorBucketCount::ForTags(V + E), ZorBucketCount::ForTags(4 * F)};
  }
};

/// A neighbour set built with the count in force for the next vertices.
struct TypedVertex;
inline unsigned int NeighbourCount = 31;
struct NeighbourSet : ZorPointerSet<TypedVertex, Counted<ZorMixedIndexTable>> {
  NeighbourSet() : ZorPointerSet(NeighbourCount) {}
};
struct TypedVertex : ModelVertex<NeighbourSet> {};

template <bool Presized> struct TypedVariant {
  using Vertex = TypedVertex;
  using Edge = ModelEdge<Vertex*>;
  static TypedCounts Counts(const Mesh& M) {
    if constexpr (Presized)
      return TypedCounts::For(M);
    else
      return {};
  }
  static const TypedCounts& Prepare(const TypedCounts& C) {
    NeighbourCount = C.Neighbours;
    return C;
  }

  const TypedCounts C;
  Records<Vertex, Edge> R;
  ZorTagMap<ZorVertex, Counted<ZorVertexTagVertexHashTable>> ByTag;
  ZorPointerMap<const void, Edge, Counted<ZorHashTableWithAssoc>> Edges;
  ZorTagMap<ZorVertex, Counted<ZorVertexTagVertexHashTable>> OutVertices;
  ZorTagMap<ZorFace, Counted<ZorFaceTagFaceHashTable>> OutFaces;

  explicit TypedVariant(const Mesh& M)
      : C(Prepare(Counts(M))), R(M), ByTag(C.ByTag), Edges(C.Edges), OutVertices(C.OutVertices),
        OutFaces(C.OutFaces) {}

  template <class P> static P* As(void* Record) { return static_cast<P*>(Record); }

  void Build(const Mesh& M) {
    for (Vertex& V : R.Vertices) {
      ByTag.Insert(V.Tag, As<ZorVertex>(&V));
      OutVertex* Kept = R.Make(V.Tag);
      OutVertices.Insert(Kept->Tag, As<ZorVertex>(Kept));
    }
    for (std::size_t F = 0; F < M.Faces.size() / 3; ++F) {
      Vertex* Corner[3];
      for (int K = 0; K < 3; ++K)
        Corner[K] = As<Vertex>(ByTag.Find(M.Faces[3 * F + static_cast<std::size_t>(K)]));
      unsigned int Mid[3];
      for (int K = 0; K < 3; ++K) {
        Vertex* A = Corner[K];
        Vertex* B = Corner[(K + 1) % 3];
        A->Neighbours.Insert(B);
        B->Neighbours.Insert(A);
        const auto Key = EdgeKey(A->Tag, B->Tag, M.Stride);
        bool Made = false;
        Edge* E = Edges.FindOrInsert(reinterpret_cast<const void*>(Key), [&] {
          Made = true;
          OutVertex* New = R.Make(Key);
          OutVertices.Insert(New->Tag, As<ZorVertex>(New));
          R.EdgePool.push_back({A, B, static_cast<int>(F), -1, New->Tag});
          return &R.EdgePool.back();
        });
        if (!Made)
          E->Right = static_cast<int>(F);
        Mid[K] = E->NewTag;
      }
      SplitFace(Corner[0]->Tag, Corner[1]->Tag, Corner[2]->Tag, Mid, [&](const OutFace& Face) {
        R.OutFaces.push_back(Face);
        OutFaces.Insert(static_cast<unsigned int>(R.OutFaces.size()),
                        As<ZorFace>(&R.OutFaces.back()));
      });
    }
  }

  Results Walk() const {
    Results Out;
    std::uint64_t Position = 0;
    for (const auto [Tag, Model] : ByTag) {
      const auto* V = reinterpret_cast<const Vertex*>(Model);
      Out.VertexOrderSum += ++Position * Tag;
      Out.ValenceSum += V->Neighbours.GetNbElems();
      for (const Vertex* N : V->Neighbours)
        Out.NeighbourTagSum += N->Tag;
    }
    Position = 0;
    for (const auto [Key, E] : Edges) {
      ++Out.NbEdges;
      Out.NbBoundaryEdges += E->Right < 0;
      Out.EdgeOrderSum += ++Position * reinterpret_cast<std::uintptr_t>(Key);
    }
    Position = 0;
    for (const auto [Tag, Model] : OutVertices)
      Out.OutVertexOrderSum += ++Position * reinterpret_cast<const OutVertex*>(Model)->Source;
    return Out;
  }

  void Read(Results& Out) const {
    Out.OutFaceSum = OutFaceSum(
        static_cast<unsigned int>(OutFaces.GetNbElems()),
        [this](unsigned int Tag) { return reinterpret_cast<const OutFace*>(OutFaces.Find(Tag)); },
        [this](unsigned int Tag) {
          return reinterpret_cast<const OutVertex*>(OutVertices.Find(Tag));
        });
  }
};

//===-- The standard containers --------------------------------------------===//

struct StdVertex {
  unsigned int Tag = 0;
  double X = 0, Y = 0;
  std::unordered_set<const StdVertex*> Neighbours;
};

struct StdVariant {
  using Edge = ModelEdge<const StdVertex*>;
  Records<StdVertex, Edge> R;
  std::unordered_map<unsigned int, StdVertex*> ByTag;
  std::vector<StdVertex*> VertexOrder; // the creation order the map forgets
  std::unordered_map<std::uint64_t, Edge*> Edges;
  std::vector<std::uint64_t> EdgeOrder;
  std::unordered_map<unsigned int, OutVertex*> OutVertices;
  std::vector<OutVertex*> OutVertexOrder;
  std::unordered_map<unsigned int, OutFace*> OutFaces;

  explicit StdVariant(const Mesh& M) : R(M) {}

  template <class Map> static auto* Find(const Map& Table, unsigned int Tag) {
    const auto Found = Table.find(Tag);
    return Found == Table.end() ? nullptr : Found->second;
  }

  void Build(const Mesh& M) {
    for (StdVertex& V : R.Vertices) {
      if (ByTag.emplace(V.Tag, &V).second)
        VertexOrder.push_back(&V);
      OutVertex* Kept = R.Make(V.Tag);
      if (OutVertices.emplace(Kept->Tag, Kept).second)
        OutVertexOrder.push_back(Kept);
    }
    for (std::size_t F = 0; F < M.Faces.size() / 3; ++F) {
      StdVertex* Corner[3];
      for (int K = 0; K < 3; ++K)
        Corner[K] = Find(ByTag, M.Faces[3 * F + static_cast<std::size_t>(K)]);
      unsigned int Mid[3];
      for (int K = 0; K < 3; ++K) {
        StdVertex* A = Corner[K];
        StdVertex* B = Corner[(K + 1) % 3];
        A->Neighbours.insert(B);
        B->Neighbours.insert(A);
        const std::uint64_t Key = EdgeKey(A->Tag, B->Tag, M.Stride);
        const auto Found = Edges.find(Key);
        if (Found != Edges.end()) {
          Found->second->Right = static_cast<int>(F);
          Mid[K] = Found->second->NewTag;
        } else {
          OutVertex* New = R.Make(Key);
          if (OutVertices.emplace(New->Tag, New).second)
            OutVertexOrder.push_back(New);
          R.EdgePool.push_back({A, B, static_cast<int>(F), -1, New->Tag});
          Edges.emplace(Key, &R.EdgePool.back());
          EdgeOrder.push_back(Key);
          Mid[K] = New->Tag;
        }
      }
      SplitFace(Corner[0]->Tag, Corner[1]->Tag, Corner[2]->Tag, Mid, [&](const OutFace& Face) {
        R.OutFaces.push_back(Face);
        OutFaces.emplace(static_cast<unsigned int>(R.OutFaces.size()), &R.OutFaces.back());
      });
    }
  }

  Results Walk() const {
    Results Out;
    std::uint64_t Position = 0;
    for (const StdVertex* V : VertexOrder) {
      Out.VertexOrderSum += ++Position * V->Tag;
      Out.ValenceSum += static_cast<long long>(V->Neighbours.size());
      for (const StdVertex* N : V->Neighbours)
        Out.NeighbourTagSum += N->Tag;
    }
    Position = 0;
    for (const std::uint64_t Key : EdgeOrder) {
      const Edge* E = Edges.find(Key)->second;
      ++Out.NbEdges;
      Out.NbBoundaryEdges += E->Right < 0;
      Out.EdgeOrderSum += ++Position * Key;
    }
    Position = 0;
    for (const OutVertex* V : OutVertexOrder)
      Out.OutVertexOrderSum += ++Position * V->Source;
    return Out;
  }

  void Read(Results& Out) const {
    Out.OutFaceSum = OutFaceSum(
        static_cast<unsigned int>(OutFaces.size()),
        [this](unsigned int Tag) { return Find(OutFaces, Tag); },
        [this](unsigned int Tag) { return Find(OutVertices, Tag); });
  }
};

//===-- Measuring ------------------------------------------------------------===//

struct Figures {
  double BuildMs = 1e300;
  double WalkMs = 1e300;
  double ReadMs = 1e300;
  HeapCounters Held; // what the build asked of the heap, and holds at its end
  Results Answer;
  double Ms() const { return BuildMs + WalkMs + ReadMs; }
};

/// How far a run goes: the build, the walk in creation order, then the
/// reads by tag (the whole step). A cache simulator subtracts one from the
/// next for a phase's own misses.
enum class Phase { Build, Walk, Step };

/// One build, walk and read of Variant up to Last, folded into Out: the best
/// times so far, the heap and the results of this run.
template <class Variant> void Measure(const Mesh& M, Figures& Out, Phase Last) {
  using Clock = std::chrono::steady_clock;
  auto Ms = [](Clock::time_point From, Clock::time_point To) {
    return std::chrono::duration<double, std::milli>(To - From).count();
  };
  Variant V(M);
  const HeapCounters Before = Heap;
  const auto Start = Clock::now();
  V.Build(M);
  const auto Built = Clock::now();
  const HeapCounters After = Heap;
  Results Answer;
  if (Last != Phase::Build)
    Answer = V.Walk();
  const auto Walked = Clock::now();
  if (Last == Phase::Step)
    V.Read(Answer);
  const auto Read = Clock::now();
  Out.BuildMs = std::min(Out.BuildMs, Ms(Start, Built));
  Out.WalkMs = std::min(Out.WalkMs, Ms(Built, Walked));
  Out.ReadMs = std::min(Out.ReadMs, Ms(Walked, Read));
  Out.Held.Calls = After.Calls - Before.Calls;
  Out.Held.ArrayCalls = After.ArrayCalls - Before.ArrayCalls;
  Out.Held.Bytes = After.Bytes - Before.Bytes;
  Out.Held.ArrayBytes = After.ArrayBytes - Before.ArrayBytes;
  Out.Held.Chunks = After.Chunks - Before.Chunks;
  Out.Held.Live = After.Live - Before.Live;
  Out.Answer = Answer;
}

std::string Kb(long long Bytes) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f", static_cast<double>(Bytes) / 1024.0);
  return Text;
}

/// The variants, by the name --only takes, in the order of the table.
struct VariantEntry {
  const char* Key;
  const char* Name;
  void (*Run)(const Mesh&, Figures&, Phase);
};
const VariantEntry Variants[] = {
    {"std", "std::unordered_map/set + vectors", &Measure<StdVariant>},
    {"raw", "raw calls, 31 buckets", &Measure<RawVariant<ZorHashTable>>},
    {"raw-mixed", "raw calls, ZorMixedIndexTable sets", &Measure<RawVariant<ZorMixedIndexTable>>},
    {"typed", "typed layer, mixed-index sets", &Measure<TypedVariant<false>>},
    {"typed-presized", "typed layer, mixed-index sets, presized", &Measure<TypedVariant<true>>},
};

template <class T, class = void> struct IsWrapper : std::false_type {};
template <class T>
struct IsWrapper<T, std::void_t<decltype(std::declval<const T&>().Raw())>> : std::true_type {};

/// The bucket count of a Counted table, or of the one a typed wrapper owns.
template <class T> long long BucketsOf(const T& Table) {
  if constexpr (IsWrapper<T>::value)
    return Table.Raw().BucketCount();
  else
    return Table.BucketCount();
}

/// Where the bucket arrays go: the bucket count of each table of a built
/// variant, over its element count.
template <class Variant> void PrintBuckets(const char* Name, const Mesh& M) {
  Variant V(M);
  V.Build(M);
  long long Neighbours = 0;
  long long Elements = 0;
  for (const auto& Vertex : V.R.Vertices) {
    Neighbours += BucketsOf(Vertex.Neighbours);
    Elements += Vertex.Neighbours.GetNbElems();
  }
  long long Total = Neighbours;
  auto Show = [&Total](const char* What, const auto& Table) {
    const long long Buckets = BucketsOf(Table);
    Total += Buckets;
    std::printf(" %s %lld for %d (%.2f an element);", What, Buckets, Table.GetNbElems(),
                static_cast<double>(Buckets) / Table.GetNbElems());
  };
  std::printf("Buckets, %s:", Name);
  Show("vertices by tag", V.ByTag);
  Show("edges", V.Edges);
  Show("output vertices", V.OutVertices);
  Show("output faces", V.OutFaces);
  std::printf(" neighbour sets %lld for %lld (%.2f an element); %s KiB of arrays held.\n\n",
              Neighbours, Elements, static_cast<double>(Neighbours) / static_cast<double>(Elements),
              Kb(Total * static_cast<long long>(sizeof(void*))).c_str());
}

int Report(int Side, int Runs) {
  const Mesh M = MakeMesh(Side);
  const std::size_t NbFaces = M.Faces.size() / 3;
  // Runs interleave the variants, so that a disturbance of the machine
  // (the last level is shared) falls on all of them alike.
  Figures Out[std::size(Variants)];
  for (int Run = 0; Run < Runs; ++Run)
    for (std::size_t I = 0; I < std::size(Variants); ++I) {
      Variants[I].Run(M, Out[I], Phase::Step);
      if (!(Out[I].Answer == Out[0].Answer)) {
        std::fprintf(stderr, "zor_mesh_bench: %s disagrees with std at side %d\n", Variants[I].Key,
                     Side);
        return 1;
      }
    }
  const Figures& Std = Out[0];
  const long long NbEdges = Std.Answer.NbEdges;
  std::printf("#### Step from %d vertices, %zu faces (side %d) to %lld vertices, %zu faces\n\n",
              M.NbVertices, NbFaces, Side, M.NbVertices + NbEdges, 4 * NbFaces);
  const auto NbWalked = static_cast<double>(Std.Answer.NbWalked(M));
  std::printf(
      "| variant | build ms | walk ms | walk ns per element | x std walk | reads by tag ms |"
      " x std time | container KiB held (malloc chunks) | x std memory |"
      " KiB asked (growth included) | new calls | KiB in new[] |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (std::size_t I = 0; I < std::size(Variants); ++I) {
    const Figures& F = Out[I];
    std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %.2f | %s | %lld | %s |\n",
                Variants[I].Name, F.BuildMs, F.WalkMs, F.WalkMs * 1e6 / NbWalked,
                F.WalkMs / Std.WalkMs, F.ReadMs, F.Ms() / Std.Ms(), Kb(F.Held.Live).c_str(),
                static_cast<double>(F.Held.Live) / static_cast<double>(Std.Held.Live),
                Kb(F.Held.Chunks).c_str(), F.Held.Calls, Kb(F.Held.ArrayBytes).c_str());
  }
  // The memory target: the atoms' share above std, plus 10 % of std. Every
  // stored element is one atom (a 64-byte chunk) where std holds one node (a
  // 32-byte chunk for each of these key and value types).
  const long long NbStored = Std.Answer.ValenceSum + NbEdges + 2LL * M.NbVertices + NbEdges +
                             4LL * static_cast<long long>(NbFaces);
  const double Atoms = static_cast<double>(NbStored) * (64 - 32);
  const double Limit = static_cast<double>(Std.Held.Live) * 1.10 + Atoms;
  const Figures& Presized = Out[std::size(Variants) - 1];
  std::printf("\nTargets, typed layer presized: time %.2f x std (at most 1.00: %s); container "
              "memory %s KiB against at most %s KiB, std's plus the atoms' share (%lld atoms x 32"
              " bytes above a std node) plus 10 %% (%s).\n\n",
              Presized.Ms() / Std.Ms(), Presized.Ms() <= Std.Ms() ? "met" : "not met",
              Kb(Presized.Held.Live).c_str(), Kb(static_cast<long long>(Limit)).c_str(), NbStored,
              static_cast<double>(Presized.Held.Live) <= Limit ? "met" : "not met");
  PrintBuckets<RawVariant<ZorHashTable>>("raw calls", M);
  PrintBuckets<TypedVariant<true>>("typed layer, presized", M);
  return 0;
}

/// One run of one variant up to a phase, for a cache simulator; "none"
/// makes the mesh alone, the part to subtract. Prints the variant and, once
/// it has walked, its edges and the elements its walk visits.
int RunOnly(const char* Key, Phase Last, int Side) {
  const Mesh M = MakeMesh(Side);
  if (!std::strcmp(Key, "none"))
    return 0;
  for (const VariantEntry& V : Variants)
    if (!std::strcmp(Key, V.Key)) {
      Figures F;
      V.Run(M, F, Last);
      if (Last == Phase::Build)
        std::printf("%s built\n", V.Key);
      else
        std::printf("%s %lld %lld\n", V.Key, F.Answer.NbEdges, F.Answer.NbWalked(M));
      return 0;
    }
  std::fprintf(stderr, "zor_mesh_bench: no variant %s\n", Key);
  return 2;
}

// The levels of one subdivision from 1,849 vertices: the input sides of the
// steps. Edge keys must fit a pointer, which stops a 32-bit build two levels
// earlier.
constexpr int FirstSide = 43;
constexpr int LargestSide = sizeof(void*) >= 8 ? 673 : 169;

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--list-variants")) {
    for (const VariantEntry& V : Variants)
      std::puts(V.Key);
    return 0;
  }
  // Without a side: the step to the second-largest mesh.
  const struct {
    const char* Option;
    Phase Last;
  } Runs[] = {
      {"--only", Phase::Step}, {"--only-walk", Phase::Walk}, {"--only-build", Phase::Build}};
  for (const auto& Run : Runs)
    if ((argc == 3 || argc == 4) && !std::strcmp(argv[1], Run.Option))
      return RunOnly(argv[2], Run.Last, argc == 4 ? std::atoi(argv[3]) : (LargestSide + 1) / 2);
  if (argc > 1 && !std::strcmp(argv[1], "--smoke"))
    return Report(12, 1);
  if (argc > 1) {
    std::fprintf(stderr, "usage: zor_mesh_bench [--smoke | --list-variants |"
                         " --only[-build | -walk] VARIANT [SIDE]]\n");
    return 2;
  }
  int Status = 0;
  for (int Side = FirstSide; !Status && Side <= LargestSide; Side = 2 * Side - 1)
    Status = Report(Side, Side >= 337 ? 3 : 5);
  return Status;
}
