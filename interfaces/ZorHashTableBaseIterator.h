//===- ZorHashTableBaseIterator.h - Cursor over a table ---------*- C++ -*-===//
///
/// \file
/// The common part of the iterators that a table's GetIterator hands out: a
/// reference count and a cursor that walks the table's insertion order, oldest
/// element first. Clients use it through ZorHashTableIterator or
/// ZorHashTableWithAssocIterator.
///
/// Contract:
///  * Ownership: an iterator is owned by its reference count. GetIterator gives
///    the caller one reference; AddRef adds one; each holder drops its own with
///    Release, and the Release that brings the count to 0 destroys it. Nobody
///    deletes an iterator directly (the destructors are protected).
///  * An iterator holds plain pointers to its table and to the atom under its
///    cursor. It never modifies the table, does not keep it alive, and the
///    table does not know its iterators.
///  * Only End() tells the end: GetElem() or GetAssoc() may yield null for a
///    stored null element or null associated pointer.
///  * Threads: nothing is atomic. An iterator and its table are used by one
///    thread at a time; several threads may each walk their own iterator over a
///    table that nobody modifies. Such walks call the table's and the
///    iterators' virtual operations from several threads at once: an override
///    in a derived class must then be safe to call concurrently.
///
/// What a change of the table does to a live iterator:
///
/// ~~~{.unparsed}
///   Change                                   | The iterator
///   -----------------------------------------+----------------------------------
///   Insert (also when the buckets double)    | valid; reaches the new element
///                                            | later, or stays at the end
///   ModifyAssoc                              | valid; GetAssoc sees the new value
///   removal of an element not under cursor   | valid; the walk skips it
///   removal of the element under the cursor, | only Begin, AddRef, Release
///   or RemoveAll                             |
///   destruction of the table                 | only AddRef, Release
/// ~~~
///
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEBASEITERATOR_H
#define ZORHASHTABLEBASEITERATOR_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableBase.h"

/// The reference count and the cursor of every iterator. Ownership, threads
/// and invalidation are in ZorHashTableBaseIterator.h.
class ZOR_UTILITIES_EXPORT ZorHashTableBaseIterator {
public:
  ZorHashTableBaseIterator(const ZorHashTableBaseIterator&) = delete;
  ZorHashTableBaseIterator& operator=(const ZorHashTableBaseIterator&) = delete;

  /// Adds a reference and returns the new count.
  int AddRef();
  /// Drops a reference; the last one destroys the iterator. Never reads the
  /// table, so it is safe after the table is gone.
  void Release();

protected:
  /// Cursor on the first atom of Table (at the end for an empty or null
  /// table), position 1, one reference.
  explicit ZorHashTableBaseIterator(const ZorHashTableBase* Table);
  /// Clears the pointers; touches neither the table nor the atom.
  virtual ~ZorHashTableBaseIterator();

  /// The advance: moves the cursor at most one atom on. The prefix form is
  /// the first virtual slot after the destructor, the postfix form the second.
  virtual void operator++();
// The derived iterators' operator++() hides this one, an overload set the
// ABI fixes; g++ reports the hiding here, at the hidden member.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  /// The same advance; the argument is ignored.
  virtual void operator++(int);
#pragma GCC diagnostic pop

  /// Puts the cursor back on the first atom; position 1.
  void Begin();
  /// 1 once the cursor has passed the last atom.
  unsigned char End() const;
  /// The atom under the cursor, or null at the end.
  ZorHashTableAtomBase* GetElem() const;

  int RefCount;                      ///< References held; 1 from construction.
  int Position;                      ///< The 1-based position of the cursor.
  const ZorHashTableBase* Table;     ///< The table walked; may be null.
  ZorHashTableAtomBase* CurrentAtom; ///< The atom under the cursor; null at the end.
};

#endif // ZORHASHTABLEBASEITERATOR_H
