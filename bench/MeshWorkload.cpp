//===- MeshWorkload.cpp - Mesh adjacency as a client builds it -------------===//
//
// A client workload beside the micro-benchmarks: the adjacency of a
// triangle mesh, built as a modelling library would build it from a list of
// faces given by vertex tags:
//
//  1. every vertex goes into a table by its tag, in creation order;
//  2. each face finds its three vertices by tag; for each of its edges the
//     two vertices enter each other's neighbour set (vertex pointers), and
//     the edge record is found through a table keyed by the edge (its two
//     tags) with the record as associated value, or made and stored;
//  3. a walk in creation order: every vertex and its neighbours, then every
//     edge record.
//
// The same algorithm runs on three sets of containers: the library's tables;
// std::unordered_map/unordered_set, with a vector beside each map for the
// creation order; and the library's tables with ZorMixedIndexTable (from
// examples/) for the neighbour sets, whose elements are heap addresses. The
// variants must agree on every count and checksum. Reported per variant:
// the time of the build and of the walk (best of several runs), and the heap
// the containers hold, split into bucket arrays and nodes, counted by this
// program's replacement of the global operator new. For the library's
// tables also the figures that explain the difference: initial arrays, atom
// size, and the mean chain length that a hit walks.
//
//   zor_mesh_bench [--smoke]     markdown on stdout
//
//===----------------------------------------------------------------------===//
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorMixedIndexTable.h"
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
#include <unordered_map>
#include <unordered_set>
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
  long long Chunks = 0;     // what malloc really holds: usable size + its header
};
HeapCounters Heap;

void* Allocate(std::size_t Size, bool Array) {
  void* Block = std::malloc(Size ? Size : 1);
  if (!Block)
    throw std::bad_alloc();
  ++Heap.Calls;
  Heap.Bytes += static_cast<long long>(Size);
  Heap.Chunks += static_cast<long long>(malloc_usable_size(Block) + sizeof(void*));
  if (Array) {
    ++Heap.ArrayCalls;
    Heap.ArrayBytes += static_cast<long long>(Size);
  }
  return Block;
}
} // namespace

void* operator new(std::size_t Size) { return Allocate(Size, false); }
void* operator new[](std::size_t Size) { return Allocate(Size, true); }
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t) noexcept { std::free(Block); }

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
  std::uint64_t VertexOrderSum = 0; // position-weighted tags, creation order
  std::uint64_t EdgeOrderSum = 0;   // position-weighted keys, creation order
  bool operator==(const Results& O) const {
    return NbEdges == O.NbEdges && NbBoundaryEdges == O.NbBoundaryEdges &&
           ValenceSum == O.ValenceSum && NeighbourTagSum == O.NeighbourTagSum &&
           VertexOrderSum == O.VertexOrderSum && EdgeOrderSum == O.EdgeOrderSum;
  }
};

//===-- The library's tables -------------------------------------------------===//

// Reads the bucket count, as a derived table may; overrides nothing.
template <class Table> struct Counted : Table {
  int BucketCount() const { return this->GetHashTableSize(); }
};

template <class NeighbourSet> struct ZorVertex_ {
  unsigned int Tag = 0;
  double X = 0, Y = 0;
  Counted<NeighbourSet> Neighbours;
};

struct ZorEdge {
  const void* A;
  const void* B;
  int Left;
  int Right;
};

