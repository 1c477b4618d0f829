//===- ZorConcurrentReadTest.cpp - Several readers of unmodified objects ---===//
//
// The library promises that several threads may read an object that nobody
// modifies: the const operations of the tables write nothing (a derived
// table's overrides are then called concurrently), each thread may
// walk a table with an iterator of its own, concurrent Test calls on a bit set
// are safe, and the time stamp keeps no state. Here threads do all of that at
// once on shared objects built beforehand, and check every result. Under
// ThreadSanitizer (the tsan CI step runs the tests named ConcurrentRead*) a
// write hidden in a read shows up as a data race.
//
//===----------------------------------------------------------------------===//
#include "ZorBitSet.h"
#include "ZorDebugUtilities.h"
#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableUtilities.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Enough elements for the bucket arrays to have doubled a few times.
constexpr int NbElems = 500;
constexpr unsigned int NbBits = 5000;
constexpr int NbThreads = 8;

// Elements and associated pointers are never dereferenced: plain values do.
const void* ElemAt(int Position) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Position) * 8 + 0x1000);
}
const void* AssocAt(int Position) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Position) * 16 + 0x900000);
}
const void* Absent(int Position) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Position) * 8 + 4);
}
unsigned int TagAt(int Position) { return static_cast<unsigned int>(Position) * 7 + 3; }
bool BitAt(unsigned int Bit) { return Bit % 7 == 0 || Bit % 11 == 3; }

// One thread's findings: the number of wrong results and the first of them.
class Findings {
public:
  void Check(bool Good, const char* What, int Position) {
    if (Good)
      return;
    if (NbWrong++ == 0) {
      std::ostringstream Text;
      Text << What << " at " << Position;
      First = Text.str();
    }
  }
  int NbWrong = 0;
  std::string First;
};

// A derived table whose EvalIndex counts its calls. Concurrent reads call
// it from several threads at once, so the count is atomic.
class CountingIndexTable : public ZorHashTable {
public:
  long Calls() const { return NbCalls.load(); }

protected:
  int EvalIndex(const void* Element) const override {
    NbCalls.fetch_add(1, std::memory_order_relaxed);
    return ZorHashTable::EvalIndex(Element);
  }

private:
  mutable std::atomic<long> NbCalls{0};
};

class ConcurrentRead : public testing::Test {
protected:
  void SetUp() override {
    for (int Position = 1; Position <= NbElems; ++Position) {
      Table.Insert(ElemAt(Position));
      Indexed.Insert(ElemAt(Position));
      AssocTable.Insert(ElemAt(Position), AssocAt(Position));
      Vertices.Insert(TagAt(Position), static_cast<const ZorVertex*>(AssocAt(Position)));
      Faces.Insert(TagAt(Position), static_cast<const ZorFace*>(AssocAt(Position)));
    }
    for (unsigned int Bit = 0; Bit < NbBits; ++Bit)
      Bits.Set(Bit, BitAt(Bit) ? 1 : 0);
    ASSERT_EQ(Table.GetNbElems(), NbElems);
    ASSERT_EQ(Indexed.GetNbElems(), NbElems);
    ASSERT_EQ(AssocTable.GetNbElems(), NbElems);
    ASSERT_EQ(Vertices.GetNbElems(), NbElems);
    ASSERT_EQ(Faces.GetNbElems(), NbElems);
  }

  // The library's table (inline lookups) and the derived one (the general
  // path, its EvalIndex called from every thread at once).
  void ReadTable(Findings& Out) const {
    for (const ZorHashTable* T : {&Table, static_cast<const ZorHashTable*>(&Indexed)}) {
      for (int Position = 1; Position <= NbElems; ++Position) {
        void* Elem = nullptr;
        Out.Check(T->Contains(ElemAt(Position)) == 1, "Contains", Position);
        Out.Check(T->Contains(Absent(Position)) == 0, "Contains of an absent element", Position);
        Out.Check(T->GetElem(Position, Elem) == 1 && Elem == ElemAt(Position), "GetElem", Position);
        Out.Check(T->GetIndex(ElemAt(Position)) == Position, "GetIndex", Position);
      }
      ZorHashTableIterator* Iterator = T->GetIterator();
      int Position = 1;
      for (; !Iterator->End(); ++*Iterator, ++Position)
        Out.Check(Iterator->GetElem() == ElemAt(Position), "iterator GetElem", Position);
      Out.Check(Position == NbElems + 1, "iterator walk length", Position);
      Iterator->Release();
    }
  }

