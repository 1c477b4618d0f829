//===- FuzzTypedLayer.cpp - The header-only typed containers --------------===//
//
// Differential fuzzer of the typed layer. One input drives a ZorPointerSet, a
// ZorPointerMap and two ZorTagMaps (vertices and faces), each over the
// library's table or its ZorMixedIndex form as the input picks, against the
// model of the table fuzzers: insertions and lookups in every typed form,
// erasure through a cursor (`It = C.erase(std::move(It))`, a run of them from
// any position), RemoveIf with a predicate drawn from the input (as a member
// and through ZorRange::RemoveIf), walks by range-for and through ZorRange,
// RemoveAll, and rebuilding a container presized by ZorBucketCount. Keys and
// tags are decoded as for the table fuzzers (FuzzTables.h), null and tag 0
// among them, which removal by key leaves in place while a cursor over them
// still moves on. Keys are never dereferenced.
//
//===----------------------------------------------------------------------===//
#include "FuzzSupport.h"
#include "FuzzTables.h"

#include "ZorBucketCount.h"
#include "ZorMixedIndex.h"
#include "ZorMixedIndexTable.h"
#include "ZorMixedIndexTableWithAssoc.h"
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorRange.h"
#include "ZorTagMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace {
using namespace ZorFuzz;

struct Object;  // what keys point at: never defined, never dereferenced
struct Payload; // what values point at: idem

enum Operation : std::uint8_t {
  OpInsert,
  OpInsertOrAssign,
  OpFindOrInsert,
  OpRemove,
  OpTake,
  OpModifyAssoc,
  OpLookups,
  OpPosition,
  OpEraseRun,
  OpRemoveIf,
  OpWalk,
  OpRemoveAll,
  OpRebuild,
  NbOperations
};

template <class T> T* As(std::uintptr_t P) { return reinterpret_cast<T*>(P); }
template <class T> std::uintptr_t Of(const T* P) { return reinterpret_cast<std::uintptr_t>(P); }

/// A predicate drawn from the input: a key matches when its bit of Mask is
/// set, the bit picked by a few of the key's bits.
struct Drawn {
  std::uint8_t Mask;
  bool operator()(std::uintptr_t K) const { return (Mask >> ((K ^ K >> 6 ^ K >> 13) & 7)) & 1; }
};

/// How a container's values read in the model's terms (element, assoc), and
/// its typed operations, for the three kinds alike.
struct SetKind {
  template <class Table> using Container = ZorPointerSet<Object, Table>;
  using Plain = ZorHashTable;
  using Mixed = ZorMixedIndexTable;
  template <class V> static TableModel::Entry Read(const V& Got) { return {Of(Got), 0}; }
  template <class C> static bool Insert(C& S, std::uintptr_t K, std::uintptr_t) {
    return S.Insert(As<Object>(K));
  }
  template <class C> static bool Contains(const C& S, std::uintptr_t K) {
    return S.Contains(As<Object>(K));
  }
  template <class C> static bool Remove(C& S, std::uintptr_t K) { return S.Remove(As<Object>(K)); }
  template <class C> static int Position(const C& S, std::uintptr_t K) {
    return S.GetIndex(As<Object>(K));
  }
  static constexpr bool HasAssoc = false;
  static std::uintptr_t DecodeKey(Input& In) { return DecodeElement(In.Byte()); }
};

struct MapKind {
  template <class Table> using Container = ZorPointerMap<Object, Payload, Table>;
  using Plain = ZorHashTableWithAssoc;
  using Mixed = ZorMixedIndexTableWithAssoc;
  template <class V> static TableModel::Entry Read(const V& Got) {
    return {Of(Got.Elem), Of(Got.Assoc)};
  }
  template <class C> static bool Insert(C& M, std::uintptr_t K, std::uintptr_t V) {
    return M.Insert(As<Object>(K), As<Payload>(V));
  }
  template <class C> static bool InsertOrAssign(C& M, std::uintptr_t K, std::uintptr_t V) {
    return M.InsertOrAssign(As<Object>(K), As<Payload>(V));
  }
  template <class C> static bool Contains(const C& M, std::uintptr_t K) {
    return M.Contains(As<Object>(K));
  }
  template <class C> static bool Remove(C& M, std::uintptr_t K) { return M.Remove(As<Object>(K)); }
  template <class C> static auto Take(C& M, std::uintptr_t K) { return M.Take(As<Object>(K)); }
  template <class C> static bool ModifyAssoc(C& M, std::uintptr_t K, std::uintptr_t V) {
    return M.ModifyAssoc(As<Object>(K), As<Payload>(V));
  }
  template <class C> static auto Lookup(const C& M, std::uintptr_t K) {
    return M.Lookup(As<Object>(K));
  }
  template <class C> static auto Find(const C& M, std::uintptr_t K) {
    return M.Find(As<Object>(K));
  }
  template <class C> static int Position(const C& M, std::uintptr_t K) {
    return M.GetIndex(As<Object>(K));
  }
  static constexpr bool HasAssoc = true;
  static std::uintptr_t DecodeKey(Input& In) { return DecodeElement(In.Byte()); }
};

