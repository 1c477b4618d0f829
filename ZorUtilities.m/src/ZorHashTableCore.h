//===- ZorHashTableCore.h - The core's lookup and insertion paths -*- C++ -*-===//
//
// Internal to the library. Every lookup, removal and insertion by element
// runs one of two paths:
//
//  * inline, when the table's EvalIndex (and for an insertion its
//    CreateNewAtom) is the library's own: the bucket is the pointer value
//    modulo the bucket count, with no guard, since HashTableSize is positive
//    while Buckets exists; an insertion makes the heap atom itself, with no
//    probe and no virtual call (a table that overrides EvalIndex alone, a
//    heap-key table, inserts the same way around its EvalIndex);
//  * otherwise a tail call to one out-of-line general path, which reaches
//    the overrides through the virtual table and checks what they give.
//
// Whether a virtual operation is the library's own is read from the object's
// vtable: under the Itanium C++ ABI (g++ and clang++ on every target we build,
// MinGW included) a vtable is an array of function addresses in declaration
// order, the destructor taking two slots. A slot that holds the library's
// function is that function, so a match can never send an override down the
// inline path; a mismatch (an override, or a client binary whose vtable
// points at a stub) merely takes the general path. Where the ABI is another,
// every operation takes the general path.
//
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLECORE_H
#define ZORHASHTABLECORE_H

#include "ZorHashTable.h"
#include "ZorHashTableAtoms.h"
#include "ZorHashTableBase.h"
#include "ZorHashTableWithAssoc.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__GXX_ABI_VERSION) && !defined(_MSC_VER)
#define ZOR_HASH_TABLE_VTABLE_CHECK 1
#else
#define ZOR_HASH_TABLE_VTABLE_CHECK 0
#endif

using ZorHashTableOperation = void (*)();

// The inline paths are laid out as the straight line, the general paths as
// the branch away.
#if defined(__GNUC__)
#define ZOR_CORE_LIKELY(Condition) __builtin_expect(!!(Condition), 1)
#define ZOR_CORE_UNLIKELY(Condition) __builtin_expect(!!(Condition), 0)
#else
#define ZOR_CORE_LIKELY(Condition) (Condition)
#define ZOR_CORE_UNLIKELY(Condition) (Condition)
#endif

#if ZOR_HASH_TABLE_VTABLE_CHECK && defined(__clang__)
// clang: the operations declared under their symbols, only to take their
// addresses; never called through these names.
#define ZOR_MANGLED_BASE "16ZorHashTableBase"
#define ZOR_MANGLED_SET "12ZorHashTable"
#define ZOR_MANGLED_ASSOC "21ZorHashTableWithAssoc"
#define ZOR_MANGLED_ATOM "20ZorHashTableAtomBase"
#define ZOR_CORE_STRINGIFY_(X) #X
#define ZOR_CORE_STRINGIFY(X) ZOR_CORE_STRINGIFY_(X)
// A string literal cannot be parenthesised inside an assembler label.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ZOR_CORE_SYMBOL(Name) __asm__(ZOR_CORE_STRINGIFY(__USER_LABEL_PREFIX__) Name)
namespace ZorHashTableOwnOperations {
void BaseEvalIndexSymbol() ZOR_CORE_SYMBOL("_ZNK" ZOR_MANGLED_BASE "9EvalIndexEPKv");
void SetCreateNewAtomSymbol()
    ZOR_CORE_SYMBOL("_ZNK" ZOR_MANGLED_SET "13CreateNewAtomEPK" ZOR_MANGLED_ATOM);
void AssocCreateNewAtomSymbol()
    ZOR_CORE_SYMBOL("_ZNK" ZOR_MANGLED_ASSOC "13CreateNewAtomEPK" ZOR_MANGLED_ATOM);
inline ZorHashTableOperation BaseEvalIndex() { return &BaseEvalIndexSymbol; }
inline ZorHashTableOperation SetCreateNewAtom() { return &SetCreateNewAtomSymbol; }
inline ZorHashTableOperation AssocCreateNewAtom() { return &AssocCreateNewAtomSymbol; }
} // namespace ZorHashTableOwnOperations
#elif ZOR_HASH_TABLE_VTABLE_CHECK
// g++: a pointer-to-member constant converts to the address of the very
// function it names (a GNU extension). Through classes derived from the
// tables, since the operations are protected. (Symbol declarations, as for
// clang, would clash with the definitions under g++'s link-time
// optimisation.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
namespace ZorHashTableOwnOperations {
struct SetAccess : ZorHashTable {
  static ZorHashTableOperation EvalIndexOf() {
    return __extension__(ZorHashTableOperation)(&SetAccess::EvalIndex);
  }
  static ZorHashTableOperation CreateNewAtomOf() {
    return __extension__(ZorHashTableOperation)(&SetAccess::CreateNewAtom);
  }
};
struct AssocAccess : ZorHashTableWithAssoc {
  static ZorHashTableOperation CreateNewAtomOf() {
    return __extension__(ZorHashTableOperation)(&AssocAccess::CreateNewAtom);
  }
};
inline ZorHashTableOperation BaseEvalIndex() { return SetAccess::EvalIndexOf(); }
inline ZorHashTableOperation SetCreateNewAtom() { return SetAccess::CreateNewAtomOf(); }
inline ZorHashTableOperation AssocCreateNewAtom() { return AssocAccess::CreateNewAtomOf(); }
} // namespace ZorHashTableOwnOperations
#pragma GCC diagnostic pop
#endif

