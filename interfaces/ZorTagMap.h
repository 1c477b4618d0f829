//===- ZorTagMap.h - Typed tag tables as standard containers ----*- C++ -*-===//
///
/// \file
/// `ZorTagMap<ZorVertex>` and `ZorTagMap<ZorFace>` are the tag tables
/// (ZorVertexTagVertexHashTable, ZorFaceTagFaceHashTable) as standard
/// containers: a bidirectional range of (tag, pointer) pairs in insertion
/// order, copyable, movable and swappable, with the standard's vocabulary
/// (size, empty, contains, find, at, insert, erase, erase_if, ...) beside the
/// library's own (an Insert and a Remove that say what they did, a Lookup
/// that tells an absent tag from one stored with null in one chain walk,
/// FindOrInsert, positions, RemoveIf, ...). Table may be a class derived from
/// the tag table, such as `ZorMixedIndex<ZorVertexTagVertexHashTable>` for tags
/// that share their low bits (`Id << 16`). Header-only: every member is an
/// inline read of the table or a call of its own operations, in the client's
/// binary.
///
/// Contract: that of the tag table's header and ZorHashTableWithAssoc.h, and
/// of the common part in ZorRange.h (ZorRange::Container: copies, moves,
/// counts, misuse).
///  * Ownership: the map owns its table (reachable with Raw), never the
///    vertices or faces.
///  * Pointers go in as P* and come out as P*. A walk yields
///    `ZorRange::Tagged<P>` by value: `for (auto [Tag, Pointer] : Map)`.
///  * Misses: Find gives null (as does a tag stored with null: Lookup tells
///    them apart), find gives end(), at throws std::out_of_range, the bool
///    results false. A present tag keeps its first pointer on Insert;
///    ModifyAssoc and InsertOrAssign replace it.
///  * Positions are ints (GetIndex, GetElemAndAssoc); an unsigned argument,
///    which reads like a tag, does not compile.
///  * \warning Tag 0 is the null element: it is stored and found, but
///    Remove(0) and Take(0) never take it out (only RemoveAll and the
///    destructor do). Number tags from 1.
///  * Threads: one thread modifies a map at a time; several may read one that
///    nobody modifies.
///  * Invalidation, as for std::list: insertion (and the doubling of the
///    buckets) and ModifyAssoc invalidate no cursor; removing a tag
///    invalidates only the cursors on it; RemoveAll, clear and a move from
///    the map invalidate all. erase(iterator) and RemoveIf remove while
///    walking.
///
//===----------------------------------------------------------------------===//
#ifndef ZORTAGMAP_H
#define ZORTAGMAP_H

#include "ZorFaceTagFaceHashTable.h"
#include "ZorRange.h"
#include "ZorVertexTagVertexHashTable.h"

#include <optional>
#include <type_traits>

/// The tag table that stores pointers to P: ZorVertex or ZorFace.
template <class P> struct ZorTagTableOf;
/// Vertices by tag.
template <> struct ZorTagTableOf<ZorVertex> {
  using Type = ZorVertexTagVertexHashTable; ///< The tag table.
};
/// Faces by tag.
template <> struct ZorTagTableOf<ZorFace> {
  using Type = ZorFaceTagFaceHashTable; ///< The tag table.
};

/// A tag table as a standard container; see ZorTagMap.h.
template <class P, class Table = typename ZorTagTableOf<P>::Type>
class ZorTagMap
    : public ZorRange::AssocContainer<ZorTagMap<P, Table>, Table, ZorRange::ReadTagged<P>> {
  static_assert(std::is_base_of_v<typename ZorTagTableOf<P>::Type, Table>,
                "Table is the tag table of P, or derived from it");
  using Base = ZorRange::AssocContainer<ZorTagMap<P, Table>, Table, ZorRange::ReadTagged<P>>;

public:
  /// For N tags numbered in a run, ZorBucketCount::ForTags(N) keeps the
  /// array from doubling while the map fills, and ForMixedIndex(N) does for
  /// a ZorMixedIndex table; each bucket costs `sizeof(void*)` bytes
  /// (ZorBucketCount.h).
  using Base::Base;

  using Base::GetElemAndAssoc;
  /// A position is an int: an unsigned argument is most likely a tag.
  template <class Unsigned,
            std::enable_if_t<std::is_unsigned_v<Unsigned> && !std::is_same_v<Unsigned, bool>, int> = 0>
  std::optional<ZorRange::Tagged<P>> GetElemAndAssoc(Unsigned Position) const = delete;
};

#endif // ZORTAGMAP_H