template <class P, class PlainTable> struct TagKind {
  template <class Table> using Container = ZorTagMap<P, Table>;
  using Plain = PlainTable;
  using Mixed = ZorMixedIndex<PlainTable>;
  template <class V> static TableModel::Entry Read(const V& Got) {
    return {Got.Tag, Of(Got.Pointer)};
  }
  static unsigned int Tag(std::uintptr_t K) { return static_cast<unsigned int>(K); }
  template <class C> static bool Insert(C& M, std::uintptr_t K, std::uintptr_t V) {
    return M.Insert(Tag(K), As<P>(V));
  }
  template <class C> static bool InsertOrAssign(C& M, std::uintptr_t K, std::uintptr_t V) {
    return M.InsertOrAssign(Tag(K), As<P>(V));
  }
  template <class C> static bool Contains(const C& M, std::uintptr_t K) {
    return M.Contains(Tag(K));
  }
  template <class C> static bool Remove(C& M, std::uintptr_t K) { return M.Remove(Tag(K)); }
  template <class C> static auto Take(C& M, std::uintptr_t K) { return M.Take(Tag(K)); }
  template <class C> static bool ModifyAssoc(C& M, std::uintptr_t K, std::uintptr_t V) {
    return M.ModifyAssoc(Tag(K), As<P>(V));
  }
  template <class C> static auto Lookup(const C& M, std::uintptr_t K) { return M.Lookup(Tag(K)); }
  template <class C> static auto Find(const C& M, std::uintptr_t K) { return M.Find(Tag(K)); }
  template <class C> static int Position(const C& M, std::uintptr_t K) {
    return M.GetIndex(Tag(K));
  }
  static constexpr bool HasAssoc = true;
  static std::uintptr_t DecodeKey(Input& In) { return DecodeTag(In); }
};

using VertexKind = TagKind<ZorVertex, ZorVertexTagVertexHashTable>;
using FaceKind = TagKind<ZorFace, ZorFaceTagFaceHashTable>;

/// The walk agrees with the model's order, value by value.
template <class Kind, class Walk> void CheckWalk(const Walk& W, const TableModel& Model) {
  int Position = 0;
  for (const auto Got : W) {
    ++Position;
    ZOR_FUZZ_CHECK(Position <= Model.NbElems());
    const TableModel::Entry Entry = Kind::Read(Got);
    ZOR_FUZZ_CHECK(Entry.Element == Model.At(Position).Element);
    ZOR_FUZZ_CHECK(Entry.Assoc == Model.At(Position).Assoc);
  }
  ZOR_FUZZ_CHECK(Position == Model.NbElems());
}

