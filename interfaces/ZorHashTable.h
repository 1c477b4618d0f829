//===- ZorHashTable.h - Insertion-ordered set of pointers -------*- C++ -*-===//
///
/// \file
/// A set of opaque pointers, compared by identity, that remembers insertion
/// order and gives each element a 1-based position. Use it where membership,
/// order and position are all that is needed; ZorHashTableWithAssoc carries a
/// value with each element.
///
/// The bucket index is the pointer value itself, which suits tags and small
/// heap objects. Pick ZorMixedIndexTable (ZorMixedIndexTable.h) for pointers
/// to records at a power-of-two stride of 512 bytes or more (page-aligned
/// blocks, pool slots, large objects): they share their low bits, the growth
/// bound stops the array before their chains shorten, and every lookup walks
/// a long chain.
///
/// The contract (ownership, misses, the null element, threads, iterators) is
/// that of ZorHashTableBase.h. Insert allocates only the stored atom, plus the
/// bucket array on first use and on growth; lookups allocate nothing.
///
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLE_H
#define ZORHASHTABLE_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableBase.h"

class ZorHashTableIterator;

/// An insertion-ordered set of opaque pointers, each with a 1-based position.
/// The contract is ZorHashTableBase's; this file's comment adds what Insert
/// allocates.
class ZOR_UTILITIES_EXPORT ZorHashTable : public ZorHashTableBase {
public:
  /// An empty table of 31 buckets.
  ZorHashTable();
  /// An empty table of Count buckets (see ZorHashTableBase).
  explicit ZorHashTable(unsigned int Count);
  ~ZorHashTable() override;

  /// Appends Element to insertion order unless it is already present.
  void Insert(const void* Element);
  unsigned char Contains(const void* Element) const override;
  /// Removes Element; a null or absent element changes nothing.
  void Remove(const void* Element) override;
  /// The element at a 1-based Position; Element is null on a miss.
  /// \note Linear in Position.
  unsigned char GetElem(int Position, void*& Element) const;
  /// The 1-based position of Element, 0 when absent.
  /// \note Walks insertion order: linear in the position.
  int GetIndex(const void* Element) const;
  /// A new iterator over this table holding one reference, which the caller
  /// drops with Release. Never null.
  ZorHashTableIterator* GetIterator() const;

protected:
  ZorHashTableAtomBase** Allocate(int Count) const override;
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override;
};

#endif // ZORHASHTABLE_H
