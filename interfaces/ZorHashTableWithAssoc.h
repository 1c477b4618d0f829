//===- ZorHashTableWithAssoc.h - Pointer table with a value -----*- C++ -*-===//
///
/// \file
/// An insertion-ordered table of opaque element pointers, compared by
/// identity, that carries one associated pointer with each element. The
/// associated pointer travels with the element and is never compared,
/// dereferenced, owned or freed. The tag tables derive from it.
///
/// The contract (ownership, misses, the null element, threads, iterators) is
/// that of ZorHashTableBase.h. In addition:
///  * Insert of a present element keeps the first associated pointer; only
///    ModifyAssoc replaces it.
///  * A true result with a null associated pointer means the element is stored
///    with null; every out-parameter is null after a miss.
///
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEWITHASSOC_H
#define ZORHASHTABLEWITHASSOC_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableBase.h"

class ZorHashTableWithAssocIterator;

/// An insertion-ordered table of opaque pointers, each carrying an associated
/// pointer. The contract is ZorHashTableBase's, with the additions in this
/// file's comment.
class ZOR_UTILITIES_EXPORT ZorHashTableWithAssoc : public ZorHashTableBase {
public:
  /// An empty table of 31 buckets.
  ZorHashTableWithAssoc();
  /// An empty table of Count buckets (see ZorHashTableBase).
  explicit ZorHashTableWithAssoc(unsigned int Count);
  ~ZorHashTableWithAssoc() override;

  /// Stores the pair unless Element is already present, in which case the
  /// stored associated pointer stays.
  void Insert(const void* Element, const void* Assoc);
// The tag tables hide these with their tag forms, an overload set the ABI
// fixes; g++ reports the hiding here, at the hidden member.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  unsigned char Contains(const void* Element) const override;
  /// Removes Element with its associated pointer; a null or absent element
  /// changes nothing.
  void Remove(const void* Element) override;
#pragma GCC diagnostic pop
  /// The element at a 1-based Position. \note Linear in Position.
  unsigned char GetElem(int Position, void*& Element) const;
  /// The associated pointer at a 1-based Position. \note Linear in Position.
  unsigned char GetAssoc(int Position, void*& Assoc) const;
  /// The associated pointer of Element.
  unsigned char GetAssoc(const void* Element, void*& Assoc) const;
  /// Element and associated pointer at a 1-based Position.
  /// \note Linear in Position.
  unsigned char GetElemAndAssoc(int Position, void*& Element, void*& Assoc) const;
  /// Removes Element and hands back its associated pointer. A null element is
  /// never removed by element: false, Assoc null, table unchanged.
  unsigned char GetAssocAndRemove(const void* Element, void*& Assoc);
  /// Replaces the associated pointer of a present Element; false (and nothing
  /// inserted) when absent.
  unsigned char ModifyAssoc(const void* Element, const void* Assoc);
  /// The 1-based position of Element, 0 when absent. Assoc plays no part.
  /// \note Walks insertion order: linear in the position.
  int GetIndex(const void* Element, const void* Assoc) const;
  /// A new iterator over this table holding one reference, which the caller
  /// drops with Release. Never null.
  ZorHashTableWithAssocIterator* GetIterator() const;

protected:
  ZorHashTableAtomBase** Allocate(int Count) const override;
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override;
};

#endif // ZORHASHTABLEWITHASSOC_H
