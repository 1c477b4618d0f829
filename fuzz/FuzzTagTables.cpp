//===- FuzzTagTables.cpp - Vertex and face tables by 32-bit tag -----------===//
//
// Differential fuzzer of the tag tables. One input drives a vertex table, a
// face table and a vertex table whose derived class overrides the virtual
// element forms of Contains and Remove with nonsense, which the tag forms
// must not reach. Tags cluster near 0, 2^31 and 2^32 - 1, where widening to
// a pointer value would go wrong if it sign-extended or truncated, and on
// multiples of the bucket count. The tag operations are mixed with the
// element operations the tables inherit.
//
//===----------------------------------------------------------------------===//
#include "FuzzSupport.h"
#include "FuzzTables.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTableUtilities.h"
#include "ZorVertexTagVertexHashTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {
using namespace ZorFuzz;

// Replays the input bytes as operations on three tables and on a separate reference model for
// each. LLVMFuzzerTestOneInput reads one code byte to pick a table and an operation, and Step
// reads that operation's operands from the same Input, applies it to both table and model, and
// compares results. Step ends with CheckShape, while CheckTags compares the full contents on
// request and once more when the input runs out. The models are never shared, so a mismatch
// belongs to one table's own sequence of operations.
enum Operation : std::uint8_t {
  OpInsert,
  OpRemove,
  OpContains,
  OpLookup,
  OpModifyAssoc,
  OpGetAssocAndRemove,
  OpGetElem,
  OpGetElemAndAssoc,
  OpGetIndex,
  OpRemoveAll,
  OpCheckWhole,
  NbOperations
};

/// A vertex table whose element forms lie; the tag forms must ignore them.
class LyingVertexTable : public Exposed<ZorVertexTagVertexHashTable> {
public:
  using ZorVertexTagVertexHashTable::Contains;
  using ZorVertexTagVertexHashTable::Remove;

  // Were a tag form to dispatch here, a stored tag would read as absent and a removal would do
  // nothing, and the comparison with the model would fail.
  unsigned char Contains(const void*) const override { return 0; }
  void Remove(const void*) override {}
};

// Code 0 gives null, 1 gives 0x40 and 127 gives 0x1FC0; from 128 on the values count down from the
// top of the address range, 128 giving UINTPTR_MAX - 0x2000. They are only compared as values.
std::uintptr_t DecodeModelPointer(std::uint8_t Code) {
  return Code < 128 ? Code * std::uintptr_t{0x40} : UINTPTR_MAX - Code * std::uintptr_t{0x40};
}

/// The tag forms through the family's adapter (ZorTestTables.h).
template <class Table>
using TagAdapter = std::conditional_t<std::is_base_of<ZorVertexTagVertexHashTable, Table>::value,
                                      ZorTest::VertexTagTable, ZorTest::FaceTagTable>;
template <class Table> void InsertTag(Table& T, std::uint32_t Tag, std::uintptr_t P) {
  TagAdapter<Table>::Insert(T, Ptr(Tag), Ptr(P));
}
template <class Table> const void* Lookup(const Table& T, std::uint32_t Tag) {
  return TagAdapter<Table>::Lookup(T, Tag);
}

// T is borrowed: the table must outlive the state.
template <class Table> struct TagTableState {
  Exposed<Table>* T;
  TableModel Model;
};

template <class Table> void CheckTags(const Exposed<Table>& T, const TableModel& Model) {
  CheckShape(T, Model);
  for (int Position = 1; Position <= Model.NbElems(); ++Position) {
    const std::uintptr_t Element = Model.At(Position).Element;
    // Nothing is lost in the narrowing, since Step inserts only 32-bit tags into the model.
    const auto Tag = static_cast<std::uint32_t>(Element);
    void* Got = Stale();
    ZOR_FUZZ_CHECK(T.ZorHashTableWithAssoc::GetElem(Position, Got) == 1);
    // Zero extension: the element is the tag's value itself, never sign-extended.
    ZOR_FUZZ_CHECK(Value(Got) == Element);
    ZOR_FUZZ_CHECK(ZorHashTableUtilities::CastPointerToKivULONG32(Got) == Tag);
    // From 2^31 up the int is negative: tag 0xFFFFFFFF must come back as -1.
    ZOR_FUZZ_CHECK(ZorHashTableUtilities::CastPointerToInt(Got) == static_cast<int>(Tag));
    ZOR_FUZZ_CHECK(T.Contains(Tag) == 1);
    ZOR_FUZZ_CHECK(Lookup(T, Tag) == Ptr(Model.AssocOf(Element)));
  }
  // The same contents again, now in iteration order. End is tested before each read, so a walk
  // that stops early fails here, and one that runs long fails after the loop. Release comes after
  // the last use of the iterator.
  auto* It = T.GetIterator();
  for (const TableModel::Entry& Entry : Model.Entries()) {
    const std::uintptr_t Element = Entry.Element;
    ZOR_FUZZ_CHECK(It->End() == 0);
    void* GotElement = Stale();
    void* GotAssoc = Stale();
    It->GetElemAndAssoc(GotElement, GotAssoc);
    ZOR_FUZZ_CHECK(GotElement == Ptr(Element) && GotAssoc == Ptr(Model.AssocOf(Element)));
    ++*It;
  }
  ZOR_FUZZ_CHECK(It->End() == 1);
  It->Release();
}

