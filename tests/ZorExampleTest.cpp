//===- ZorExampleTest.cpp - The example's job, raw and with the layer ------===//
//
// examples/ZorExampleNeighbours.h writes one job twice, with the exported
// interface alone and with the header-only layer. Both must give the same
// neighbours in the same order on meshes small and large enough to grow
// every table, including shared edges and repeated corners.
//
//===----------------------------------------------------------------------===//
#include "ZorExampleNeighbours.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using ZorExample::Triangle;

std::vector<ZorVertex> MakeVertices(unsigned int Count) {
  std::vector<ZorVertex> Vertices;
  for (unsigned int Tag = 1; Tag <= Count; ++Tag)
    Vertices.push_back({Tag, 0, 0, 0});
  return Vertices;
}

// A strip of 2 * Columns triangles over two rows of vertices: every inner
// edge is shared by two faces.
std::vector<Triangle> Strip(unsigned int Columns) {
  std::vector<Triangle> Faces;
  for (unsigned int C = 1; C <= Columns; ++C) {
    const unsigned int Top = C;
    const unsigned int Bottom = Columns + 1 + C;
    Faces.push_back({Top, Bottom, Top + 1});
    Faces.push_back({Top + 1, Bottom, Bottom + 1});
  }
  return Faces;
}

TEST(ZorExampleTest, RawAndLayerGiveTheSameNeighbours) {
  struct Case {
    const char* Name;
    unsigned int NbVertices;
    std::vector<Triangle> Faces;
    int NbEdges; // -1: not counted by hand
  };
  std::vector<Case> Cases = {
      {"no faces", 3, {}, 0},
      {"one triangle", 3, {{1, 2, 3}}, 3},
      {"the same face twice, turned", 3, {{1, 2, 3}, {3, 1, 2}}, 3},
      {"a repeated corner", 3, {{1, 1, 2}}, -1},
      {"strip", 2 * 301 + 2, Strip(300), 4 * 300 + 1},
  };
  std::mt19937 Random(7);
  std::vector<Triangle> Scattered;
  for (int I = 0; I < 3000; ++I)
    Scattered.push_back({1 + static_cast<unsigned int>(Random() % 500),
                         1 + static_cast<unsigned int>(Random() % 500),
                         1 + static_cast<unsigned int>(Random() % 500)});
  Cases.push_back({"scattered", 500, Scattered, -1});

  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<ZorVertex> Vertices = MakeVertices(C.NbVertices);
    const ZorExample::Neighbours Raw = ZorExample::NeighboursRaw(Vertices, C.Faces);
    const ZorExample::Neighbours Layer = ZorExample::NeighboursWithLayer(Vertices, C.Faces);
    EXPECT_TRUE(Raw == Layer);
    EXPECT_EQ(Raw.Rows.size(), Layer.Rows.size());
    if (C.NbEdges >= 0) {
      EXPECT_EQ(Layer.NbEdges, C.NbEdges);
    }
  }
}

} // namespace
