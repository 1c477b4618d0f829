//===- ZorAtomLayout.h - The atoms as the typed layer reads them -*- C++ -*-===//
///
/// \file
/// Internal to the header-only layer (ZorRange.h, ZorPointerSet.h,
/// ZorPointerMap.h, ZorTagMap.h): clients include those, never this one, and
/// nothing here is part of their interface.
///
/// The layer's cursors are the atom under them, so the layer reads atoms and
/// the table's own fields directly, as the library's iterators do, without a
/// call or an allocation. It needs what the binary contract already fixes:
///  * an atom is a polymorphic record of pointer-sized words, in this order:
///    the vtable pointer, Elem, PrevInBucket, NextInBucket, PrevInOrder,
///    NextInOrder, and in the atom of the tables with associated pointers,
///    Assoc after them (Slot below);
///  * the table's protected fields (HashTableSize, NbElems, Buckets,
///    FirstAtom, LastAtom) and its protected lookups, reached through
///    member pointers formed in a class derived from ZorHashTableBase, the
///    access the language gives a derived class, so that the exported header
///    stays as it is.
/// The library checks this statement of the layout against its own
/// definition of the atoms where it is built (ZorHashTableAtoms.h and the
/// data-model test).
///
//===----------------------------------------------------------------------===//
#ifndef ZORATOMLAYOUT_H
#define ZORATOMLAYOUT_H

#include "ZorHashTableBase.h"

#include <cstddef>
#include <cstring>
#include <utility>

/// The atoms and table fields as the typed layer reads them; internal.
namespace ZorAtomLayout {

/// The pointer-sized words of an atom, in order.
enum Slot : std::size_t {
  VtablePointer,
  Elem,
  PrevInBucket,
  NextInBucket,
  PrevInOrder,
  NextInOrder,
  Assoc, ///< Only in the atom of the tables with associated pointers.
};

/// The word S of Atom. A memcpy load rather than a cast to a mirror struct:
/// the atom is an object of the library's own class, and copying its bytes
/// is the read that no aliasing rule forbids; compilers emit one move.
template <class Word> Word Load(const ZorHashTableAtomBase* Atom, Slot S) noexcept {
  static_assert(sizeof(Word) == sizeof(void*), "an atom holds pointer-sized words");
  Word Value;
  std::memcpy(&Value, reinterpret_cast<const char*>(Atom) + S * sizeof(void*), sizeof(Word));
  return Value;
}

/// The element of Atom.
inline const void* ElemOf(const ZorHashTableAtomBase* Atom) noexcept {
  return Load<const void*>(Atom, Elem);
}
/// The associated pointer of Atom, which must be an atom with one.
inline void* AssocOf(const ZorHashTableAtomBase* Atom) noexcept { return Load<void*>(Atom, Assoc); }
/// The atom after Atom in insertion order, or null.
inline const ZorHashTableAtomBase* NextOf(const ZorHashTableAtomBase* Atom) noexcept {
  return Load<const ZorHashTableAtomBase*>(Atom, NextInOrder);
}
/// The atom before Atom in insertion order, or null.
inline const ZorHashTableAtomBase* PrevOf(const ZorHashTableAtomBase* Atom) noexcept {
  return Load<const ZorHashTableAtomBase*>(Atom, PrevInOrder);
}

/// The protected state and lookups of a table, for the layer. Never
/// instantiated: it only names the members, as a derived class may.
struct Table : ZorHashTableBase {
  Table() = delete;

  /// The oldest atom, or null.
  static const ZorHashTableAtomBase* First(const ZorHashTableBase& T) noexcept {
    return T.*&Table::FirstAtom;
  }
  /// The newest atom, or null.
  static const ZorHashTableAtomBase* Last(const ZorHashTableBase& T) noexcept {
    return T.*&Table::LastAtom;
  }
  /// The bucket count.
  static int BucketCount(const ZorHashTableBase& T) noexcept { return T.*&Table::HashTableSize; }
  /// The atom of Element, or null (one chain walk).
  static const ZorHashTableAtomBase* Find(const ZorHashTableBase& T, const void* Element) {
    return (T.*&Table::GetAtomFromElem)(Element);
  }
  /// The atom at a 1-based Position, or null (linear in Position).
  static const ZorHashTableAtomBase* At(const ZorHashTableBase& T, int Position) {
    return (T.*&Table::GetAtom)(Position);
  }
  /// True when the table would store Element: its index (the table's own
  /// EvalIndex) is not negative. The bucket count must be positive.
  static bool Admits(const ZorHashTableBase& T, const void* Element) {
    return (T.*&Table::EvalIndex)(Element) >= 0;
  }
  /// Exchanges the whole state of two tables of one class: the five fields.
  static void Swap(ZorHashTableBase& A, ZorHashTableBase& B) noexcept {
    std::swap(A.*&Table::HashTableSize, B.*&Table::HashTableSize);
    std::swap(A.*&Table::NbElems, B.*&Table::NbElems);
    std::swap(A.*&Table::Buckets, B.*&Table::Buckets);
    std::swap(A.*&Table::FirstAtom, B.*&Table::FirstAtom);
    std::swap(A.*&Table::LastAtom, B.*&Table::LastAtom);
  }
};

/// Reports a broken contract of the layer's caller as the library reports
/// its own: through KivFatalError("AssertionFailed:..."). The caller leaves
/// the container whole should the reporter return.
inline void ReportBreach(const char* Message, const char* File, int Line) {
  KivFatalError(Message, nullptr, nullptr, nullptr, File, Line);
}

} // namespace ZorAtomLayout

#endif // ZORATOMLAYOUT_H
