//===- LimitTable.h - The table design at its fastest -----------*- C++ -*-===//
//
// The library's table design with nothing around it: chained buckets, bucket
// = pointer value modulo the bucket count, doubling by the library's growth
// rule (ZorHashTableGrowth.h; its bound, which the benchmark's key sets stay
// below, is left out), one heap atom per element from the global operator
// new, a doubly linked insertion order and positional access by walking.
// Everything is inline and nothing is virtual, so what the library costs
// beyond this is the price of its interface (one exported call, one virtual
// EvalIndex), not of the design.
//
// Atoms have the size of the library's (the library's carry a vtable
// pointer), so both take the same malloc chunks and the same memory.
//
// With Mixed, the bucket is that of ZorMixedIndexTable (interfaces/): the
// limit of a derived table with that EvalIndex.
//
//===----------------------------------------------------------------------===//
#ifndef ZORBENCH_LIMITTABLE_H
#define ZORBENCH_LIMITTABLE_H

#include "ZorHashTableGrowth.h"

#include <cstdint>

namespace ZorBench {

template <bool WithAssoc> struct LimitAtom;

template <> struct LimitAtom<false> {
  void* Spare; // where the library's atoms keep their vtable pointer
  const void* Elem;
  LimitAtom* PrevInBucket;
  LimitAtom* NextInBucket;
  LimitAtom* PrevInOrder;
  LimitAtom* NextInOrder;
};

template <> struct LimitAtom<true> {
  void* Spare;
  const void* Elem;
  LimitAtom* PrevInBucket;
  LimitAtom* NextInBucket;
  LimitAtom* PrevInOrder;
  LimitAtom* NextInOrder;
  void* Assoc;
};

template <bool WithAssoc, bool Mixed = false> class LimitTable {
public:
  using Atom = LimitAtom<WithAssoc>;

  LimitTable() = default;
  LimitTable(const LimitTable&) = delete;
  LimitTable& operator=(const LimitTable&) = delete;
  ~LimitTable() {
    for (Atom* A = FirstAtom; A;) {
      Atom* Next = A->NextInOrder;
      delete A;
      A = Next;
    }
    delete[] Buckets;
  }

  int Index(const void* Element) const {
    const auto Value = reinterpret_cast<std::uintptr_t>(Element);
    const auto Size = static_cast<std::uint32_t>(HashTableSize);
    if constexpr (Mixed) {
      const std::uint64_t Spread =
          (static_cast<std::uint64_t>(Value) * 0x9E3779B97F4A7C15ull) >> 32;
      return static_cast<int>((Spread * Size) >> 32);
    }
    if (Value <= UINT32_MAX)
      return static_cast<int>(static_cast<std::uint32_t>(Value) % Size);
    return static_cast<int>(static_cast<std::uint64_t>(Value) % Size);
  }

  Atom* Find(const void* Element) const {
    if (!Buckets)
      return nullptr;
    Atom* A = Buckets[Index(Element)];
    while (A && A->Elem != Element)
      A = A->NextInBucket;
    return A;
  }

  bool Contains(const void* Element) const { return Find(Element) != nullptr; }

  void Insert(const void* Element, const void* Assoc = nullptr) {
    if (!Buckets)
      Buckets = new Atom*[static_cast<unsigned>(HashTableSize)]();
    Atom** Chain = &Buckets[Index(Element)];
    int ChainLength = 0;
    for (const Atom* A = *Chain; A; A = A->NextInBucket) {
      if (A->Elem == Element)
        return;
      ++ChainLength;
    }
    Atom* New = new Atom;
    New->Spare = nullptr;
    New->Elem = Element;
    if constexpr (WithAssoc)
      New->Assoc = const_cast<void*>(Assoc);
    else
      (void)Assoc;
    PushFront(*Chain, New);
    New->NextInOrder = nullptr;
    New->PrevInOrder = LastAtom;
    if (LastAtom)
      LastAtom->NextInOrder = New;
    else
      FirstAtom = New;
    LastAtom = New;
    ++NbElems;
    if (ZorHashTableGrowth::ChainAsksGrowth(ChainLength))
      Grow();
  }

  void Remove(const void* Element) {
    if (!Element)
      return;
    Atom* A = Find(Element);
    if (!A)
      return;
    if (A->PrevInBucket)
      A->PrevInBucket->NextInBucket = A->NextInBucket;
    else
      Buckets[Index(Element)] = A->NextInBucket;
    if (A->NextInBucket)
      A->NextInBucket->PrevInBucket = A->PrevInBucket;
    if (A->PrevInOrder)
      A->PrevInOrder->NextInOrder = A->NextInOrder;
    else
      FirstAtom = A->NextInOrder;
    if (A->NextInOrder)
      A->NextInOrder->PrevInOrder = A->PrevInOrder;
    else
      LastAtom = A->PrevInOrder;
    --NbElems;
    delete A;
  }

  const Atom* AtPosition(int Position) const {
    if (Position <= 0)
      return nullptr;
    const Atom* A = FirstAtom;
    for (int Step = 1; A && Step < Position; ++Step)
      A = A->NextInOrder;
    return A;
  }

  int PositionOf(const void* Element) const {
    int Position = 1;
    for (const Atom* A = FirstAtom; A; A = A->NextInOrder, ++Position)
      if (A->Elem == Element)
        return Position;
    return 0;
  }

  const Atom* First() const { return FirstAtom; }
  int Size() const { return NbElems; }
  int BucketCount() const { return HashTableSize; }

private:
  static void PushFront(Atom*& Chain, Atom* A) {
    A->PrevInBucket = nullptr;
    A->NextInBucket = Chain;
    if (Chain)
      Chain->PrevInBucket = A;
    Chain = A;
  }

  void Grow() {
    const int OldSize = HashTableSize;
    Atom** OldBuckets = Buckets;
    HashTableSize = ZorHashTableGrowth::NextSize(OldSize);
    Buckets = new Atom*[static_cast<unsigned>(HashTableSize)]();
    for (int I = 0; I < OldSize; ++I)
      for (Atom* A = OldBuckets[I]; A;) {
        Atom* Next = A->NextInBucket;
        PushFront(Buckets[Index(A->Elem)], A);
        A = Next;
      }
    delete[] OldBuckets;
  }

  int HashTableSize = 31;
  int NbElems = 0;
  Atom** Buckets = nullptr;
  Atom* FirstAtom = nullptr;
  Atom* LastAtom = nullptr;
};

} // namespace ZorBench

#endif // ZORBENCH_LIMITTABLE_H
