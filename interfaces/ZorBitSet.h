//===- ZorBitSet.h - Growable bit set with inline storage -------*- C++ -*-===//
///
/// \file
/// A set of bits indexed by an unsigned 32-bit number that grows on demand.
/// The first 64 bits live inside the object, so a small set never touches the
/// heap; beyond that the bits live in a heap block whose size in bytes is a
/// power of two (at most 2^29 bytes, enough for bit 2^32 - 1).
///
/// Contract:
///  * Ownership: a set alone owns its heap block. Copies (construction and
///    assignment) are deep: source and target never share storage.
///  * Reading beyond the storage is no error: Test gives 0 and never grows.
///    Set grows the storage first whenever the bit lies beyond it, even when it
///    clears the bit. Storage never shrinks, and never returns from the heap to
///    the inline bytes.
///  * Out of memory: std::bad_alloc passes to the caller, and a set whose growth
///    fails keeps its storage and every bit.
///  * Threads: concurrent Test on a set nobody modifies is safe; everything
///    else needs exclusive access.
///
/// Representation: bit b lives in byte b / 8, under mask 1 << (b % 8). Bytes
/// points at InlineBytes (UsesInline 1, NbBytes 8) or at a heap block of
/// NbBytes bytes, a power of two of at least 8. Every byte of the storage is
/// initialised: storage is zero-filled when it comes into being.
///
//===----------------------------------------------------------------------===//
#ifndef ZORBITSET_H
#define ZORBITSET_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorUtilities.h"

/// A growable set of bits whose first 64 bits live inside the object. The
/// contract and the representation are in this file's comment.
class ZOR_UTILITIES_EXPORT ZorBitSet {
public:
  /// An inline set of 64 bits, all clear.
  ZorBitSet();
  /// A set sized for NbBits bits, all clear: NbBits / 8 + 1 bytes, rounded up
  /// to a power of two; 8 bytes or more take a heap block of exactly that
  /// size (so 32 to 63 bits get an 8-byte block), fewer stay inline.
  explicit ZorBitSet(unsigned int NbBits);
  /// A deep copy: the source's NbBytes and bits, in storage of its own (inline
  /// when the source is inline, else a heap block of the source's size).
  ZorBitSet(const ZorBitSet& Other);
  /// Releases the heap block, if any. Not virtual.
  ~ZorBitSet();

  /// Deep copy with the strong guarantee: the target ends with the source's
  /// NbBytes and bits in storage of its own. Storage of the source's size is
  /// reused in place (inline bytes or heap block); otherwise the target takes
  /// a new heap block of that size first, then releases its old one. A target
  /// therefore stays inline only while the source's size is 8 bytes, and a
  /// heap target never returns to its inline bytes. Self-assignment is a no-op.
  ZorBitSet& operator=(const ZorBitSet& Other);

  /// Sets (Value non-zero) or clears bit Bit, growing the storage first when
  /// the bit lies beyond it.
  ZOR_UTILITIES_INLINE_EXPORT void Set(unsigned int Bit, unsigned char Value) {
    const unsigned int Byte = Bit >> 3;
    if (Byte >= static_cast<unsigned int>(NbBytes) && !Resize(Byte + 1, 1))
      return;
    const unsigned char Mask = static_cast<unsigned char>(1u << (Bit & 7));
    if (Value)
      Bytes[Byte] |= Mask;
    else
      Bytes[Byte] &= static_cast<unsigned char>(~Mask);
  }
  /// Sets or clears every bit of the current storage (8 * NbBytes); never
  /// grows.
  void SetAllBits(unsigned char Value);
  /// 1 if bit Bit is set; 0 if clear or beyond the storage. Never grows.
  ZOR_UTILITIES_INLINE_EXPORT unsigned char Test(unsigned int Bit) const {
    const unsigned int Byte = Bit >> 3;
    if (Byte >= static_cast<unsigned int>(NbBytes))
      return 0;
    return static_cast<unsigned char>((Bytes[Byte] >> (Bit & 7)) & 1u);
  }

protected:
  /// Makes the storage hold at least NbBytesWanted bytes, rounded up to a
  /// power of two, keeping the old bytes (and zeroing the rest) when Keep is
  /// non-zero; without Keep the new block is left for the caller to fill.
  /// A rounded size below NbBytes changes nothing; an equal one takes a fresh
  /// block. Returns 1, or 0 with nothing changed for more than 2^30 bytes,
  /// which no block can hold. The new block is taken before anything changes.
  unsigned char Resize(unsigned int NbBytesWanted, unsigned char Keep);

  unsigned char InlineBytes[8]; ///< Bits 0 to 63 while the set is inline.
  unsigned char* Bytes;         ///< The storage in use: InlineBytes or a heap block.
  int NbBytes;                  ///< Bytes of storage in use; 8 while inline.
  unsigned char UsesInline;     ///< 1 while Bytes points at InlineBytes.
};

#endif // ZORBITSET_H