struct ZorHashTableCore {
  using Table = ZorHashTableBase;
  using Atom = ZorHashTableAtomBase;
  using Operation = ZorHashTableOperation;

  // Slots of the virtual operations in the vtable, after the destructor's
  // two: Contains, Remove, Allocate, CreateNewAtom, EvalIndex.
  static constexpr int CreateNewAtomSlot = 5;
  static constexpr int EvalIndexSlot = 6;

  static bool IsOwn(const Table& T, int Slot, Operation Own) {
#if ZOR_HASH_TABLE_VTABLE_CHECK
    const Operation* VTable;
    std::memcpy(&VTable, static_cast<const void*>(&T), sizeof VTable);
    return VTable[Slot] == Own;
#else
    (void)T, (void)Slot, (void)Own;
    return false;
#endif
  }

  static bool HasOwnIndex(const Table& T) {
#if ZOR_HASH_TABLE_VTABLE_CHECK
    return IsOwn(T, EvalIndexSlot, ZorHashTableOwnOperations::BaseEvalIndex());
#else
    (void)T;
    return false;
#endif
  }

  /// The library's bucket of Element under Size buckets: one division of
  /// the full pointer width. Measured on an AMD EPYC (Zen 3), it was as fast
  /// as a 32-bit division behind a range test for tags, and faster for heap
  /// addresses, which take the test's other branch.
  static std::uintptr_t OwnIndex(const void* Element, int Size) {
    const auto Value = reinterpret_cast<std::uintptr_t>(Element);
    const auto Divisor = static_cast<std::uintptr_t>(static_cast<unsigned int>(Size));
#if defined(__clang__) && defined(__x86_64__)
    // clang's generic x86-64 tuning turns a 64-bit division into a test and
    // a 32-bit division when both operands fit: three more instructions on
    // every lookup, and a branch that heap keys and tags take differently.
    // The high half is cleared inside the statement, so that no register
    // has to hold a zero around it.
    std::uint64_t Quotient = Value;
    std::uint64_t Remainder;
    __asm__("xorl %%edx, %%edx\n\tdivq %2"
            : "+a"(Quotient), "=&d"(Remainder)
            : "r"(std::uint64_t{Divisor})
            : "cc");
    return Remainder;
#else
    return Value % Divisor;
#endif
  }

  static Atom* FindInChain(Atom* A, const void* Element) {
    while (A && A->Elem != Element)
      A = A->NextInBucket;
    return A;
  }

  /// FindInChain as a one-byte boolean, in the loop shape from which both
  /// compilers return straight from the match.
  static unsigned char IsInChain(const Atom* A, const void* Element) {
    while (A) {
      if (A->Elem == Element)
        return 1;
      A = A->NextInBucket;
    }
    return 0;
  }

  static void PushFront(Atom*& Chain, Atom* A) {
    A->PrevInBucket = nullptr;
    A->NextInBucket = Chain;
    if (Chain)
      Chain->PrevInBucket = A;
    Chain = A;
  }

  //===-- Lookup and removal ----------------------------------------------===//

  // Each lookup takes the inline path only with the library's index and a
  // bucket array; an empty table goes the general way, which leaves the
  // inline path a single way to miss. The order of the two tests is the
  // faster one for each compiler (bench/zor_bench, AMD EPYC Zen 3): g++'s
  // code keeps the library's tables as fast as before on heap keys with the
  // array tested first, clang's loses least on derived tables with the
  // index tested first.

