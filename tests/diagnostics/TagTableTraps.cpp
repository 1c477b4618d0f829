// Compiled once per case by tests/CMakeLists.txt, with warnings as errors:
// each case is one way a client may call a tag table, and the test says
// whether it must compile cleanly, warn that a position is not a tag, or be
// refused.
#include "ZorFaceTagFaceHashTable.h"
#include "ZorVertexTagVertexHashTable.h"

#include <cstddef>

void Case(ZorVertexTagVertexHashTable& Vertices, ZorFaceTagFaceHashTable& Faces, unsigned int Tag,
          std::size_t Id, int Position) {
  void* Element = nullptr;
  void* Assoc = nullptr;
  (void)Vertices, (void)Faces, (void)Tag, (void)Id, (void)Position, (void)Element, (void)Assoc;
#if ZOR_CASE == 1 // correct code: positions as int, lookups by tag or element
  Vertices.GetAssoc(Position, Assoc);
  Vertices.GetAssoc(2, Assoc);
  Vertices.GetElem(Position, Element);
  Vertices.GetElemAndAssoc(1, Element, Assoc);
  Vertices.GetAssoc(static_cast<const void*>(nullptr), Assoc);
  Vertices.GetVertexFromTag(Tag);
  Faces.GetAssoc(Position, Assoc);
  Faces.GetFaceFromTag(Tag);
  Vertices.GetIndex(nullptr, nullptr);
  const ZorHashTableWithAssoc& Base = Vertices; // the base's own interface is unchanged
  Base.GetAssoc(Tag, Assoc);
#elif ZOR_CASE == 2
  Vertices.GetAssoc(Tag, Assoc); // the trap: reads position Tag
#elif ZOR_CASE == 3
  Faces.GetAssoc(Tag, Assoc);
#elif ZOR_CASE == 4
  Vertices.GetAssoc(Id, Assoc); // any unsigned width
#elif ZOR_CASE == 5
  Vertices.GetElem(Tag, Element);
#elif ZOR_CASE == 6
  Faces.GetElemAndAssoc(7u, Element, Assoc);
#elif ZOR_CASE == 7
  Vertices.GetIndex(Tag, nullptr); // an integer is no element: refused as before
#elif ZOR_CASE == 8
  Faces.ModifyAssoc(Tag, nullptr);
#endif
}
