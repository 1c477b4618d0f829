//===- FuzzIterators.cpp - Iterators interleaved with modifications -------===//
//
// Differential fuzzer of the reference-counted iterators. Up to four
// iterators live over one table while elements are inserted (the bucket
// array doubles under them), removed, given new associated pointers and
// cleared, and while the table itself is destroyed and rebuilt.
//
// The model of a cursor is the element under it (or the end), so it follows
// the rules that hold for a live iterator: an insertion is reached later in
// the walk, a removal elsewhere is skipped. Once the element under a cursor
// is removed, or the table is emptied while the cursor is on an element, the
// iterator is used for nothing but Begin, AddRef and Release until Begin;
// once its table is gone, for nothing but AddRef and Release. Every reference
// is dropped by the end, so a leaked iterator shows in the leak checker.
//
//===----------------------------------------------------------------------===//
#include "FuzzSupport.h"
#include "FuzzTables.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {
using namespace ZorFuzz;

enum Operation : std::uint8_t {
  OpInsert,
  OpInsertMany,
  OpRemove,
  OpGetAssocAndRemove,
  OpModifyAssoc,
  OpRemoveAll,
  OpDestroyTable,
  OpGetIterator,
  OpAddRef,
  OpRelease,
  OpBegin,
  OpAdvance,
  OpAdvancePostfix,
  OpRead,
  OpCheckWhole,
  NbOperations
};

enum class Cursor { OnElement, AtEnd, Detached, TableGone };

template <class Iterator> struct IteratorSlot {
  Iterator* It = nullptr;
  int RefCount = 0;
  Cursor State = Cursor::AtEnd;
  std::uintptr_t Element = 0;
};