  /// True when a lookup by element may run inline.
  static bool LooksUpInline(const Table& T) {
#if defined(__clang__)
    return HasOwnIndex(T) && T.Buckets;
#else
    return T.Buckets && HasOwnIndex(T);
#endif
  }

  /// The chain of Element, once LooksUpInline(T) holds.
  static Atom*& OwnChain(const Table& T, const void* Element) {
    return T.Buckets[OwnIndex(Element, T.HashTableSize)];
  }

  static Atom* Find(const Table& T, const void* Element) {
    if (ZOR_CORE_UNLIKELY(!LooksUpInline(T)))
      return FindGeneral(T, Element);
    return FindInChain(OwnChain(T, Element), Element);
  }

  static unsigned char Contains(const Table& T, const void* Element) {
    if (ZOR_CORE_UNLIKELY(!LooksUpInline(T)))
      return ContainsGeneral(T, Element);
    return IsInChain(OwnChain(T, Element), Element);
  }

  static Atom* Detach(Table& T, const void* Element) {
    if (ZOR_CORE_UNLIKELY(!LooksUpInline(T)))
      return DetachGeneral(T, Element);
    if (!Element)
      return nullptr;
    Atom*& Chain = OwnChain(T, Element);
    Atom* A = FindInChain(Chain, Element);
    if (A)
      Unlink(T, Chain, A);
    return A;
  }

  static void Remove(Table& T, const void* Element) {
    if (ZOR_CORE_UNLIKELY(!LooksUpInline(T)))
      return RemoveGeneral(T, Element);
    delete Detach(T, Element);
  }

  /// Takes A out of its chain and out of insertion order, and uncounts it.
  static void Unlink(Table& T, Atom*& Chain, Atom* A) {
    if (A->PrevInBucket)
      A->PrevInBucket->NextInBucket = A->NextInBucket;
    else
      Chain = A->NextInBucket;
    if (A->NextInBucket)
      A->NextInBucket->PrevInBucket = A->PrevInBucket;

    if (A->PrevInOrder)
      A->PrevInOrder->NextInOrder = A->NextInOrder;
    else
      T.FirstAtom = A->NextInOrder;
    if (A->NextInOrder)
      A->NextInOrder->PrevInOrder = A->PrevInOrder;
    else
      T.LastAtom = A->PrevInOrder;
    --T.NbElems;
  }

  /// An index in [0, Size). One unsigned comparison covers both a negative
  /// index (a refused element) and an override that strays past the array.
  static bool IsBucketIndex(int Index, int Size) {
    return static_cast<unsigned int>(Index) < static_cast<unsigned int>(Size);
  }

  // The general paths: EvalIndex through the virtual table, its result
  // checked. Out of line, in ZorHashTableBase.cpp, so that the inline
  // paths reach them by a tail call and keep no frame of their own.
  [[gnu::noinline]] static Atom* FindGeneral(const Table& T, const void* Element);
  [[gnu::noinline]] static unsigned char ContainsGeneral(const Table& T, const void* Element);
  [[gnu::noinline]] static Atom* DetachGeneral(Table& T, const void* Element);
  [[gnu::noinline]] static void RemoveGeneral(Table& T, const void* Element);
  static Atom* DetachThroughIndex(Table& T, const void* Element);

  //===-- Insertion -------------------------------------------------------===//

  /// Growth is due when the chain held more than five atoms before the
  /// insertion.
  static bool ChainAsksGrowth(int ChainLength) { return ChainLength > 5; }

  /// The inline insertion: the duplicate walk, then a heap atom of kind
  /// AtomKind built already linked, and counted. An insertion that may grow
  /// the array (a handful per doubling) takes the general path instead, so
  /// that this one calls nothing but operator new. Out of line, like the
  /// general path, so that the choice between them saves no registers.
  /// LibraryIndex: the bucket is the library's own; otherwise the table's
  /// EvalIndex gives it (a derived table that changes the index alone, such
  /// as a heap-key table), checked as on the general path.
  template <bool LibraryIndex, class AtomKind, class... Payload>
  [[gnu::noinline]] static void InsertInline(Table& T, const void* Element, Payload... Data) {
    Atom** Head;
    if constexpr (LibraryIndex) {
      Head = &OwnChain(T, Element);
    } else {
      const int Index = T.EvalIndex(Element);
      if (!IsBucketIndex(Index, T.HashTableSize))
        return;
      Head = &T.Buckets[static_cast<unsigned int>(Index)];
    }
    Atom*& Chain = *Head;
    const int ChainLength = ChainLengthIfAbsent(Chain, Element);
    if (ChainLength < 0)
      return;
    if (ChainAsksGrowth(ChainLength))
      return InsertThroughProbe<AtomKind>(T, Element, Data...);
    // The links are read after the allocation, so the atom is written once.
    void* Memory = ::operator new(sizeof(AtomKind));
    Atom* const First = Chain;
    Atom* const Last = T.LastAtom;
    Atom* const New = new (Memory) AtomKind(Element, Data..., First, Last);
    if (First)
      First->PrevInBucket = New;
    Chain = New;
    Append(T, New, Last);
  }

