//===- ZorHashTableDispatch.h - Is a table's operation the library's own? -*- C++ -*-===//
//
// Internal to the library, and everything in it that depends on the C++ ABI.
// The core runs an operation inline when the table's EvalIndex (and for an
// insertion its CreateNewAtom) is the library's own operation, "own" meaning
// the library's definition, not an override; this header answers that
// question and nothing else. tests/ZorHashTableDispatchTest.cpp pins it.
//
// The answer is read from the object's vtable: under the Itanium C++ ABI
// (g++ and clang++ on every target we build, MinGW included) a vtable is an
// array of function addresses in declaration order, the destructor taking
// two slots. A slot that holds the library's function is that function, so a
// match can never send an override down the inline path; a mismatch (an
// override, or a client binary whose vtable points at a stub) merely takes
// the general path. Under another ABI nothing is recognised and every
// operation takes the general path.
//
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEDISPATCH_H
#define ZORHASHTABLEDISPATCH_H

#include "ZorHashTable.h"
#include "ZorHashTableBase.h"
#include "ZorHashTableWithAssoc.h"

#include <cstring>

#if defined(__GXX_ABI_VERSION) && !defined(_MSC_VER)
#define ZOR_HASH_TABLE_VTABLE_CHECK 1
#else
#define ZOR_HASH_TABLE_VTABLE_CHECK 0
#endif

namespace ZorHashTableDispatch {

/// The address of a virtual operation, as a vtable slot holds it.
using Operation = void (*)();

// The slots of the operations checked, after the destructor's two: Contains,
// Remove, Allocate, CreateNewAtom, EvalIndex (the order of ZorHashTableBase.h;
// tests/interface/CheckVirtualSlots.py reads these two lines).
constexpr int CreateNewAtomSlot = 5;
constexpr int EvalIndexSlot = 6;

/// True when the table's slot Slot holds Own.
inline bool IsOwn(const ZorHashTableBase& Table, int Slot, Operation Own) {
#if ZOR_HASH_TABLE_VTABLE_CHECK
  const Operation* VTable;
  std::memcpy(&VTable, static_cast<const void*>(&Table), sizeof VTable);
  return VTable[Slot] == Own;
#else
  (void)Table, (void)Slot, (void)Own;
  return false;
#endif
}

} // namespace ZorHashTableDispatch

// The library's own operations that the core recognises, one entry each:
// X(Class, Member, Symbol), Symbol being Class::Member as the Itanium ABI
// mangles it. The sources and tests/ZorHashTableDispatchTest.cpp take the
// addresses from here, as OwnEvalIndex<Class>() and
// OwnCreateNewAtom<Class>(); a class without an entry fails at link time.
#define ZOR_HASH_TABLE_OWN_OPERATIONS(X)                                                           \
  X(ZorHashTableBase, EvalIndex, "_ZNK16ZorHashTableBase9EvalIndexEPKv")                           \
  X(ZorHashTable, CreateNewAtom, "_ZNK12ZorHashTable13CreateNewAtomEPK20ZorHashTableAtomBase")     \
  X(ZorHashTableWithAssoc, CreateNewAtom,                                                          \
    "_ZNK21ZorHashTableWithAssoc13CreateNewAtomEPK20ZorHashTableAtomBase")

namespace ZorHashTableDispatch {
/// The address of Class's own EvalIndex or CreateNewAtom, as its vtable
/// holds it (null where nothing is recognised).
template <class Class> Operation OwnEvalIndex();
template <class Class> Operation OwnCreateNewAtom();
} // namespace ZorHashTableDispatch

// How each compiler names the operations, only to take their addresses; they
// are never called through these names.
#if ZOR_HASH_TABLE_VTABLE_CHECK && defined(__clang__)
// clang: the operation declared under its symbol.
#define ZOR_DISPATCH_STRINGIFY_(X) #X
#define ZOR_DISPATCH_STRINGIFY(X) ZOR_DISPATCH_STRINGIFY_(X)
// A string literal cannot be parenthesised inside an assembler label.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ZOR_DISPATCH_SYMBOL(Name) __asm__(ZOR_DISPATCH_STRINGIFY(__USER_LABEL_PREFIX__) Name)
#define ZOR_DISPATCH_OWN(Class, Member, Symbol)                                                    \
  void Own##Member##Of##Class() ZOR_DISPATCH_SYMBOL(Symbol);                                       \
  template <> inline Operation Own##Member<Class>() { return &Own##Member##Of##Class; }
#elif ZOR_HASH_TABLE_VTABLE_CHECK
// g++: a pointer-to-member constant converts to the address of the very
// function it names (a GNU extension), taken through a class derived from
// Class, since the operations are protected. (Symbol declarations, as for
// clang, would clash with the definitions under g++'s link-time
// optimisation.)
#define ZOR_DISPATCH_OWN(Class, Member, Symbol)                                                    \
  struct Own##Member##Of##Class : Class {                                                          \
    static Operation Address() {                                                                   \
      return __extension__(Operation)(&Own##Member##Of##Class::Member);                            \
    }                                                                                              \
  };                                                                                               \
  template <> inline Operation Own##Member<Class>() { return Own##Member##Of##Class::Address(); }
#else
#define ZOR_DISPATCH_OWN(Class, Member, Symbol)                                                    \
  template <> inline Operation Own##Member<Class>() { return nullptr; }
#endif

#if ZOR_HASH_TABLE_VTABLE_CHECK && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#endif
namespace ZorHashTableDispatch {
ZOR_HASH_TABLE_OWN_OPERATIONS(ZOR_DISPATCH_OWN)
} // namespace ZorHashTableDispatch
#if ZOR_HASH_TABLE_VTABLE_CHECK && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace ZorHashTableDispatch {
/// True when the table's EvalIndex is the library's own.
inline bool HasOwnIndex(const ZorHashTableBase& Table) {
  return IsOwn(Table, EvalIndexSlot, OwnEvalIndex<ZorHashTableBase>());
}

/// True when the table's CreateNewAtom is Own, the address of the library's
/// own CreateNewAtom of the table's atom kind.
inline bool HasOwnCreateNewAtom(const ZorHashTableBase& Table, Operation Own) {
  return IsOwn(Table, CreateNewAtomSlot, Own);
}
} // namespace ZorHashTableDispatch

#endif // ZORHASHTABLEDISPATCH_H