template <class NeighbourSet> struct ZorVariant {
  using Vertex = ZorVertex_<NeighbourSet>;
  std::vector<Vertex> Vertices;
  std::vector<ZorEdge> EdgePool; // the records, outside the containers' heap
  Counted<ZorVertexTagVertexHashTable> ByTag;
  Counted<ZorHashTableWithAssoc> Edges;

  explicit ZorVariant(const Mesh& M) : Vertices(static_cast<std::size_t>(M.NbVertices)) {
    EdgePool.reserve(M.Faces.size());
    for (std::size_t I = 0; I < Vertices.size(); ++I)
      Vertices[I].Tag = static_cast<unsigned int>(I + 1);
  }

  static const ZorVertex* AsModel(const Vertex* V) { return reinterpret_cast<const ZorVertex*>(V); }
  static Vertex* FromModel(ZorVertex* V) { return reinterpret_cast<Vertex*>(V); }

  void Build(const Mesh& M) {
    for (Vertex& V : Vertices)
      ByTag.Insert(V.Tag, AsModel(&V));
    for (std::size_t F = 0; F < M.Faces.size() / 3; ++F) {
      Vertex* Corner[3];
      for (int K = 0; K < 3; ++K)
        Corner[K] = FromModel(ByTag.GetVertexFromTag(M.Faces[3 * F + static_cast<std::size_t>(K)]));
      for (int K = 0; K < 3; ++K) {
        Vertex* A = Corner[K];
        Vertex* B = Corner[(K + 1) % 3];
        A->Neighbours.Insert(B);
        B->Neighbours.Insert(A);
        const auto* Key = reinterpret_cast<const void*>(EdgeKey(A->Tag, B->Tag, M.Stride));
        void* Found = nullptr;
        if (Edges.GetAssoc(Key, Found)) {
          static_cast<ZorEdge*>(Found)->Right = static_cast<int>(F);
        } else {
          EdgePool.push_back({A, B, static_cast<int>(F), -1});
          Edges.Insert(Key, &EdgePool.back());
        }
      }
    }
  }

  Results Walk() const {
    Results R;
    std::uint64_t Position = 0;
    ZorHashTableWithAssocIterator* It = ByTag.GetIterator();
    for (; !It->End(); ++*It) {
      const Vertex* V = static_cast<const Vertex*>(It->GetAssoc());
      R.VertexOrderSum += ++Position * V->Tag;
      R.ValenceSum += V->Neighbours.GetNbElems();
      ZorHashTableIterator* N = V->Neighbours.GetIterator();
      for (; !N->End(); ++*N)
        R.NeighbourTagSum += static_cast<const Vertex*>(N->GetElem())->Tag;
      N->Release();
    }
    It->Release();
    Position = 0;
    It = Edges.GetIterator();
    for (; !It->End(); ++*It) {
      const auto* E = static_cast<const ZorEdge*>(It->GetAssoc());
      ++R.NbEdges;
      R.NbBoundaryEdges += E->Right < 0;
      R.EdgeOrderSum += ++Position * reinterpret_cast<std::uintptr_t>(It->GetElem());
    }
    It->Release();
    return R;
  }
};

//===-- The standard containers --------------------------------------------===//

struct StdVertex {
  unsigned int Tag = 0;
  double X = 0, Y = 0;
  std::unordered_set<const StdVertex*> Neighbours;
};

struct StdEdge {
  const StdVertex* A;
  const StdVertex* B;
  int Left;
  int Right;
};

struct StdVariant {
  std::vector<StdVertex> Vertices;
  std::vector<StdEdge> EdgePool;
  std::unordered_map<unsigned int, StdVertex*> ByTag;
  std::vector<StdVertex*> VertexOrder; // the creation order the map forgets
  std::unordered_map<std::uint64_t, StdEdge*> Edges;
  std::vector<std::uint64_t> EdgeOrder;

  explicit StdVariant(const Mesh& M) : Vertices(static_cast<std::size_t>(M.NbVertices)) {
    EdgePool.reserve(M.Faces.size());
    for (std::size_t I = 0; I < Vertices.size(); ++I)
      Vertices[I].Tag = static_cast<unsigned int>(I + 1);
  }

  void Build(const Mesh& M) {
    for (StdVertex& V : Vertices)
      if (ByTag.emplace(V.Tag, &V).second)
        VertexOrder.push_back(&V);
    for (std::size_t F = 0; F < M.Faces.size() / 3; ++F) {
      StdVertex* Corner[3];
      for (int K = 0; K < 3; ++K) {
        const auto Found = ByTag.find(M.Faces[3 * F + static_cast<std::size_t>(K)]);
        Corner[K] = Found == ByTag.end() ? nullptr : Found->second;
      }
      for (int K = 0; K < 3; ++K) {
        StdVertex* A = Corner[K];
        StdVertex* B = Corner[(K + 1) % 3];
        A->Neighbours.insert(B);
        B->Neighbours.insert(A);
        const std::uint64_t Key = EdgeKey(A->Tag, B->Tag, M.Stride);
        const auto Found = Edges.find(Key);
        if (Found != Edges.end()) {
          Found->second->Right = static_cast<int>(F);
        } else {
          EdgePool.push_back({A, B, static_cast<int>(F), -1});
          Edges.emplace(Key, &EdgePool.back());
          EdgeOrder.push_back(Key);
        }
      }
    }
  }