/// One container of a kind, over the plain or the mixed-index table, and
/// its model.
template <class Kind> class Driven {
public:
  Driven() { Build(false, 0); }

  void Step(std::uint8_t Op, Input& In) {
    if (Mixed)
      Step(*MixedC, Op, In);
    else
      Step(*PlainC, Op, In);
  }

  void Check() const {
    if (Mixed)
      CheckWhole(*MixedC);
    else
      CheckWhole(*PlainC);
  }

private:
  using PlainContainer = typename Kind::template Container<typename Kind::Plain>;
  using MixedContainer = typename Kind::template Container<typename Kind::Mixed>;

  // A new container: default-constructed (Count 0), or presized by the
  // bucket count for Count elements, which is never 0.
  void Build(bool OverMixed, unsigned int Count) {
    PlainC.reset();
    MixedC.reset();
    Mixed = OverMixed;
    unsigned int Buckets = 31;
    if (Count)
      Buckets = OverMixed ? ZorBucketCount::ForMixedIndex(Count) : ZorBucketCount::ForTags(Count);
    if (OverMixed)
      MixedC =
          Count ? std::make_unique<MixedContainer>(Buckets) : std::make_unique<MixedContainer>();
    else
      PlainC =
          Count ? std::make_unique<PlainContainer>(Buckets) : std::make_unique<PlainContainer>();
    Model = TableModel(Buckets);
  }

  template <class C> void CheckWhole(const C& Cont) const {
    ZOR_FUZZ_CHECK(Cont.GetNbElems() == Model.NbElems());
    ZOR_FUZZ_CHECK(Cont.IsEmpty() == (Model.NbElems() == 0));
    CheckWalk<Kind>(Cont, Model);
  }

  template <class C> void Step(C& Cont, std::uint8_t Op, Input& In) {
    switch (Op) {
    case OpInsert: {
      const std::uintptr_t K = Kind::DecodeKey(In);
      const std::uintptr_t V = Kind::HasAssoc ? DecodeAssoc(In.Byte()) : 0;
      ZOR_FUZZ_CHECK(Kind::Insert(Cont, K, V) == Model.Insert(K, V));
      break;
    }
    case OpInsertOrAssign:
      if constexpr (Kind::HasAssoc) {
        const std::uintptr_t K = Kind::DecodeKey(In);
        const std::uintptr_t V = DecodeAssoc(In.Byte());
        const bool New = !Model.Contains(K);
        if (New)
          Model.Insert(K, V);
        else
          Model.ModifyAssoc(K, V);
        ZOR_FUZZ_CHECK(Kind::InsertOrAssign(Cont, K, V) == New);
      }
      break;
    case OpFindOrInsert:
      if constexpr (std::is_same_v<Kind, MapKind>) {
        const std::uintptr_t K = Kind::DecodeKey(In);
        const std::uintptr_t V = DecodeAssoc(In.Byte());
        int Made = 0;
        Payload* Got = Cont.FindOrInsert(As<Object>(K), [&] {
          ++Made;
          return As<Payload>(V);
        });
        const bool New = !Model.Contains(K);
        if (New)
          Model.Insert(K, V);
        ZOR_FUZZ_CHECK(Made == (New ? 1 : 0));
        ZOR_FUZZ_CHECK(Of(Got) == Model.AssocOf(K));
      }
      break;
    case OpRemove: {
      const std::uintptr_t K = Kind::DecodeKey(In);
      ZOR_FUZZ_CHECK(Kind::Remove(Cont, K) == Model.Remove(K));
      break;
    }
    case OpTake:
      if constexpr (Kind::HasAssoc) {
        const std::uintptr_t K = Kind::DecodeKey(In);
        const bool Removable = K != 0 && Model.Contains(K);
        const std::uintptr_t Want = Removable ? Model.AssocOf(K) : 0;
        const auto Got = Kind::Take(Cont, K);
        ZOR_FUZZ_CHECK(Got.has_value() == Removable);
        ZOR_FUZZ_CHECK(!Got || Of(*Got) == Want);
        Model.Remove(K);
      }
      break;
    case OpModifyAssoc:
      if constexpr (Kind::HasAssoc) {
        const std::uintptr_t K = Kind::DecodeKey(In);
        const std::uintptr_t V = DecodeAssoc(In.Byte());
        ZOR_FUZZ_CHECK(Kind::ModifyAssoc(Cont, K, V) == Model.ModifyAssoc(K, V));
      }
      break;
    case OpLookups: {
      const std::uintptr_t K = Kind::DecodeKey(In);
      const bool Present = Model.Contains(K);
      ZOR_FUZZ_CHECK(Kind::Contains(Cont, K) == Present);
      if constexpr (Kind::HasAssoc) {
        const auto Found = Kind::Lookup(Cont, K);
        ZOR_FUZZ_CHECK(Found.has_value() == Present);
        ZOR_FUZZ_CHECK(!Found || Of(*Found) == Model.AssocOf(K));
        ZOR_FUZZ_CHECK(Of(Kind::Find(Cont, K)) == (Present ? Model.AssocOf(K) : 0));
      }
      break;
    }
    case OpPosition: {
      const std::uintptr_t K = Kind::DecodeKey(In);
      ZOR_FUZZ_CHECK(Kind::Position(Cont, K) == Model.PositionOf(K));
      const int Position = In.Position(Model.NbElems());
      const bool Inside = Position >= 1 && Position <= Model.NbElems();
      if constexpr (std::is_same_v<Kind, SetKind>) {
        ZOR_FUZZ_CHECK(Of(Cont.GetElem(Position)) == (Inside ? Model.At(Position).Element : 0));
      } else if constexpr (std::is_same_v<Kind, MapKind>) {
        const auto Got = Cont.GetElemAndAssoc(Position);
        ZOR_FUZZ_CHECK(Got.has_value() == Inside);
        ZOR_FUZZ_CHECK(!Got || (Of(Got->Elem) == Model.At(Position).Element &&
                                Of(Got->Assoc) == Model.At(Position).Assoc));
      }
      break;
    }
    case OpEraseRun:
      EraseRun(Cont, In.Byte(), In.Byte() % 5 + 1);
      break;
    case OpRemoveIf: {
      const Drawn Pred{In.Byte()};
      const bool Free = In.Byte() & 1;
      const int Before = Model.NbElems();
      int Want = 0;
      for (int Position = Model.NbElems(); Position >= 1; --Position) {
        const std::uintptr_t K = Model.At(Position).Element;
        if (K != 0 && Pred(K) && Model.Remove(K))
          ++Want;
      }
      int Calls = 0;
      auto Matches = [&](const auto& Got) {
        ++Calls;
        return Pred(Kind::Read(Got).Element);
      };
      const int Removed = Free ? ZorRange::RemoveIf(Cont, Matches) : Cont.RemoveIf(Matches);
      ZOR_FUZZ_CHECK(Removed == Want);
      ZOR_FUZZ_CHECK(Calls == Before); // once a value, the removed ones too
      break;
    }
    case OpWalk:
      // Through ZorRange over the raw table, as the untyped forms give it.
      if constexpr (std::is_same_v<Kind, SetKind>) {
        CheckWalk<SetKind>(ZorRange::Elements<Object>(Cont.Raw()), Model);
      } else if constexpr (std::is_same_v<Kind, MapKind>) {
        CheckWalk<MapKind>(ZorRange::Pairs<Object, Payload>(Cont.Raw()), Model);
      } else {
        CheckWalk<Kind>(ZorRange::Tags(Cont.Raw()), Model);
      }
      break;
    case OpRemoveAll:
      Cont.RemoveAll();
      Model.RemoveAll();
      break;
    case OpRebuild: {
      const std::uint8_t Code = In.Byte();
      // Returns at once: the container this call works on is gone.
      Build(Code & 1, Code & 2 ? In.U16() % 3000 + 1 : 0);
      return;
    }
    default:
      break;
    }
    CheckWhole(Cont);
  }

  // Erases Count elements in a row from position Start (taken modulo the
  // count plus one: the end too), each through the cursor erase handed
  // back. A null key or tag 0 stays, and the cursor moves past it.
  template <class C> void EraseRun(C& Cont, std::uint8_t Start, int Count) {
    const int At = Start % (Model.NbElems() + 1);
    auto It = Cont.begin();
    for (int Skipped = 0; Skipped < At; ++Skipped)
      ++It;
    int Position = At + 1; // the model's position under the cursor
    for (int Erased = 0; Erased < Count && It != Cont.end(); ++Erased) {
      const std::uintptr_t K = Kind::Read(*It).Element;
      ZOR_FUZZ_CHECK(Position <= Model.NbElems() && K == Model.At(Position).Element);
      It = Cont.erase(std::move(It));
      if (!Model.Remove(K))
        ++Position;
      ZOR_FUZZ_CHECK((It == Cont.end()) == (Position > Model.NbElems()));
    }
    if (It != Cont.end()) {
      ZOR_FUZZ_CHECK(Position <= Model.NbElems());
      ZOR_FUZZ_CHECK(Kind::Read(*It).Element == Model.At(Position).Element);
    }
  }

  bool Mixed = false;
  std::unique_ptr<PlainContainer> PlainC;
  std::unique_ptr<MixedContainer> MixedC;
  TableModel Model{31};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  Driven<SetKind> Set;
  Driven<MapKind> Map;
  Driven<VertexKind> Vertices;
  Driven<FaceKind> Faces;

  Input In(Data, Size);
  while (!In.Empty()) {
    const std::uint8_t Code = In.Byte();
    const auto Op = static_cast<std::uint8_t>((Code >> 2) % NbOperations);
    switch (Code & 3) {
    case 0:
      Set.Step(Op, In);
      break;
    case 1:
      Map.Step(Op, In);
      break;
    case 2:
      Vertices.Step(Op, In);
      break;
    default:
      Faces.Step(Op, In);
      break;
    }
  }
  Set.Check();
  Map.Check();
  Vertices.Check();
  Faces.Check();
  return 0;
}
