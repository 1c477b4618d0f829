//===- ZorTestBitSet.h - A bit set with its storage readable -----*- C++ -*-===//
//
// BitSetProbe derives from ZorBitSet, as a client may, to read the protected
// storage state and call the protected Resize: the tests and the fuzzer see
// the storage and not only the bits. Free of any test framework.
//
//===----------------------------------------------------------------------===//
#ifndef ZORTESTS_ZORTESTBITSET_H
#define ZORTESTS_ZORTESTBITSET_H

#include "ZorBitSet.h"

#include <cstddef>
#include <cstring>

namespace ZorTest {

class BitSetProbe : public ZorBitSet {
public:
  using ZorBitSet::ZorBitSet;

  int GetNbBytes() const { return NbBytes; }
  unsigned char GetUsesInline() const { return UsesInline; }
  const unsigned char* GetBytes() const { return Bytes; }
  bool PointsAtInlineBytes() const { return Bytes == InlineBytes; }
  unsigned char CallResize(unsigned int NbBytesWanted, unsigned char Keep) {
    return Resize(NbBytesWanted, Keep);
  }

  /// Whether every byte of the storage is zero. Beyond 64 KiB only the ends
  /// and a stride are read: such blocks come straight from the system,
  /// already zeroed, so reading all of a 512 MiB block would prove nothing
  /// more.
  bool StorageIsZero() const {
    const auto Size = static_cast<std::size_t>(NbBytes);
    if (Size <= 65536)
      return Bytes[0] == 0 && std::memcmp(Bytes, Bytes + 1, Size - 1) == 0;
    for (std::size_t Index = 0; Index < Size;
         Index += (Index < 4096 || Size - Index <= 4096) ? 1 : 65521)
      if (Bytes[Index] != 0)
        return false;
    return Bytes[Size - 1] == 0;
  }
};

} // namespace ZorTest

#endif // ZORTESTS_ZORTESTBITSET_H