  /// The duplicate walk of an insertion: -1 when Element is in the chain
  /// from A, else the chain's length, counted up to 6 (all that growth
  /// asks). The first six steps are unrolled and need no counter.
  static int ChainLengthIfAbsent(const Atom* A, const void* Element) {
#pragma GCC unroll 6
    for (int Step = 0; Step < 6; ++Step) {
      if (!A)
        return Step;
      if (A->Elem == Element)
        return -1;
      A = A->NextInBucket;
    }
    return FindInChain(const_cast<Atom*>(A), Element) ? -1 : 6;
  }

  /// The tail of the general insertion: A goes to the front of Chain and to
  /// the end of insertion order, is counted, and the array may double.
  static void LinkNewAtom(Table& T, Atom*& Chain, Atom* A, int ChainLength) {
    PushFront(Chain, A);
    A->NextInOrder = nullptr;
    A->PrevInOrder = T.LastAtom;
    Append(T, A, T.LastAtom);
    if (ChainAsksGrowth(ChainLength))
      T.Resize();
  }

  /// A, already linked back to Last, becomes the last atom and is counted.
  static void Append(Table& T, Atom* A, Atom* Last) {
    if (Last)
      Last->NextInOrder = A;
    else
      T.FirstAtom = A;
    T.LastAtom = A;
    ++T.NbElems;
  }

  /// An insertion whose atom the table makes as the library does (its
  /// CreateNewAtom, OwnCreateNewAtom, is the library's) into an existing
  /// array: inline with the library's index, or with the table's own
  /// EvalIndex; else through the probe, which calls every override.
  template <class AtomKind, class... Payload>
  static void Insert(Table& T, Operation OwnCreateNewAtom, const void* Element, Payload... Data) {
#if ZOR_HASH_TABLE_VTABLE_CHECK
    if (T.Buckets && IsOwn(T, CreateNewAtomSlot, OwnCreateNewAtom)) {
      if (ZOR_CORE_LIKELY(HasOwnIndex(T)))
        return InsertInline<true, AtomKind>(T, Element, Data...);
      return InsertInline<false, AtomKind>(T, Element, Data...);
    }
#else
    (void)OwnCreateNewAtom;
#endif
    InsertThroughProbe<AtomKind>(T, Element, Data...);
  }

  /// ZorHashTable::Insert.
  static void InsertElement(Table& T, const void* Element) {
#if ZOR_HASH_TABLE_VTABLE_CHECK
    Insert<Atom>(T, ZorHashTableOwnOperations::SetCreateNewAtom(), Element);
#else
    InsertThroughProbe<Atom>(T, Element);
#endif
  }

  /// ZorHashTableWithAssoc::Insert.
  static void InsertWithAssoc(Table& T, const void* Element, const void* Assoc) {
#if ZOR_HASH_TABLE_VTABLE_CHECK
    Insert<ZorHashTableAtomWithAssoc>(T, ZorHashTableOwnOperations::AssocCreateNewAtom(), Element,
                                      Assoc);
#else
    InsertThroughProbe<ZorHashTableAtomWithAssoc>(T, Element, Assoc);
#endif
  }

  /// The general insertion: a probe of the table's atom kind through
  /// InsertAtom, which calls every override. Out of line so that the inline
  /// path keeps no probe and no frame.
  template <class ProbeAtom, class... Payload>
  [[gnu::noinline]] static void InsertThroughProbe(Table& T, const void* Element, Payload... Data) {
    const ProbeAtom Probe(Element, Data...);
    T.InsertAtom(&Probe);
  }
};

#endif // ZORHASHTABLECORE_H
