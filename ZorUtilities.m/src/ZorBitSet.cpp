//===- ZorBitSet.cpp - Growable bit set with inline storage ----------------===//
#include "ZorBitSet.h"

#include <cstring>

namespace {
// 2^30 is the largest power of two an int byte count can hold.
constexpr unsigned int MaxNbBytes = 1u << 30;

// The next power of two at or above Count (0 stays 0). Only called with
// Count <= MaxNbBytes, so the result cannot overflow.
inline unsigned int RoundUpToPowerOfTwo(unsigned int Count) {
  if (Count == 0)
    return 0;
  unsigned int Power = 1;
  while (Power < Count)
    Power <<= 1;
  return Power;
}
} // namespace

// Test and Set are defined in the header so that clients inline them; taking
// their addresses here keeps the exported out-of-line copies for binaries that
// call them. Marked used so that link-time optimisation keeps it, and them.
using ZorBitSetSetMember = void (ZorBitSet::*)(unsigned int, unsigned char);
using ZorBitSetTestMember = unsigned char (ZorBitSet::*)(unsigned int) const;
[[gnu::used]] void ZorBitSetEmitInlineMembers(ZorBitSetSetMember& Set, ZorBitSetTestMember& Test) {
  Set = &ZorBitSet::Set;
  Test = &ZorBitSet::Test;
}

ZorBitSet::ZorBitSet() : InlineBytes(), Bytes(InlineBytes), NbBytes(8), UsesInline(1) {}

ZorBitSet::ZorBitSet(unsigned int NbBits) : ZorBitSet() {
  Resize(NbBits / 8 + 1, 0);
  std::memset(Bytes, 0, static_cast<std::size_t>(NbBytes));
}

ZorBitSet::ZorBitSet(const ZorBitSet& Other) : ZorBitSet() {
  if (!Other.UsesInline) {
    Bytes = new unsigned char[static_cast<std::size_t>(Other.NbBytes)];
    NbBytes = Other.NbBytes;
    UsesInline = 0;
  }
  std::memcpy(Bytes, Other.Bytes, static_cast<std::size_t>(NbBytes));
}

ZorBitSet::~ZorBitSet() {
  if (!UsesInline)
    delete[] Bytes;
}

ZorBitSet& ZorBitSet::operator=(const ZorBitSet& Other) {
  if (this == &Other)
    return *this;
  if (NbBytes != Other.NbBytes) {
    // Allocate before touching anything: a failure leaves the target whole.
    auto* Block = new unsigned char[static_cast<std::size_t>(Other.NbBytes)];
    if (!UsesInline)
      delete[] Bytes;
    Bytes = Block;
    NbBytes = Other.NbBytes;
    UsesInline = 0;
  }
  std::memcpy(Bytes, Other.Bytes, static_cast<std::size_t>(NbBytes));
  return *this;
}

void ZorBitSet::SetAllBits(unsigned char Value) {
  std::memset(Bytes, Value ? 0xFF : 0x00, static_cast<std::size_t>(NbBytes));
}

unsigned char ZorBitSet::Resize(unsigned int NbBytesWanted, unsigned char Keep) {
  if (NbBytesWanted > MaxNbBytes)
    return 0;
  const unsigned int NewNbBytes = RoundUpToPowerOfTwo(NbBytesWanted);
  const auto OldNbBytes = static_cast<unsigned int>(NbBytes);
  if (NewNbBytes < OldNbBytes)
    return 1;

  auto* Block = new unsigned char[NewNbBytes];
  if (Keep) {
    std::memcpy(Block, Bytes, OldNbBytes);
    std::memset(Block + OldNbBytes, 0, NewNbBytes - OldNbBytes);
  }
  if (UsesInline)
    UsesInline = 0;
  else
    delete[] Bytes;
  Bytes = Block;
  NbBytes = static_cast<int>(NewNbBytes);
  return 1;
}