  void ReadAssocTable(Findings& Out) const {
    for (int Position = 1; Position <= NbElems; ++Position) {
      void* Elem = nullptr;
      void* Assoc = nullptr;
      Out.Check(AssocTable.Contains(ElemAt(Position)) == 1, "Contains", Position);
      Out.Check(AssocTable.GetAssoc(ElemAt(Position), Assoc) == 1 && Assoc == AssocAt(Position),
                "GetAssoc by element", Position);
      Out.Check(AssocTable.GetAssoc(Absent(Position), Assoc) == 0 && Assoc == nullptr,
                "GetAssoc of an absent element", Position);
      Out.Check(AssocTable.GetAssoc(Position, Assoc) == 1 && Assoc == AssocAt(Position),
                "GetAssoc by position", Position);
      Out.Check(AssocTable.GetElemAndAssoc(Position, Elem, Assoc) == 1 &&
                    Elem == ElemAt(Position) && Assoc == AssocAt(Position),
                "GetElemAndAssoc", Position);
      Out.Check(AssocTable.GetIndex(ElemAt(Position), nullptr) == Position, "GetIndex", Position);
    }
    ZorHashTableWithAssocIterator* Iterator = AssocTable.GetIterator();
    int Position = 1;
    for (; !Iterator->End(); ++*Iterator, ++Position) {
      void* Elem = nullptr;
      void* Assoc = nullptr;
      Iterator->GetElemAndAssoc(Elem, Assoc);
      Out.Check(Iterator->GetElem() == ElemAt(Position) &&
                    Iterator->GetAssoc() == AssocAt(Position) && Elem == ElemAt(Position) &&
                    Assoc == AssocAt(Position),
                "iterator values", Position);
    }
    Out.Check(Position == NbElems + 1, "iterator walk length", Position);
    Iterator->Release();
  }

  void ReadTagTables(Findings& Out) const {
    for (int Position = 1; Position <= NbElems; ++Position) {
      const unsigned int Tag = TagAt(Position);
      Out.Check(Vertices.Contains(Tag) == 1 && Faces.Contains(Tag) == 1, "Contains of a tag",
                Position);
      Out.Check(Vertices.Contains(Tag + 1) == 0 && Faces.Contains(Tag + 1) == 0,
                "Contains of an absent tag", Position);
      Out.Check(Vertices.GetVertexFromTag(Tag) == AssocAt(Position), "GetVertexFromTag", Position);
      Out.Check(Faces.GetFaceFromTag(Tag) == AssocAt(Position), "GetFaceFromTag", Position);
      Out.Check(Vertices.GetVertexFromTag(Tag + 1) == nullptr, "GetVertexFromTag of an absent tag",
                Position);
    }
    for (const ZorHashTableWithAssoc* Tags : {static_cast<const ZorHashTableWithAssoc*>(&Vertices),
                                              static_cast<const ZorHashTableWithAssoc*>(&Faces)}) {
      ZorHashTableWithAssocIterator* Iterator = Tags->GetIterator();
      int Position = 1;
      for (; !Iterator->End(); ++*Iterator, ++Position)
        Out.Check(ZorHashTableUtilities::CastPointerToKivULONG32(Iterator->GetElem()) ==
                          TagAt(Position) &&
                      Iterator->GetAssoc() == AssocAt(Position),
                  "tag iterator values", Position);
      Out.Check(Position == NbElems + 1, "tag iterator walk length", Position);
      Iterator->Release();
    }
  }

  void ReadBits(Findings& Out) const {
    for (unsigned int Bit = 0; Bit < NbBits + 100; ++Bit)
      Out.Check(Bits.Test(Bit) == (Bit < NbBits && BitAt(Bit) ? 1 : 0), "Test",
                static_cast<int>(Bit));
    Out.Check(Bits.Test(4294967295u) == 0, "Test beyond the storage", 0);
  }

  static void ReadTimeStamp(Findings& Out) {
    const std::string Text = ZorDebugUtilities::GetTimeStampString();
    Out.Check(Text.size() == 19 && Text[8] == '_' && Text[15] == '.', "time stamp shape", 0);
  }

  ZorHashTable Table;
  CountingIndexTable Indexed;
  ZorHashTableWithAssoc AssocTable;
  ZorVertexTagVertexHashTable Vertices;
  ZorFaceTagFaceHashTable Faces;
  ZorBitSet Bits;
};

TEST_F(ConcurrentRead, ThreadsReadEveryContainerAtOnce) {
  // All threads start reading together, each in its own order of containers.
  std::promise<void> Start;
  const std::shared_future<void> Started = Start.get_future().share();
  std::vector<Findings> Results(NbThreads);
  std::vector<std::thread> Threads;
  Threads.reserve(NbThreads);
  for (int Index = 0; Index < NbThreads; ++Index) {
    Threads.emplace_back([this, Started, &Results, Index] {
      Findings& Out = Results[static_cast<std::size_t>(Index)];
      Started.wait();
      for (int Round = 0; Round < 3; ++Round) {
        for (int Step = 0; Step < 5; ++Step) {
          switch ((Index + Step) % 5) {
          case 0:
            ReadTable(Out);
            break;
          case 1:
            ReadAssocTable(Out);
            break;
          case 2:
            ReadTagTables(Out);
            break;
          case 3:
            ReadBits(Out);
            break;
          default:
            ReadTimeStamp(Out);
            break;
          }
        }
      }
    });
  }
  const long IndexedBefore = Indexed.Calls();
  Start.set_value();
  for (std::thread& Thread : Threads)
    Thread.join();
  // Each read of the derived table asks its EvalIndex twice per position.
  EXPECT_EQ(Indexed.Calls() - IndexedBefore, 2L * NbElems * NbThreads * 3);
  for (int Index = 0; Index < NbThreads; ++Index) {
    const Findings& Out = Results[static_cast<std::size_t>(Index)];
    EXPECT_EQ(Out.NbWrong, 0) << "thread " << Index << ": first wrong result: " << Out.First;
  }
}

} // namespace