template <class Table> class IteratorHarness {
public:
  using Iterator = std::remove_pointer_t<decltype(std::declval<const Table&>().GetIterator())>;

  explicit IteratorHarness(const TableLayout& Layout) : T(Layout), Model(MakeModel(Layout)) {}

  ~IteratorHarness() {
    for (auto& Slot : Slots)
      DropAll(Slot);
  }

  void Step(Input& In) {
    const std::uint8_t Op = In.Byte() % NbOperations;
    if (Op >= OpGetIterator && Op != OpCheckWhole) {
      IteratorStep(Op, Slots[In.Byte() % Slots.size()], In);
      return;
    }
    if (!TableAlive) {
      // Any table operation first brings a table back.
      T.Rebuild();
      Model.Reset();
      TableAlive = true;
    }
    switch (Op) {
    case OpInsert: {
      const std::uintptr_t Element = DecodeElement(In.Byte());
      const std::uintptr_t Assoc = DecodeAssoc(In.Byte());
      Model.Insert(Element, Assoc);
      InsertInto(*T, Element, Assoc);
      break;
    }
    case OpInsertMany: {
      // Enough elements in a row to make a table of few buckets double.
      const std::uint8_t First = In.Byte();
      const int Count = In.Byte() % 16 + 1;
      for (int Step = 0; Step < Count; ++Step) {
        const std::uintptr_t Element = DecodeElement(static_cast<std::uint8_t>(First + Step * 7));
        Model.Insert(Element, Element + 1);
        InsertInto(*T, Element, Element + 1);
      }
      break;
    }
    case OpRemove: {
      const std::uintptr_t Element = DecodeElement(In.Byte());
      if (Model.Remove(Element))
        Detach(Element);
      T->Remove(Ptr(Element));
      break;
    }
    case OpGetAssocAndRemove:
      if constexpr (HasAssoc<Table>) {
        const std::uintptr_t Element = DecodeElement(In.Byte());
        const std::uintptr_t WantAssoc = Model.Contains(Element) ? Model.AssocOf(Element) : 0;
        const bool Removed = Model.Remove(Element);
        if (Removed)
          Detach(Element);
        void* Assoc = Stale();
        ZOR_FUZZ_CHECK(T->GetAssocAndRemove(Ptr(Element), Assoc) == (Removed ? 1 : 0));
        ZOR_FUZZ_CHECK(Assoc == (Removed ? Ptr(WantAssoc) : nullptr));
      }
      break;
    case OpModifyAssoc:
      if constexpr (HasAssoc<Table>) {
        const std::uintptr_t Element = DecodeElement(In.Byte());
        const std::uintptr_t Assoc = DecodeAssoc(In.Byte());
        ZOR_FUZZ_CHECK(T->ModifyAssoc(Ptr(Element), Ptr(Assoc)) ==
                       (Model.ModifyAssoc(Element, Assoc) ? 1 : 0));
      }
      break;
    case OpRemoveAll:
      for (auto& Slot : Slots)
        if (Slot.It && Slot.State == Cursor::OnElement)
          Slot.State = Cursor::Detached;
      Model.RemoveAll();
      T->RemoveAll();
      break;
    case OpDestroyTable:
      for (auto& Slot : Slots)
        if (Slot.It)
          Slot.State = Cursor::TableGone;
      T.Destroy();
      TableAlive = false;
      return;
    case OpCheckWhole:
      CheckWhole(*T, Model);
      break;
    default:
      break;
    }
    CheckShape(*T, Model);
    for (const auto& Slot : Slots)
      if (Slot.It && (Slot.State == Cursor::OnElement || Slot.State == Cursor::AtEnd))
        CheckCursor(Slot);
  }

  void Finish() {
    if (TableAlive)
      CheckWhole(*T, Model);
    for (auto& Slot : Slots)
      DropAll(Slot);
  }

private:
  void IteratorStep(std::uint8_t Op, IteratorSlot<Iterator>& Slot, Input& In) {
    if (Op == OpGetIterator) {
      DropAll(Slot);
      if (!TableAlive)
        return;
      Slot.It = T->GetIterator();
      Slot.RefCount = 1;
      MoveToFirst(Slot);
      CheckCursor(Slot);
      return;
    }
    if (!Slot.It)
      return;
    switch (Op) {
    case OpAddRef:
      ZOR_FUZZ_CHECK(Slot.It->AddRef() == Slot.RefCount + 1);
      ++Slot.RefCount;
      return;
    case OpRelease:
      Slot.It->Release();
      if (--Slot.RefCount == 0)
        Slot = IteratorSlot<Iterator>();
      return;
    default:
      break;
    }
    if (Slot.State == Cursor::TableGone)
      return;
    if (Op == OpBegin) {
      Slot.It->Begin();
      MoveToFirst(Slot);
      CheckCursor(Slot);
      return;
    }
    if (Slot.State == Cursor::Detached)
      return;
    switch (Op) {
    case OpAdvance:
      ++*Slot.It;
      Advance(Slot);
      break;
    case OpAdvancePostfix: {
      const int Ignored = static_cast<int>(In.U32());
      if constexpr (HasAssoc<Table>)
        ++*Slot.It; // the assoc iterator offers the prefix form only
      else
        Slot.It->operator++(Ignored);
      Advance(Slot);
      break;
    }
    default:
      break;
    }
    CheckCursor(Slot);
  }

  void MoveToFirst(IteratorSlot<Iterator>& Slot) {
    if (Model.NbElems() == 0) {
      Slot.State = Cursor::AtEnd;
    } else {
      Slot.State = Cursor::OnElement;
      Slot.Element = Model.At(1).Element;
    }
  }

  void Advance(IteratorSlot<Iterator>& Slot) {
    if (Slot.State != Cursor::OnElement)
      return;
    const int Position = Model.PositionOf(Slot.Element);
    if (Position == Model.NbElems()) {
      Slot.State = Cursor::AtEnd;
    } else {
      Slot.Element = Model.At(Position + 1).Element;
    }
  }

  // The element under these cursors has just been destroyed.
  void Detach(std::uintptr_t Element) {
    for (auto& Slot : Slots)
      if (Slot.It && Slot.State == Cursor::OnElement && Slot.Element == Element)
        Slot.State = Cursor::Detached;
  }

  void CheckCursor(const IteratorSlot<Iterator>& Slot) const {
    const bool OnElement = Slot.State == Cursor::OnElement;
    const std::uintptr_t Element = OnElement ? Slot.Element : 0;
    ZOR_FUZZ_CHECK(Slot.It->End() == (OnElement ? 0 : 1));
    ZOR_FUZZ_CHECK(Slot.It->GetElem() == Ptr(Element));
    if constexpr (HasAssoc<Table>) {
      const std::uintptr_t Assoc = OnElement ? Model.AssocOf(Element) : 0;
      ZOR_FUZZ_CHECK(Slot.It->GetAssoc() == Ptr(Assoc));
      void* GotElement = Stale();
      void* GotAssoc = Stale();
      Slot.It->GetElemAndAssoc(GotElement, GotAssoc);
      ZOR_FUZZ_CHECK(GotElement == Ptr(Element) && GotAssoc == Ptr(Assoc));
    }
  }

  void DropAll(IteratorSlot<Iterator>& Slot) {
    while (Slot.It && Slot.RefCount > 0) {
      Slot.It->Release();
      --Slot.RefCount;
    }
    Slot = IteratorSlot<Iterator>();
  }

  TableUnderTest<Table> T;
  TableModel Model;
  bool TableAlive = true;
  std::array<IteratorSlot<Iterator>, 4> Slots;
};

template <class Table> void Run(Input& In, const TableLayout& Layout) {
  IteratorHarness<Table> Harness(Layout);
  while (!In.Empty())
    Harness.Step(In);
  Harness.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  Input In(Data, Size);
  RunOnEitherTable(In, [&In](auto Kind, const TableLayout& Layout) {
    Run<typename decltype(Kind)::Type>(In, Layout);
  });
  return 0;
}
