//===- FuzzHashTables.cpp - ZorHashTable and ZorHashTableWithAssoc --------===//
//
// Differential fuzzer of the two element tables. The first byte picks the
// kind of table and its layout (bucket count, bucket index rule); the rest is
// a stream of operations run against the table and against TableModel. Every
// result and every out-parameter is compared, and after each operation the
// count and the bucket count too, so that growth happens exactly when a chain
// of six or more atoms takes a new one.
//
//===----------------------------------------------------------------------===//
#include "FuzzSupport.h"
#include "FuzzTables.h"

#include <cstddef>
#include <cstdint>

namespace {
using namespace ZorFuzz;

enum Operation : std::uint8_t {
  OpInsert,
  OpRemove,
  OpContains,
  OpGetElem,
  OpGetIndex,
  OpRemoveAll,
  OpGetAssocAt,
  OpGetAssocOf,
  OpGetElemAndAssoc,
  OpGetAssocAndRemove,
  OpModifyAssoc,
  OpCheckWhole,
  OpRebuild,
  NbOperations
};

template <class Table> void Run(Input& In, const TableLayout& Layout) {
  TableUnderTest<Table> T(Layout);
  TableModel Model = MakeModel(Layout);

  while (!In.Empty()) {
    const std::uint8_t Op = In.Byte() % NbOperations;
    switch (Op) {
    case OpInsert: {
      const std::uintptr_t Element = DecodeElement(In.Byte());
      const std::uintptr_t Assoc = DecodeAssoc(In.Byte());
      const bool WasPresent = Model.Contains(Element);
      const std::uintptr_t OldAssoc = WasPresent ? Model.AssocOf(Element) : 0;
      const bool Stored = Model.Insert(Element, Assoc);
      InsertInto(*T, Element, Assoc);
      ZOR_FUZZ_CHECK(T->Contains(Ptr(Element)) == (Model.Contains(Element) ? 1 : 0));
      if (Stored)
        ZOR_FUZZ_CHECK(IndexIn(*T, Element, 0) == Model.NbElems());
      if constexpr (HasAssoc<Table>) {
        // A duplicate keeps the associated pointer it was first stored with.
        void* Got = Stale();
        if (WasPresent) {
          ZOR_FUZZ_CHECK(T->GetAssoc(Ptr(Element), Got) == 1 && Got == Ptr(OldAssoc));
        } else if (Stored) {
          ZOR_FUZZ_CHECK(T->GetAssoc(Ptr(Element), Got) == 1 && Got == Ptr(Assoc));
        }
      }
      break;
    }
    case OpRemove: {
      const std::uintptr_t Element = DecodeElement(In.Byte());
      Model.Remove(Element);
      T->Remove(Ptr(Element));
      ZOR_FUZZ_CHECK(T->Contains(Ptr(Element)) == (Model.Contains(Element) ? 1 : 0));
      break;
    }
    case OpContains: {
      const std::uintptr_t Element = DecodeElement(In.Byte());
      ZOR_FUZZ_CHECK(T->Contains(Ptr(Element)) == (Model.Contains(Element) ? 1 : 0));
      break;
    }
    case OpGetElem: {
      const int Position = In.Position(Model.NbElems());
      const bool Inside = Position >= 1 && Position <= Model.NbElems();
      void* Element = Stale();
      ZOR_FUZZ_CHECK(T->GetElem(Position, Element) == (Inside ? 1 : 0));
      ZOR_FUZZ_CHECK(Element == (Inside ? Ptr(Model.At(Position).Element) : nullptr));
      break;
    }
    case OpGetIndex: {
      const std::uintptr_t Element = DecodeElement(In.Byte());
      const std::uintptr_t AnyAssoc = DecodeAssoc(In.Byte());
      ZOR_FUZZ_CHECK(IndexIn(*T, Element, AnyAssoc) == Model.PositionOf(Element));
      break;
    }
    case OpRemoveAll:
      Model.RemoveAll();
      T->RemoveAll();
      break;
    case OpGetAssocAt:
      if constexpr (HasAssoc<Table>) {
        const int Position = In.Position(Model.NbElems());
        const bool Inside = Position >= 1 && Position <= Model.NbElems();
        void* Assoc = Stale();
        ZOR_FUZZ_CHECK(T->GetAssoc(Position, Assoc) == (Inside ? 1 : 0));
        ZOR_FUZZ_CHECK(Assoc ==
                       (Inside ? Ptr(Model.AssocOf(Model.At(Position).Element)) : nullptr));
      }
      break;
    case OpGetAssocOf:
      if constexpr (HasAssoc<Table>) {
        const std::uintptr_t Element = DecodeElement(In.Byte());
        const bool Present = Model.Contains(Element);
        void* Assoc = Stale();
        ZOR_FUZZ_CHECK(T->GetAssoc(Ptr(Element), Assoc) == (Present ? 1 : 0));
        ZOR_FUZZ_CHECK(Assoc == (Present ? Ptr(Model.AssocOf(Element)) : nullptr));
      }
      break;
    case OpGetElemAndAssoc:
      if constexpr (HasAssoc<Table>) {
        const int Position = In.Position(Model.NbElems());
        const bool Inside = Position >= 1 && Position <= Model.NbElems();
        const std::uintptr_t Want = Inside ? Model.At(Position).Element : 0;
        void* Element = Stale();
        void* Assoc = Stale();
        ZOR_FUZZ_CHECK(T->GetElemAndAssoc(Position, Element, Assoc) == (Inside ? 1 : 0));
        ZOR_FUZZ_CHECK(Element == Ptr(Want));
        ZOR_FUZZ_CHECK(Assoc == (Inside ? Ptr(Model.AssocOf(Want)) : nullptr));
      }
      break;
    case OpGetAssocAndRemove:
      if constexpr (HasAssoc<Table>) {
        const std::uintptr_t Element = DecodeElement(In.Byte());
        const std::uintptr_t WantAssoc = Model.Contains(Element) ? Model.AssocOf(Element) : 0;
        const bool Removed = Model.Remove(Element);
        void* Assoc = Stale();
        ZOR_FUZZ_CHECK(T->GetAssocAndRemove(Ptr(Element), Assoc) == (Removed ? 1 : 0));
        ZOR_FUZZ_CHECK(Assoc == (Removed ? Ptr(WantAssoc) : nullptr));
        ZOR_FUZZ_CHECK(T->Contains(Ptr(Element)) == (Model.Contains(Element) ? 1 : 0));
      }
      break;
    case OpModifyAssoc:
      if constexpr (HasAssoc<Table>) {
        const std::uintptr_t Element = DecodeElement(In.Byte());
        const std::uintptr_t Assoc = DecodeAssoc(In.Byte());
        const int Position = Model.PositionOf(Element);
        const bool Modified = Model.ModifyAssoc(Element, Assoc);
        ZOR_FUZZ_CHECK(T->ModifyAssoc(Ptr(Element), Ptr(Assoc)) == (Modified ? 1 : 0));
        // The element keeps its place; an absent one is not inserted.
        ZOR_FUZZ_CHECK(IndexIn(*T, Element, Assoc) == Position);
      }
      break;
    case OpCheckWhole:
      CheckWhole(*T, Model);
      break;
    case OpRebuild:
      // Destroys every atom through the core's virtual destructor; the leak
      // checker of the sanitizer builds sees any atom left behind.
      CheckWhole(*T, Model);
      T.Rebuild();
      Model.Reset();
      break;
    default:
      break;
    }
    CheckShape(*T, Model);
  }
  CheckWhole(*T, Model);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  Input In(Data, Size);
  RunOnEitherTable(In, [&In](auto Kind, const TableLayout& Layout) {
    Run<typename decltype(Kind)::Type>(In, Layout);
  });
  return 0;
}