  Results Walk() const {
    Results R;
    std::uint64_t Position = 0;
    for (const StdVertex* V : VertexOrder) {
      R.VertexOrderSum += ++Position * V->Tag;
      R.ValenceSum += static_cast<long long>(V->Neighbours.size());
      for (const StdVertex* N : V->Neighbours)
        R.NeighbourTagSum += N->Tag;
    }
    Position = 0;
    for (const std::uint64_t Key : EdgeOrder) {
      const StdEdge* E = Edges.find(Key)->second;
      ++R.NbEdges;
      R.NbBoundaryEdges += E->Right < 0;
      R.EdgeOrderSum += ++Position * Key;
    }
    return R;
  }
};

//===-- Measuring ------------------------------------------------------------===//

struct Figures {
  double BuildMs = 1e300;
  double WalkMs = 1e300;
  HeapCounters Held; // what the build asked of the heap
  Results Answer;
};

template <class Variant> Figures Measure(const Mesh& M, int Runs) {
  Figures Out;
  for (int Run = 0; Run < Runs; ++Run) {
    Variant V(M);
    const HeapCounters Before = Heap;
    const auto Start = std::chrono::steady_clock::now();
    V.Build(M);
    const auto Built = std::chrono::steady_clock::now();
    const HeapCounters After = Heap;
    const Results Answer = V.Walk();
    const auto Walked = std::chrono::steady_clock::now();
    Out.BuildMs =
        std::min(Out.BuildMs, std::chrono::duration<double, std::milli>(Built - Start).count());
    Out.WalkMs =
        std::min(Out.WalkMs, std::chrono::duration<double, std::milli>(Walked - Built).count());
    Out.Held.Calls = After.Calls - Before.Calls;
    Out.Held.ArrayCalls = After.ArrayCalls - Before.ArrayCalls;
    Out.Held.Bytes = After.Bytes - Before.Bytes;
    Out.Held.ArrayBytes = After.ArrayBytes - Before.ArrayBytes;
    Out.Held.Chunks = After.Chunks - Before.Chunks;
    Out.Answer = Answer;
  }
  return Out;
}

/// The mean length of the chain that a hit walks, over every element of
/// every neighbour set: the sum of the squared chain lengths over the count.
template <class NeighbourSet, class IndexOf>
double MeanChainAtHit(const ZorVariant<NeighbourSet>& V, IndexOf Index) {
  double Squares = 0;
  double Elements = 0;
  std::vector<int> Lengths;
  for (const auto& Vertex : V.Vertices) {
    const int Size = Vertex.Neighbours.BucketCount();
    Lengths.assign(static_cast<std::size_t>(Size), 0);
    ZorHashTableIterator* N = Vertex.Neighbours.GetIterator();
    for (; !N->End(); ++*N)
      ++Lengths[static_cast<std::size_t>(Index(N->GetElem(), Size))];
    N->Release();
    for (const int L : Lengths) {
      Squares += static_cast<double>(L) * L;
      Elements += L;
    }
  }
  return Elements ? Squares / Elements : 0;
}

int DefaultIndex(const void* E, int Size) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(E) % static_cast<unsigned int>(Size));
}
int MixedIndex(const void* E, int Size) {
  const auto Value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(E));
  const std::uint64_t Mixed = (Value * 0x9E3779B97F4A7C15ull) >> 32;
  return static_cast<int>((Mixed * static_cast<std::uint32_t>(Size)) >> 32);
}

template <class NeighbourSet> long long NeighbourBuckets(const ZorVariant<NeighbourSet>& V) {
  long long Buckets = 0;
  for (const auto& Vertex : V.Vertices)
    Buckets += Vertex.Neighbours.BucketCount();
  return Buckets;
}

