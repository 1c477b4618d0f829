//===- ZorHashTableGrowth.h - When and how far a bucket array grows -*- C++ -*-===//
//
// Internal to the library: the growth rule of every table, in one place. The
// core applies it (ZorHashTableCore.h, Resize in ZorHashTableBase.cpp); the
// tests' model and the benchmarks' reference table include this header
// rather than restate it, and the docs test (tests/docs/CheckFigures.py)
// reads these constants to check the prose that states them. It depends on
// nothing else of the library.
//
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEGROWTH_H
#define ZORHASHTABLEGROWTH_H

struct ZorHashTableGrowth {
  /// An insertion doubles the bucket array when the chain it joins already
  /// held more than this many atoms: a longer chain is the sign of keys that
  /// crowd the index, and the chain length is counted by the duplicate walk
  /// at no extra cost.
  static constexpr int GrowthChainLength = 5;
  /// The bound of a doubling: to at most GrowthFloor buckets, or beyond it to
  /// at most MaxBucketsPerElem buckets per element held. Ordinary key sets
  /// stay below it (bench/GrowthFigures.cpp); keys that share low zero bits,
  /// or an index that crowds one chain, would otherwise double the array on
  /// every insertion.
  static constexpr long long GrowthFloor = 4096;
  static constexpr long long MaxBucketsPerElem = 64;

  static constexpr bool ChainAsksGrowth(int ChainLength) { return ChainLength > GrowthChainLength; }

  /// The bucket count after Size: twice as many, in unsigned arithmetic so
  /// that the doubling wraps modulo 2^32 instead of overflowing. From 2^30
  /// buckets up the result is not positive, and the doubling is refused.
  static constexpr int NextSize(int Size) {
    return static_cast<int>(static_cast<unsigned int>(Size) * 2u);
  }

  static constexpr bool IsWithinGrowthBound(int NewSize, int NbElems) {
    return NewSize <= GrowthFloor || NewSize <= MaxBucketsPerElem * NbElems;
  }

  /// What Resize gives when it doubles nothing: a value fixed by the
  /// interface (ZorHashTableBase.h), which clients compare against.
  static constexpr int Refused = -666;
};

#endif // ZORHASHTABLEGROWTH_H
