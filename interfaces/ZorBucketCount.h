//===- ZorBucketCount.h - Bucket counts for a known element count -*- C++ -*-===//
///
/// \file
/// Turns the number of elements a table is about to receive into a bucket
/// count for the constructors that take one (the tag tables, ZorTagMap,
/// ZorHashTable, ZorHashTableWithAssoc and their ZorMixedIndex forms), so
/// that filling the table never doubles its array and a hit walks a chain of
/// about one atom. Header-only and constexpr; nothing is exported.
///
/// Why: a table starts at 31 buckets and doubles only when an insertion lands
/// in a chain that already holds six atoms. Dense tags fill the buckets in
/// turn, so an unsized table filled with N tags sits between N / 6 and N / 3
/// buckets: every insertion walks and rewrites a chain of up to six atoms, and
/// every doubling relinks every atom. Sized up front, the array is allocated
/// once, at the first insertion, and never relinked.
///
/// Cost: one chain head (`sizeof(void*)` bytes, ArrayBytes) per bucket,
/// beside an atom of 48 or 56 bytes per element (64 with malloc's rounding):
///  * ForTags(N): N buckets, 8 bytes a tag on a 64-bit target;
///  * ForMixedIndex(N): N + N / 2 buckets, 12 bytes an element.
/// Counts are at least 1 and at most MaxCount, whatever N; a count of 0 would
/// leave the table without buckets for life.
///
//===----------------------------------------------------------------------===//
#ifndef ZORBUCKETCOUNT_H
#define ZORBUCKETCOUNT_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include <cstdint>
#include <type_traits>

/// Bucket counts for a table that will hold a known number of elements.
namespace ZorBucketCount {

/// The largest count given: 2^30 buckets (8 GiB of array on a 64-bit
/// target). A count must stay below 2^31, which reads as negative and leaves
/// the table without buckets.
inline constexpr unsigned int MaxCount = 1u << 30;

namespace Detail {
/// Count, kept within [1, MaxCount].
constexpr unsigned int Clamp(unsigned long long Count) {
  return Count < 1 ? 1u : Count > MaxCount ? MaxCount : static_cast<unsigned int>(Count);
}
} // namespace Detail

/// A bucket count of any integer type, kept within [1, MaxCount]: what the
/// tag tables' presizing constructors take, so that a count that does not
/// fit an int (2^32, -1, a size_t of 2^32 + 5) never leaves a table that
/// refuses every insertion or has a few buckets only. Negative counts give 1.
template <class Integer> constexpr unsigned int Clamped(Integer Count) {
  static_assert(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>,
                "a bucket count is an integer");
  return Count < 1 ? 1u : Detail::Clamp(static_cast<unsigned long long>(Count));
}

/// For N tags that form a run of consecutive numbers (tags numbered from 1,
/// the usual case), with the library's index (tag modulo the count): one
/// bucket a tag, so each tag heads its own chain. A run of up to 6 x N tags
/// still fills the table without a doubling.
constexpr unsigned int ForTags(unsigned int ExpectedCount) { return Detail::Clamp(ExpectedCount); }

/// For N elements under ZorMixedIndex (heap addresses, tags such as
/// `Id << 16`): one and a half buckets an element, and a hit walks little more
/// than one atom. Keys on a regular stride (objects allocated one after another,
/// tags on any stride) keep their longest chain at 4 or less, far from the
/// six that ask for growth. Real heap addresses, where freed chunks come back
/// between fresh ones, and keys with no order behave more like random keys:
/// a chain may reach seven, from a few thousand keys on, and the array then
/// doubles once.
constexpr unsigned int ForMixedIndex(unsigned int ExpectedCount) {
  return Detail::Clamp(ExpectedCount + (ExpectedCount + 1ull) / 2);
}

/// The bytes of a bucket array of Count buckets, allocated with the first
/// insertion. In 64 bits on every target: the MaxCount heads of a 32-bit
/// target would fill its whole address space, one byte more than its size_t
/// holds.
constexpr std::uint64_t ArrayBytes(unsigned int Count) {
  return std::uint64_t{Count} * sizeof(void*);
}

} // namespace ZorBucketCount

#endif // ZORBUCKETCOUNT_H
