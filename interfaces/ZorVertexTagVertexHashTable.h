//===- ZorVertexTagVertexHashTable.h - Vertices by 32-bit tag ---*- C++ -*-===//
///
/// \file
/// Maps an unsigned 32-bit tag to a pointer to a ZorVertex, in insertion
/// order. The tag, zero-extended to a pointer value, is the element of a
/// ZorHashTableWithAssoc and the vertex pointer its associated pointer, so
/// every inherited operation applies too (GetElem gives a tag back as a pointer
/// value; ZorHashTableUtilities::CastPointerToKivULONG32 turns it into the tag).
///
/// Contract, beyond that of ZorHashTableWithAssoc.h:
///  * The table never creates, dereferences or destroys a vertex.
///  * Tag 0 is the null element: stored and found, but Remove(0) leaves it in
///    place; only RemoveAll and the destructor take it out.
///  * Insert of a present tag keeps its first pointer; ModifyAssoc replaces it.
///  * The tag forms call ZorHashTableWithAssoc's members directly, so an
///    override of Contains or Remove in a derived class does not change them.
///
//===----------------------------------------------------------------------===//
#ifndef ZORVERTEXTAGVERTEXHASHTABLE_H
#define ZORVERTEXTAGVERTEXHASHTABLE_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorBucketCount.h"
#include "ZorHashTableWithAssoc.h"

#include <type_traits>

// The tag forms hide the element forms of the base on purpose: they take a
// tag where the base takes a pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

/// Maps unsigned 32-bit tags to pointers to ZorVertex, in insertion order.
/// The contract is this file's comment, on top of ZorHashTableWithAssoc's.
///
/// \warning Tag 0 is the null element: Insert(0, P) stores it and GetVertexFromTag(0)
/// finds it, but Remove(0) leaves it in place (only RemoveAll and the
/// destructor take it out). Number tags from 1, or keep tag 0 for good.
class ZOR_UTILITIES_EXPORT ZorVertexTagVertexHashTable : public ZorHashTableWithAssoc {
public:
  /// An empty table of 31 buckets.
  ZorVertexTagVertexHashTable();
  /// An empty table of Count buckets (see ZorHashTableBase), for a table
  /// whose size is known: ZorBucketCount::ForTags(N) gives N tags numbered in
  /// a run one bucket each, so filling the table never doubles its array, at
  /// `sizeof(void*)` bytes a bucket (ZorBucketCount.h). Count is any integer
  /// type, kept within [1, ZorBucketCount::MaxCount] (ZorBucketCount::Clamped):
  /// a count below 1 or beyond MaxCount never gives a table that refuses
  /// every insertion or keeps only the low bits of the count.
  /// A template, so that it is compiled in the client and adds no export:
  /// a DLL exports every ordinary member of an exported class, inline or not.
  template <
      class Integer,
      std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
  explicit ZorVertexTagVertexHashTable(Integer Count)
      : ZorHashTableWithAssoc(ZorBucketCount::Clamped(Count)) {}
  ~ZorVertexTagVertexHashTable() override;

  /// Stores the pair unless Tag is already present.
  void Insert(unsigned int Tag, const ZorVertex* Vertex);
  /// Removes Tag and its pointer; tag 0 and absent tags change nothing.
  void Remove(unsigned int Tag);
  /// 1 when Tag is present.
  unsigned char Contains(unsigned int Tag) const;
  /// The pointer stored with Tag; null when absent or stored as null
  /// (Contains tells the two apart).
  ZorVertex* GetVertexFromTag(unsigned int Tag) const;

  /// \name Positions, not tags
  /// The inherited GetElem, GetAssoc and GetElemAndAssoc take a 1-based
  /// position. On a tag table an unsigned argument there is almost always a
  /// tag, and GetAssoc(Tag, Out) would quietly give the pointer at position
  /// Tag. These forms catch every unsigned argument: they warn at compile time
  /// and then do exactly what the int forms do. Pass an int position, or look
  /// a tag up with GetVertexFromTag.
  /// @{
  using ZorHashTableWithAssoc::GetAssoc;
  using ZorHashTableWithAssoc::GetElem;
  using ZorHashTableWithAssoc::GetElemAndAssoc;
  /// The pointer at a 1-based position, not of a tag. \note Linear in Position.
  template <
      class Unsigned,
      std::enable_if_t<std::is_unsigned_v<Unsigned> && !std::is_same_v<Unsigned, bool>, int> = 0>
  [[deprecated("GetAssoc takes a position, not a tag: use GetVertexFromTag(Tag), or pass an int "
               "position")]] unsigned char
  GetAssoc(Unsigned Position, void*& Assoc) const {
    return ZorHashTableWithAssoc::GetAssoc(static_cast<int>(Position), Assoc);
  }
  /// The element at a 1-based position, not of a tag. \note Linear in Position.
  template <
      class Unsigned,
      std::enable_if_t<std::is_unsigned_v<Unsigned> && !std::is_same_v<Unsigned, bool>, int> = 0>
  [[deprecated("GetElem takes a position, not a tag: use Contains(Tag) or GetVertexFromTag(Tag), "
               "or pass an int position")]] unsigned char
  GetElem(Unsigned Position, void*& Element) const {
    return ZorHashTableWithAssoc::GetElem(static_cast<int>(Position), Element);
  }
  /// Element and pointer at a 1-based position, not of a tag.
  /// \note Linear in Position.
  template <
      class Unsigned,
      std::enable_if_t<std::is_unsigned_v<Unsigned> && !std::is_same_v<Unsigned, bool>, int> = 0>
  [[deprecated("GetElemAndAssoc takes a position, not a tag: use GetVertexFromTag(Tag), or pass an "
               "int position")]] unsigned char
  GetElemAndAssoc(Unsigned Position, void*& Element, void*& Assoc) const {
    return ZorHashTableWithAssoc::GetElemAndAssoc(static_cast<int>(Position), Element, Assoc);
  }
  /// @}
};

#pragma GCC diagnostic pop

#endif // ZORVERTEXTAGVERTEXHASHTABLE_H
