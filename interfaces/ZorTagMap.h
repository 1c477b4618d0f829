//===- ZorTagMap.h - Typed tag tables with bool results ---------*- C++ -*-===//
///
/// \file
/// `ZorTagMap<ZorVertex>` and `ZorTagMap<ZorFace>` are the tag tables
/// (ZorVertexTagVertexHashTable, ZorFaceTagFaceHashTable) with the layer's
/// signatures: an Insert and a Remove that say what they did, a lookup that
/// tells an absent tag from one stored with null in one chain walk, no
/// position-taking overloads to confuse with tags, and range-for over
/// (tag, pointer) pairs in insertion order. Table may be a class derived from
/// the tag table, such as `ZorMixedIndex<ZorVertexTagVertexHashTable>` for tags
/// that share their low bits (`Id << 16`). Header-only: every member is an
/// inline call of the table's own operations, in the client's binary.
///
/// Contract: that of the tag table's header and ZorHashTableWithAssoc.h.
///  * Ownership: the map owns its table (reachable with Raw), never the
///    vertices or faces. Not copyable.
///  * Pointers go in as P* and come out as P*.
///  * Misses: Find gives null (as does a tag stored with null: Lookup tells
///    them apart), the bool results false. A present tag keeps its first
///    pointer on Insert; ModifyAssoc and InsertOrAssign replace it.
///  * \warning Tag 0 is the null element: it is stored and found, but
///    Remove(0) and Take(0) never take it out (only RemoveAll and the
///    destructor do). Number tags from 1.
///  * Threads: one thread modifies a map at a time; several may read one that
///    nobody modifies.
///  * Walks survive insertions, growth and ModifyAssoc; removing the tag under
///    a walk's cursor, or RemoveAll, must not happen during the walk.
///    erase(iterator) and RemoveIf remove while walking, safely.
///
//===----------------------------------------------------------------------===//
#ifndef ZORTAGMAP_H
#define ZORTAGMAP_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorFaceTagFaceHashTable.h"
#include "ZorRange.h"
#include "ZorVertexTagVertexHashTable.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

/// The tag table that stores pointers to P: ZorVertex or ZorFace.
template <class P> struct ZorTagTableOf;
/// Vertices by tag.
template <> struct ZorTagTableOf<ZorVertex> {
  using Type = ZorVertexTagVertexHashTable; ///< The tag table.
  /// Its lookup by tag.
  static ZorVertex* Find(const Type& T, unsigned int Tag) { return T.GetVertexFromTag(Tag); }
};
/// Faces by tag.
template <> struct ZorTagTableOf<ZorFace> {
  using Type = ZorFaceTagFaceHashTable; ///< The tag table.
  /// Its lookup by tag.
  static ZorFace* Find(const Type& T, unsigned int Tag) { return T.GetFaceFromTag(Tag); }
};