template <class Table> void Step(std::uint8_t Op, Input& In, TagTableState<Table>& S) {
  Exposed<Table>& T = *S.T;
  TableModel& Model = S.Model;
  switch (Op) {
  case OpInsert: {
    const std::uint32_t Tag = DecodeTag(In);
    const std::uintptr_t P = DecodeModelPointer(In.Byte());
    Model.Insert(Tag, P);
    InsertTag(T, Tag, P);
    break;
  }
  case OpRemove: {
    const std::uint32_t Tag = DecodeTag(In);
    Model.Remove(Tag);
    T.Remove(Tag);
    // Asks the model instead of expecting 0, because removing tag 0 leaves its entry in place.
    ZOR_FUZZ_CHECK(T.Contains(Tag) == (Model.Contains(Tag) ? 1 : 0));
    break;
  }
  case OpContains: {
    const std::uint32_t Tag = DecodeTag(In);
    ZOR_FUZZ_CHECK(T.Contains(Tag) == (Model.Contains(Tag) ? 1 : 0));
    // The qualified call bypasses virtual dispatch; an unqualified element call would reach the
    // lying override and return 0.
    ZOR_FUZZ_CHECK(T.ZorHashTableWithAssoc::Contains(Ptr(Tag)) == T.Contains(Tag));
    break;
  }
  case OpLookup: {
    const std::uint32_t Tag = DecodeTag(In);
    // Null is also the right answer for a present tag whose associated pointer was decoded from
    // code 0.
    ZOR_FUZZ_CHECK(Lookup(T, Tag) == (Model.Contains(Tag) ? Ptr(Model.AssocOf(Tag)) : nullptr));
    break;
  }
  case OpModifyAssoc: {
    const std::uint32_t Tag = DecodeTag(In);
    const std::uintptr_t P = DecodeModelPointer(In.Byte());
    ZOR_FUZZ_CHECK(T.ModifyAssoc(Ptr(Tag), Ptr(P)) == (Model.ModifyAssoc(Tag, P) ? 1 : 0));
    break;
  }
  case OpGetAssocAndRemove: {
    const std::uint32_t Tag = DecodeTag(In);
    // Read before the model removes the entry, after which the pointer could no longer be looked
    // up.
    const std::uintptr_t Want = Model.Contains(Tag) ? Model.AssocOf(Tag) : 0;
    const bool Removed = Model.Remove(Tag);
    void* Got = Stale();
    ZOR_FUZZ_CHECK(T.GetAssocAndRemove(Ptr(Tag), Got) == (Removed ? 1 : 0));
    // A present tag 0 is not removed, so null is expected even when Want is not zero.
    ZOR_FUZZ_CHECK(Got == (Removed ? Ptr(Want) : nullptr));
    break;
  }
  case OpGetElem:
  case OpGetElemAndAssoc: {
    const int Position = In.Position(Model.NbElems());
    // Positions are 1-based. Outside the range the calls must return 0 and also overwrite both
    // outputs with null.
    const bool Inside = Position >= 1 && Position <= Model.NbElems();
    const std::uintptr_t Want = Inside ? Model.At(Position).Element : 0;
    void* Element = Stale();
    void* Assoc = Stale();
    if (Op == OpGetElem) {
      ZOR_FUZZ_CHECK(T.ZorHashTableWithAssoc::GetElem(Position, Element) == (Inside ? 1 : 0));
      ZOR_FUZZ_CHECK(T.GetAssoc(Position, Assoc) == (Inside ? 1 : 0));
    } else {
      ZOR_FUZZ_CHECK(T.GetElemAndAssoc(Position, Element, Assoc) == (Inside ? 1 : 0));
    }
    ZOR_FUZZ_CHECK(Element == Ptr(Want));
    ZOR_FUZZ_CHECK(Assoc == (Inside ? Ptr(Model.AssocOf(Want)) : nullptr));
    break;
  }
  case OpGetIndex: {
    const std::uint32_t Tag = DecodeTag(In);
    // The second argument is an arbitrary pointer, often not the stored one; the expected position
    // depends on the tag alone.
    ZOR_FUZZ_CHECK(T.GetIndex(Ptr(Tag), Ptr(DecodeModelPointer(In.Byte()))) ==
                   Model.PositionOf(Tag));
    break;
  }
  case OpRemoveAll:
    Model.RemoveAll();
    T.RemoveAll();
    break;
  case OpCheckWhole:
    CheckTags(T, Model);
    break;
  default:
    break;
  }
  CheckShape(T, Model);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // The tables below are default-constructed, so this one layout has to describe all three.
  const TableLayout Layout{true, 31, IndexRule::Core};
  Exposed<ZorVertexTagVertexHashTable> Vertices;
  Exposed<ZorFaceTagFaceHashTable> Faces;
  LyingVertexTable Lying;
  TagTableState<ZorVertexTagVertexHashTable> VertexState{&Vertices, MakeModel(Layout)};
  TagTableState<ZorFaceTagFaceHashTable> FaceState{&Faces, MakeModel(Layout)};
  // The pointer converts to the base Exposed type, so Step runs the same instantiation as for
  // Vertices and only virtual calls can tell the two apart.
  TagTableState<ZorVertexTagVertexHashTable> LyingState{&Lying, MakeModel(Layout)};

  Input In(Data, Size);
  while (!In.Empty()) {
    const std::uint8_t Code = In.Byte();
    // The low two bits pick the table and the upper six the operation. Code 46 is 11 * 4 + 2: the
    // face table, and 11 % 11 = 0, an insertion. Vertices get two of the four table values.
    const auto Op = static_cast<std::uint8_t>((Code >> 2) % NbOperations);
    switch (Code & 3) {
    case 0:
    case 1:
      Step(Op, In, VertexState);
      break;
    case 2:
      Step(Op, In, FaceState);
      break;
    default:
      Step(Op, In, LyingState);
      break;
    }
  }
  // Runs for empty input too, where the tables must have no elements and their iterators must
  // start at the end.
  CheckTags(Vertices, VertexState.Model);
  CheckTags(Faces, FaceState.Model);
  CheckTags(Lying, LyingState.Model);
  return 0;
}
