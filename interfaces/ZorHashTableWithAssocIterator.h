//===- ZorHashTableWithAssocIterator.h - Iterator with values ---*- C++ -*-===//
///
/// \file
/// The interface of the iterator that ZorHashTableWithAssoc::GetIterator (and
/// so the tag tables) returns: the element and its associated pointer under a
/// cursor that walks insertion order. The ownership, threading and
/// invalidation rules are in ZorHashTableBaseIterator.h.
///
/// Only the prefix form of ++ is offered: declaring it here hides the base's
/// postfix form from clients on purpose.
///
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEWITHASSOCITERATOR_H
#define ZORHASHTABLEWITHASSOCITERATOR_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableBaseIterator.h"

/// The iterator over a ZorHashTableWithAssoc or a tag table, as their
/// GetIterator returns it. Ownership, threads and invalidation are in
/// ZorHashTableBaseIterator.h.
class ZOR_UTILITIES_EXPORT ZorHashTableWithAssocIterator : public ZorHashTableBaseIterator {
public:
  /// Moves the cursor one element on; nothing at the end.
  void operator++() override = 0;
  /// Puts the cursor back on the first element.
  virtual void Begin() = 0;
  /// 1 once the cursor has passed the last element.
  virtual unsigned char End() const = 0;
  /// The element under the cursor; null at the end (and for a stored null).
  virtual void* GetElem() const = 0;
  /// The associated pointer under the cursor; null at the end (and for a
  /// stored null).
  virtual void* GetAssoc() const = 0;
  /// Both values under the cursor; both null at the end.
  virtual void GetElemAndAssoc(void*& Element, void*& Assoc) const = 0;

protected:
  /// Passes Table on to ZorHashTableBaseIterator.
  explicit ZorHashTableWithAssocIterator(const ZorHashTableBase* Table);
  ~ZorHashTableWithAssocIterator() override;
};

#endif // ZORHASHTABLEWITHASSOCITERATOR_H