/// A tag table with typed, bool-returning signatures; see ZorTagMap.h.
template <class P, class Table = typename ZorTagTableOf<P>::Type> class ZorTagMap {
  static_assert(std::is_base_of_v<typename ZorTagTableOf<P>::Type, Table>,
                "Table is the tag table of P, or derived from it");

public:
  /// The cursor of a walk: a move-only input iterator yielding `Tagged<P>`.
  using iterator =
      ZorRange::Cursor<typename ZorRange::Range<Table, ZorRange::ReadTagged<P>>::Iterator,
                       ZorRange::ReadTagged<P>>;

  /// An empty map of 31 buckets.
  ZorTagMap() = default;
  /// An empty map of Count buckets (see ZorHashTableBase). For N tags
  /// numbered in a run, ZorBucketCount::ForTags(N) keeps the array from
  /// doubling while the map fills, and ForMixedIndex(N) does for a
  /// ZorMixedIndex table; each bucket costs `sizeof(void*)` bytes
  /// (ZorBucketCount.h).
  explicit ZorTagMap(unsigned int Count) : Storage(Count) {}
  ZorTagMap(const ZorTagMap&) = delete;
  ZorTagMap& operator=(const ZorTagMap&) = delete;

  /// Stores the pair unless Tag is present, whose pointer then stays. True
  /// when it was stored now: one chain walk, the element count tells.
  bool Insert(unsigned int Tag, P* Pointer) {
    const int Before = Storage.GetNbElems();
    Storage.Insert(Tag, Pointer);
    return Storage.GetNbElems() != Before;
  }
  /// Stores the pair, or replaces the pointer of a present Tag. True when
  /// the tag is new.
  bool InsertOrAssign(unsigned int Tag, P* Pointer) {
    if (Insert(Tag, Pointer))
      return true;
    Storage.ModifyAssoc(Element(Tag), Pointer);
    return false;
  }
  /// The pointer stored with Tag, or null when absent (or stored as null).
  P* Find(unsigned int Tag) const { return ZorTagTableOf<P>::Find(Storage, Tag); }
  /// The pointer stored with Tag, which may be null, or nullopt when absent.
  std::optional<P*> Lookup(unsigned int Tag) const {
    void* Found = nullptr;
    if (!Storage.ZorHashTableWithAssoc::GetAssoc(Element(Tag), Found))
      return std::nullopt;
    return static_cast<P*>(Found);
  }
  /// True when Tag is present.
  bool Contains(unsigned int Tag) const { return Storage.Contains(Tag) != 0; }
  /// Replaces the pointer of a present Tag; false, and nothing stored, when
  /// absent.
  bool ModifyAssoc(unsigned int Tag, P* Pointer) {
    return Storage.ModifyAssoc(Element(Tag), Pointer) != 0;
  }
  /// Removes Tag and hands back its pointer, or nullopt when absent (always
  /// for tag 0).
  std::optional<P*> Take(unsigned int Tag) {
    void* Found = nullptr;
    if (!Storage.GetAssocAndRemove(Element(Tag), Found))
      return std::nullopt;
    return static_cast<P*>(Found);
  }
  /// Removes Tag; true when it was there and is gone (never for tag 0).
  bool Remove(unsigned int Tag) {
    const int Before = Storage.GetNbElems();
    Storage.Remove(Tag);
    return Storage.GetNbElems() != Before;
  }
  /// Empties the map, tag 0 included; the bucket array stays.
  void RemoveAll() { Storage.RemoveAll(); }
  /// The number of tags.
  int GetNbElems() const { return Storage.GetNbElems(); }
  /// True when the map holds no tag.
  bool IsEmpty() const { return Storage.GetNbElems() == 0; }
  /// The 1-based position of Tag in insertion order, 0 when absent.
  /// \note Walks insertion order: linear in the position.
  int GetIndex(unsigned int Tag) const { return Storage.GetIndex(Element(Tag), nullptr); }

  /// A walk over (tag, pointer) pairs in insertion order.
  iterator begin() const { return ZorRange::Tags(Storage).begin(); }
  /// The end of every walk.
  ZorRange::Sentinel end() const noexcept { return {}; }

  /// Removes the tag under It (which must not be at the end) and gives the
  /// cursor on the one that followed, as the standard containers' erase does:
  /// `It = X.erase(std::move(It))`. Tag 0 stays, and the
  /// cursor still moves on.
  iterator erase(iterator It) {
    return ZorRange::EraseAt(std::move(It), [this](auto Value) { Remove(Value.Tag); });
  }
  /// Removes every tag for which Pred(`ZorRange::Tagged<P>`) is true, in one walk;
  /// returns how many were removed. Pred must not change the map.
  template <class Predicate> int RemoveIf(Predicate&& Pred) {
    return ZorRange::RemoveMatching(*this, std::forward<Predicate>(Pred),
                                    [this](auto Value) { return Remove(Value.Tag); });
  }

  /// The table itself, for what the map does not offer.
  Table& Raw() noexcept { return Storage; }
  /// The table itself, for what the map does not offer.
  const Table& Raw() const noexcept { return Storage; }

private:
  // The element of a tag: its 32 bits zero-extended to a pointer value, as
  // the tag tables widen it.
  static const void* Element(unsigned int Tag) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Tag));
  }

  Table Storage;
};

#endif // ZORTAGMAP_H
