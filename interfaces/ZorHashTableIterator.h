//===- ZorHashTableIterator.h - Iterator over a ZorHashTable ----*- C++ -*-===//
///
/// \file
/// The interface of the iterator that ZorHashTable::GetIterator returns. The
/// ownership, threading and invalidation rules are in ZorHashTableBaseIterator.h.
///
/// \code
///   ZorHashTableIterator* It = Table.GetIterator();
///   for (; !It->End(); ++*It)
///     Use(It->GetElem());
///   It->Release();
/// \endcode
///
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEITERATOR_H
#define ZORHASHTABLEITERATOR_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableBaseIterator.h"

/// The iterator over a ZorHashTable, as ZorHashTable::GetIterator returns it.
/// Ownership, threads and invalidation are in ZorHashTableBaseIterator.h.
class ZOR_UTILITIES_EXPORT ZorHashTableIterator : public ZorHashTableBaseIterator {
public:
  /// Moves the cursor one element on; nothing at the end.
  void operator++() override = 0;
  /// Same as the prefix form; the argument is ignored.
  void operator++(int) override = 0;
  /// Puts the cursor back on the first element.
  virtual void Begin() = 0;
  /// 1 once the cursor has passed the last element.
  virtual unsigned char End() const = 0;
  /// The element under the cursor; null at the end (and for a stored null).
  virtual void* GetElem() const = 0;

protected:
  /// Passes Table on to ZorHashTableBaseIterator.
  explicit ZorHashTableIterator(const ZorHashTableBase* Table);
  ~ZorHashTableIterator() override;
};

#endif // ZORHASHTABLEITERATOR_H
