//===- PrettyPrinterDebuggee.cpp - Objects for the printer test -*- C++ -*-===//
//
// The program the pretty-printer test runs under gdb: one object of every
// kind a client holds, filled with small integer pointer values so that the
// printed text is the same on every run, then a call of StopHere(), where
// gdb breaks and prints them from main's frame. Built with -O0 -g so that
// every local is in memory and described.
//
//===----------------------------------------------------------------------===//
#include "ZorBitSet.h"
#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorTagMap.h"
#include "ZorVertexTagVertexHashTable.h"

#include <cstdint>
#include <initializer_list>

namespace {
const void* P(std::uintptr_t Value) { return reinterpret_cast<const void*>(Value); }

template <typename T> T* Typed(std::uintptr_t Value) { return reinterpret_cast<T*>(Value); }

// A client's own table: the printers recognise it through its base class.
class ClientTable : public ZorHashTable {
public:
  explicit ClientTable(unsigned int Count) : ZorHashTable(Count) {}
};
} // namespace

// The breakpoint. noinline and the empty asm keep the call and the frame.
extern "C" __attribute__((noinline)) void StopHere() { asm volatile(""); }

int main() {
  ZorHashTable Empty;

  // Insertion order 3, 1, 2, 4 and then 1 removed: the walk must follow
  // insertion order, not bucket order.
  ZorHashTable Set;
  for (std::uintptr_t Value : {3, 1, 2, 4})
    Set.Insert(P(Value));
  Set.Remove(P(1));

  // The seventh element in the one chain of a single bucket doubles the
  // array: the walk is unchanged by growth.
  ClientTable Grown(1);
  for (std::uintptr_t Value = 1; Value <= 8; ++Value)
    Grown.Insert(P(Value));

  ZorHashTable Long;
  for (std::uintptr_t Value = 1; Value <= 300; ++Value)
    Long.Insert(P(Value));

  ZorHashTableWithAssoc Assoc;
  Assoc.Insert(P(16), P(0x100));
  Assoc.Insert(P(0), P(0x200)); // the null element is an ordinary key
  Assoc.Insert(P(32), nullptr);

  ZorVertexTagVertexHashTable Vertices;
  Vertices.Insert(7, Typed<ZorVertex>(0x700));
  Vertices.Insert(0, Typed<ZorVertex>(0x800));
  Vertices.Insert(4000000000u, Typed<ZorVertex>(0x900));

  ZorFaceTagFaceHashTable Faces;
  Faces.Insert(12, Typed<ZorFace>(0xc00));

  // Tables that gdb corrupts before printing them (and then kills the
  // process, so that no destructor walks them).
  ZorHashTable ShortList;
  ZorHashTable LongList;
  ZorHashTable Cycle;
  for (std::uintptr_t Value = 1; Value <= 3; ++Value) {
    ShortList.Insert(P(Value));
    LongList.Insert(P(Value));
    Cycle.Insert(P(Value));
  }

  ZorHashTableIterator* SetIt = Set.GetIterator();
  ++*SetIt;
  ZorHashTableIterator* EndIt = Set.GetIterator();
  EndIt->AddRef();
  while (!EndIt->End())
    ++*EndIt;
  ZorHashTableWithAssocIterator* AssocIt = Assoc.GetIterator();
  ZorHashTableWithAssocIterator* TagIt = Vertices.GetIterator();
  ++*TagIt;
  ++*TagIt;
  ZorHashTableBaseIterator* BaseIt = AssocIt;

  ZorBitSet NoBits;
  ZorBitSet InlineBits;
  for (unsigned int Bit : {0u, 1u, 2u, 3u, 5u, 63u})
    InlineBits.Set(Bit, 1);
  ZorBitSet HeapBits;
  for (unsigned int Bit : {0u, 1u, 2u, 3u, 64u, 200u, 201u})
    HeapBits.Set(Bit, 1);
  ZorBitSet Sized(40); // a heap block of 8 bytes
  ZorBitSet Striped;
  for (unsigned int Bit = 0; Bit < 32; Bit += 2)
    Striped.Set(Bit, 1);
  // Two 64 KiB pieces for the printer to read, a run across their border
  // and a run that ends the storage.
  ZorBitSet Large;
  for (unsigned int Bit : {524286u, 524287u, 524288u, 524289u, 1048574u, 1048575u})
    Large.Set(Bit, 1);

  // The typed wrappers hold a table that a client's debug information only
  // declares; so do references to the library's classes.
  ZorPointerSet<int> TypedSet;
  TypedSet.Insert(Typed<int>(0x30));
  TypedSet.Insert(Typed<int>(0x10));
  ZorPointerMap<int, char> TypedMap;
  TypedMap.Insert(Typed<int>(0x40), Typed<char>(0x400));
  ZorTagMap<ZorVertex> TypedTags;
  TypedTags.Insert(9, Typed<ZorVertex>(0x900));
  TypedTags.Insert(2, Typed<ZorVertex>(0x200));
  const ZorHashTable& SetRef = Set;
  const ZorHashTableBase& VerticesRef = Vertices;
  ZorHashTableWithAssoc&& AssocRef = static_cast<ZorHashTableWithAssoc&&>(Assoc);
  const ZorBitSet& BitsRef = InlineBits;
  const ZorPointerSet<int>& TypedSetRef = TypedSet;
  const ZorHashTable* SetPointer = &Set;

  StopHere();

  SetIt->Release();
  EndIt->Release();
  EndIt->Release();
  AssocIt->Release();
  TagIt->Release();
  static_cast<void>(BaseIt);
  static_cast<void>(SetRef);
  static_cast<void>(VerticesRef);
  static_cast<void>(AssocRef);
  static_cast<void>(BitsRef);
  static_cast<void>(TypedSetRef);
  static_cast<void>(SetPointer);
  return 0;
}
