//===- ZorIteratorHandle.h - Owning handle for an iterator ------*- C++ -*-===//
///
/// \file
/// `ZorIteratorHandle<Iterator>` holds one reference to an iterator that a
/// table's GetIterator handed out and drops it with Release when it goes out
/// of scope, on every path, exceptions included. Header-only, in the client's
/// binary; nothing is added to the library's exports.
///
/// Contract:
///  * Ownership: the handle owns exactly one reference, or none when empty. It
///    is move-only: a move hands the reference on and leaves the source empty;
///    Detach hands it back to the caller, who then releases it by hand.
///  * The rules of the iterator itself hold unchanged (ZorHashTableBaseIterator.h):
///    the handle does not keep the table alive, and a removal of the element
///    under the cursor, RemoveAll or destroying the table limits what the
///    iterator may still do. Releasing after the table is gone is allowed, so a
///    handle may outlive its table.
///  * Threads: a handle is used by one thread at a time, as its iterator is.
///
/// \code
///   ZorIteratorHandle It(Table); // Table.GetIterator()
///   for (; !It->End(); ++*It)
///     Use(It->GetElem());
///   // released here
/// \endcode
///
//===----------------------------------------------------------------------===//
#ifndef ZORITERATORHANDLE_H
#define ZORITERATORHANDLE_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorHashTableBaseIterator.h"

#include <type_traits>
#include <utility>

/// Owns one reference to an iterator; see ZorIteratorHandle.h.
template <class Iterator> class ZorIteratorHandle {
  static_assert(std::is_base_of_v<ZorHashTableBaseIterator, Iterator>,
                "ZorIteratorHandle holds the library's iterators");

public:
  /// An empty handle.
  ZorIteratorHandle() noexcept = default;
  /// Adopts the reference the caller holds on Adopted (from GetIterator).
  explicit ZorIteratorHandle(Iterator* Adopted) noexcept : It(Adopted) {}
  /// A new iterator over Table, at its first element.
  template <class Table>
  explicit ZorIteratorHandle(const Table& T) : ZorIteratorHandle(T.GetIterator()) {}

  /// Takes Other's reference; Other is left empty.
  ZorIteratorHandle(ZorIteratorHandle&& Other) noexcept : It(Other.Detach()) {}
  /// Releases the reference held, then takes Other's; Other is left empty.
  ZorIteratorHandle& operator=(ZorIteratorHandle&& Other) noexcept {
    if (this != &Other)
      Reset(Other.Detach());
    return *this;
  }
  ZorIteratorHandle(const ZorIteratorHandle&) = delete;
  ZorIteratorHandle& operator=(const ZorIteratorHandle&) = delete;
  /// Releases the reference held, if any.
  ~ZorIteratorHandle() { Reset(); }

  /// The iterator, or null when empty.
  Iterator* Get() const noexcept { return It; }
  /// The iterator; the handle must not be empty.
  Iterator* operator->() const noexcept { return It; }
  /// The iterator; the handle must not be empty.
  Iterator& operator*() const noexcept { return *It; }
  /// True when the handle holds an iterator.
  explicit operator bool() const noexcept { return It != nullptr; }

  /// Gives the reference back to the caller and leaves the handle empty.
  Iterator* Detach() noexcept { return std::exchange(It, nullptr); }
  /// Releases the reference held, if any, and adopts Adopted's.
  void Reset(Iterator* Adopted = nullptr) noexcept {
    if (Iterator* Old = std::exchange(It, Adopted))
      Old->Release();
  }

private:
  Iterator* It = nullptr;
};

/// ZorIteratorHandle It(Table) holds the iterator kind Table.GetIterator() returns.
template <class Table>
ZorIteratorHandle(const Table&) -> ZorIteratorHandle<
    std::remove_pointer_t<decltype(std::declval<const Table&>().GetIterator())>>;

#endif // ZORITERATORHANDLE_H
