//===- ZorHashTableBase.h - Insertion-ordered pointer hash table -*- C++ -*-===//
///
/// \file
/// The core of every table in the library: a chained hash table of opaque
/// element pointers, compared by identity alone, whose atoms are also linked in
/// insertion order so that every element has a 1-based position. The core does
/// all the work on the structure; a concrete table only chooses the kind of
/// atom (CreateNewAtom) and how the bucket array is obtained (Allocate), and may
/// override the bucket index (EvalIndex).
///
/// Contract, for this class and every table derived from it:
///  * Ownership: a table owns its atoms and its bucket array. It never
///    dereferences, owns or frees the element pointers it stores.
///  * Misses: an absent, refused or out-of-range request gives false, null or
///    0; out-parameters are set to null before the lookup. Nothing throws but
///    the global allocation functions (std::bad_alloc) and the overrides of a
///    derived table; an exception from EvalIndex or Allocate while the array
///    doubles leaves the table whole at its old bucket count.
///  * Memory: at most the largest of the count the table was built with, 4096
///    buckets, and 64 x the largest NbElems the table has had, whatever the
///    keys. The array never shrinks: after removals or RemoveAll it may hold
///    far more than 64 buckets per live element (see the class comment on
///    growth).
///  * Overrides: CreateNewAtom gives an atom of the probe's element, never the
///    probe or a stored atom, and leaves the table alone; Allocate gives a new
///    array, never the one in use. A breach is reported through KivFatalError
///    ("AssertionFailed:..."); should the reporter return, the insertion or the
///    doubling is refused and the table stays whole. CreateNewAtom is checked
///    after the call: not the probe, the first or the last atom, of the probe's
///    element, with null links (an atom stored in another table beside other
///    atoms has one set), the array, its size and the count as before, and
///    the element still absent (which catches a call that changed the table
///    and restored its counts). Out of reach: an atom alone in another table,
///    or one already freed; linking it corrupts that table or this one.
///  * Null element: stored, found and positioned like any other, but removal by
///    element ignores it; only RemoveAll and the destructor take it out.
///  * Threads: no locks. One thread at a time modifies a table; the const
///    operations write nothing, so several threads may read an unmodified one.
///    They then call a derived table's EvalIndex from those threads at once
///    (and iterators' virtual operations, see ZorHashTableBaseIterator.h): an
///    override must be safe to call concurrently, e.g. keep any counter of
///    its own atomic, for such reads to stay free of data races.
///  * Iterators (ZorHashTableBaseIterator.h) survive insertions and growth;
///    removing the element under a cursor, RemoveAll and destruction leave
///    that iterator good only for Begin, AddRef and Release (after destruction
///    of the table, only AddRef and Release).
///  * Tables are neither copyable nor assignable.
///
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEBASE_H
#define ZORHASHTABLEBASE_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorUtilities.h"

/// The atom (node) of every table: the element, the links of its bucket chain
/// and the links of insertion order. Internal to the library; clients only
/// ever see pointers to it in the protected interface.
class ZorHashTableAtomBase;

/// Abstract base of the pointer hash tables. The contract of every table is
/// this file's comment, above.
///
/// Representation:
///  * Without buckets (Buckets null) the table is empty: NbElems 0, FirstAtom
///    and LastAtom null. The bucket array comes with the first insertion.
///  * With buckets, HashTableSize is positive and each atom sits in the chain
///    at EvalIndex(Elem) under the current HashTableSize; chains are doubly
///    linked through PrevInBucket/NextInBucket, the newest atom at the head.
///  * FirstAtom..LastAtom along NextInOrder holds every atom exactly once,
///    oldest first; NbElems is its length. No two atoms share an Elem.
///  * HashTableSize changes only by doubling, when an insertion lands in a
///    chain that already held six atoms. A count of 0, or one that reads as
///    negative, keeps the table without buckets for life: an array a derived
///    Allocate gives for such a count is released at once (delete[]).
///  * Growth bound: a doubling that would give more than 4096 buckets and more
///    than 64 per element held is skipped, and the chain stays long until the
///    count catches up. Since the array never shrinks, what holds at any time
///    is the bound of the Memory item above, not 64 per element held.
///    Ordinary keys stay below it: tags 1..N under 1 bucket per element; keys
///    on a stride of 2^s bytes peak near 2^s / 3 buckets per element, so heap
///    objects of up to 128 bytes (s <= 7) well under 64 (zor_growth_figures
///    prints the peaks). Keys that share more low zero bits, or an EvalIndex
///    that crowds one chain, would otherwise double the array on every
///    insertion, without end. The cost of the bound falls on such keys:
///    pointers to records at a power-of-two stride of 512 bytes or more share
///    so many low zero bits that their chains stay long and every lookup walks
///    them; a heap-key table (ZorMixedIndexTable) mixes the address and keeps
///    them short.
class ZOR_UTILITIES_EXPORT ZorHashTableBase {
public:
  /// An empty table of 31 buckets; nothing is allocated yet.
  ZorHashTableBase();
  /// An empty table of Count buckets. The 32 bits are taken unchanged, so a
  /// count of 2^31 or more reads as negative and the table never stores.
  explicit ZorHashTableBase(unsigned int Count);
  /// Destroys every atom and releases the bucket array.
  virtual ~ZorHashTableBase();