std::string Kb(long long Bytes) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f", static_cast<double>(Bytes) / 1024.0);
  return Text;
}

int Report(int Side, int Runs) {
  const Mesh M = MakeMesh(Side);
  const std::size_t NbFaces = M.Faces.size() / 3;
  const Figures Std = Measure<StdVariant>(M, Runs);
  const Figures Zor = Measure<ZorVariant<ZorHashTable>>(M, Runs);
  const Figures Mixed = Measure<ZorVariant<ZorMixedIndexTable>>(M, Runs);
  if (!(Zor.Answer == Std.Answer) || !(Mixed.Answer == Std.Answer)) {
    std::fprintf(stderr, "zor_mesh_bench: the variants disagree at %d x %d vertices\n", Side, Side);
    return 1;
  }

  std::printf("#### Mesh adjacency, %d vertices, %zu faces, %lld edges\n\n", M.NbVertices, NbFaces,
              Std.Answer.NbEdges);
  std::printf("| variant | build ms | walk ms | x std time (build+walk) | container KiB (malloc"
              " chunks) | x std memory | new calls | of which new[] | KiB in new[] |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  const double StdTime = Std.BuildMs + Std.WalkMs;
  auto Row = [&](const char* Name, const Figures& F) {
    std::printf("| %s | %.2f | %.2f | %.2f | %s | %.2f | %lld | %lld | %s |\n", Name, F.BuildMs,
                F.WalkMs, (F.BuildMs + F.WalkMs) / StdTime, Kb(F.Held.Chunks).c_str(),
                static_cast<double>(F.Held.Chunks) / static_cast<double>(Std.Held.Chunks),
                F.Held.Calls, F.Held.ArrayCalls, Kb(F.Held.ArrayBytes).c_str());
  };
  Row("std::unordered_map/set + vectors", Std);
  Row("ZorUtilities tables", Zor);
  Row("tables, ZorMixedIndexTable neighbour sets", Mixed);

  // Where the difference comes from: one more build of each library variant,
  // kept alive, to read its tables.
  ZorVariant<ZorHashTable> Z(M);
  Z.Build(M);
  ZorVariant<ZorMixedIndexTable> X(M);
  X.Build(M);
  const long long Valence = Std.Answer.ValenceSum;
  std::printf(
      "\nWhere it goes (library tables): %d neighbour sets start with 31 buckets each "
      "(%s KiB of initial arrays for %.1f neighbours a vertex); their arrays hold %lld "
      "buckets for %lld neighbours (%.2f per neighbour; %.2f with ZorMixedIndexTable). "
      "Atoms are %zu bytes (vtable pointer, element, four links; 56 with an associated "
      "pointer), in 64-byte malloc chunks, against 32-byte chunks for a std::unordered_set node. "
      "A hit walks a chain of %.2f atoms on average with the default index and heap "
      "addresses, %.2f with ZorMixedIndexTable. The edge table holds %d buckets for "
      "%lld edges; the vertex table %d for %d tags.\n\n",
      M.NbVertices, Kb(static_cast<long long>(M.NbVertices) * 31 * 8).c_str(),
      static_cast<double>(Valence) / M.NbVertices, NeighbourBuckets(Z), Valence,
      static_cast<double>(NeighbourBuckets(Z)) / static_cast<double>(Valence),
      static_cast<double>(NeighbourBuckets(X)) / static_cast<double>(Valence), 6 * sizeof(void*),
      MeanChainAtHit(Z, DefaultIndex), MeanChainAtHit(X, MixedIndex), Z.Edges.BucketCount(),
      Std.Answer.NbEdges, Z.ByTag.BucketCount(), M.NbVertices);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const bool Smoke = argc > 1 && !std::strcmp(argv[1], "--smoke");
  if (Smoke)
    return Report(12, 1);
  // About 1,000 and 100,000 vertices; edge keys must fit in a pointer.
  const int Large = sizeof(void*) >= 8 ? 317 : 181;
  int Status = Report(32, 7);
  if (!Status)
    Status = Report(Large, 3);
  return Status;
}
