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

#include "ZorHashTableBase.h"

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

// How each compiler names the library's own operations, only to take their
// addresses; they are never called through these names.
//
// ZOR_HASH_TABLE_OWN_CREATE_NEW_ATOM(Function, Class, MangledClass) defines
// ZorHashTableDispatch::Function(), the address of Class::CreateNewAtom;
// MangledClass is the class's name as the ABI mangles it ("12ZorHashTable").
// It is used where Class is defined, and a wrong name fails at link time.
#if ZOR_HASH_TABLE_VTABLE_CHECK && defined(__clang__)
// clang: the operation declared under its symbol.
#define ZOR_DISPATCH_STRINGIFY_(X) #X
#define ZOR_DISPATCH_STRINGIFY(X) ZOR_DISPATCH_STRINGIFY_(X)
// A string literal cannot be parenthesised inside an assembler label.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ZOR_DISPATCH_SYMBOL(Name) __asm__(ZOR_DISPATCH_STRINGIFY(__USER_LABEL_PREFIX__) Name)
#define ZOR_DISPATCH_OWN(Function, Name)                                                           \
  namespace ZorHashTableDispatch {                                                                 \
  void Function##Symbol() ZOR_DISPATCH_SYMBOL(Name);                                               \
  inline Operation Function() { return &Function##Symbol; }                                        \
  }
#define ZOR_HASH_TABLE_OWN_CREATE_NEW_ATOM(Function, Class, MangledClass)                          \
  ZOR_DISPATCH_OWN(Function, "_ZNK" MangledClass "13CreateNewAtomEPK20ZorHashTableAtomBase")
ZOR_DISPATCH_OWN(OwnEvalIndex, "_ZNK16ZorHashTableBase9EvalIndexEPKv")
#elif ZOR_HASH_TABLE_VTABLE_CHECK
// g++: a pointer-to-member constant converts to the address of the very
// function it names (a GNU extension), taken through a class derived from
// Class, since the operations are protected. (Symbol declarations, as for
// clang, would clash with the definitions under g++'s link-time
// optimisation.)
#define ZOR_DISPATCH_PMF_BEGIN                                                                     \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wpmf-conversions\"")
#define ZOR_DISPATCH_PMF_END _Pragma("GCC diagnostic pop")
ZOR_DISPATCH_PMF_BEGIN
namespace ZorHashTableDispatch {
struct BaseAccess : ZorHashTableBase {
  static Operation EvalIndexOf() { return __extension__(Operation)(&BaseAccess::EvalIndex); }
};
inline Operation OwnEvalIndex() { return BaseAccess::EvalIndexOf(); }
} // namespace ZorHashTableDispatch
ZOR_DISPATCH_PMF_END
#define ZOR_HASH_TABLE_OWN_CREATE_NEW_ATOM(Function, Class, MangledClass)                          \
  ZOR_DISPATCH_PMF_BEGIN                                                                           \
  namespace ZorHashTableDispatch {                                                                 \
  struct Function##Access : Class {                                                                \
    static Operation Of() { return __extension__(Operation)(&Function##Access::CreateNewAtom); }   \
  };                                                                                               \
  inline Operation Function() { return Function##Access::Of(); }                                   \
  }                                                                                                \
  ZOR_DISPATCH_PMF_END
#else
#define ZOR_HASH_TABLE_OWN_CREATE_NEW_ATOM(Function, Class, MangledClass)                          \
  namespace ZorHashTableDispatch {                                                                 \
  inline Operation Function() { return nullptr; }                                                  \
  }
#endif

namespace ZorHashTableDispatch {
/// True when the table's EvalIndex is the library's own.
inline bool HasOwnIndex(const ZorHashTableBase& Table) {
#if ZOR_HASH_TABLE_VTABLE_CHECK
  return IsOwn(Table, EvalIndexSlot, OwnEvalIndex());
#else
  (void)Table;
  return false;
#endif
}
} // namespace ZorHashTableDispatch

#endif // ZORHASHTABLEDISPATCH_H