  ZorHashTableBase(const ZorHashTableBase&) = delete;
  ZorHashTableBase& operator=(const ZorHashTableBase&) = delete;

  /// 1 when an atom holds Element, else 0.
  virtual unsigned char Contains(const void* Element) const;
  /// Removes and destroys the atom of Element, if any. A null Element is
  /// ignored.
  virtual void Remove(const void* Element);

  /// The element at a 1-based Position. Element is set to null first; 0 for a
  /// position of 0 or less or beyond the count. \note Linear in Position.
  unsigned char GetElem(int Position, void*& Element) const;
  /// The number of elements held.
  ZOR_UTILITIES_INLINE_EXPORT int GetNbElems() const { return NbElems; }
  /// Destroys every atom. The bucket array and its size stay.
  void RemoveAll();

protected:
  /// A new array of Count null chain heads from operator new[], or null for a
  /// count of 0 or less. Pure, but with this body for concrete tables to use.
  virtual ZorHashTableAtomBase** Allocate(int Count) const = 0;
  /// A new heap atom of the table's kind copied from Probe (links null), or
  /// null for a null probe. The core takes ownership.
  virtual ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const = 0;
  /// The bucket of Element: its pointer value modulo HashTableSize. An
  /// override must give the same index while HashTableSize stays, an index in
  /// [0, HashTableSize) for every element it admits, and a negative value to
  /// refuse one. Only called while HashTableSize is positive, and from
  /// several threads at once when several read the table.
  virtual int EvalIndex(const void* Element) const;

  /// Stores an atom made from Probe unless its element is present or refused.
  /// Grows the bucket array when the chain held more than five atoms before.
  /// On std::bad_alloc from the first bucket array or the atom, the elements
  /// are unchanged; from the doubled array, the new atom is already stored and
  /// the table stays whole at its old bucket count.
  void InsertAtom(const ZorHashTableAtomBase* Probe);
  /// The atom of Element, or null.
  ZorHashTableAtomBase* GetAtomFromElem(const void* Element) const;
  /// Unlinks the atom of Element and hands it to the caller, who destroys it
  /// or hands it back from CreateNewAtom; its links are null. Null for a null
  /// or absent element.
  ZorHashTableAtomBase* GetAndDetachAtomFromElem(const void* Element);
  /// The atom at a 1-based Position, or null. \note Linear in Position.
  ZorHashTableAtomBase* GetAtom(int Position) const;
  /// The 1-based position of the first atom whose Elem equals Atom's Elem;
  /// 0 when absent or for a null Atom. \note Walks insertion order: linear.
  int GetIndex(const ZorHashTableAtomBase* Atom) const;
  /// The bucket count.
  int GetHashTableSize() const;
  /// Doubles the bucket array and relinks every atom in place. 0, or -666
  /// with nothing changed when the growth bound refuses the doubling, no new
  /// array was obtained, or EvalIndex broke its contract (reported first).
  int Resize();

  int HashTableSize;               ///< Number of buckets.
  int NbElems;                     ///< Number of atoms held.
  ZorHashTableAtomBase** Buckets;  ///< The chain heads; null until the first insertion.
  ZorHashTableAtomBase* FirstAtom; ///< The oldest atom; null when empty.
  ZorHashTableAtomBase* LastAtom;  ///< The newest atom; null when empty.

  // Iterators read FirstAtom to start their walk; the library's lookup and
  // insertion paths (internal) work on the fields directly.
  friend class ZorHashTableBaseIterator;
  friend struct ZorHashTableCore;
};

#endif // ZORHASHTABLEBASE_H
