//===- FuzzBitSet.cpp - ZorBitSet against a model of its storage ----------===//
//
// Differential fuzzer of the bit set. Three sets are built (default, sized,
// copied), written (Set, SetAllBits, the protected Resize), assigned to each
// other and to themselves, and read (Test, also far beyond the storage). The
// model holds the storage size in bytes, every byte, and whether the set
// still uses its inline bytes, and predicts each growth: Set on a byte beyond
// the storage grows it to the next power of two, whatever the value written.
//
// Bit indexes stay below 2^16 when they can grow a set, so memory stays
// small; Test, which never grows, also reads indexes up to 2^32 - 1.
//
//===----------------------------------------------------------------------===//
#include "FuzzSupport.h"

#include "ZorBitSet.h"
#include "ZorTestBitSet.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
using namespace ZorFuzz;

enum Operation : std::uint8_t {
  OpConstructDefault,
  OpConstructSized,
  OpCopyConstruct,
  OpSet,
  OpTest,
  OpSetAllBits,
  OpAssign,
  OpResize,
  OpCheckWhole,
  NbOperations
};

using ZorTest::BitSetProbe;

unsigned int RoundUpToPowerOfTwo(unsigned int Count) {
  unsigned int Power = 1;
  while (Power < Count)
    Power <<= 1;
  return Count == 0 ? 0 : Power;
}

/// What a set must hold.
struct BitSetModel {
  std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(8, 0);
  bool Inline = true;

  static BitSetModel Sized(unsigned int NbBits) {
    BitSetModel Model;
    const unsigned int Rounded = RoundUpToPowerOfTwo(NbBits / 8 + 1);
    if (Rounded >= 8) {
      Model.Bytes.assign(Rounded, 0);
      Model.Inline = false;
    }
    return Model;
  }

  /// The model of Resize with Keep; false for a request no block can hold.
  bool Resize(unsigned int NbBytesWanted) {
    if (NbBytesWanted > (1u << 30))
      return false;
    const unsigned int Rounded = RoundUpToPowerOfTwo(NbBytesWanted);
    if (Rounded < Bytes.size())
      return true;
    Bytes.resize(Rounded, 0);
    Inline = false;
    return true;
  }

  void Set(unsigned int Bit, bool On) {
    const unsigned int Byte = Bit / 8;
    if (Byte >= Bytes.size())
      Resize(Byte + 1);
    const auto Mask = static_cast<std::uint8_t>(1u << (Bit % 8));
    Bytes[Byte] = static_cast<std::uint8_t>(On ? Bytes[Byte] | Mask : Bytes[Byte] & ~Mask);
  }

  unsigned char Test(unsigned int Bit) const {
    const std::size_t Byte = Bit / 8;
    return Byte < Bytes.size() && (Bytes[Byte] >> (Bit % 8) & 1) ? 1 : 0;
  }
};

/// A bit index that Set may grow to: small indexes, both sides of every
/// power-of-two storage size up to 8 KiB, or 16 bits of input.
unsigned int DecodeBit(Input& In) {
  const std::uint8_t Code = In.Byte();
  if (Code < 128)
    return Code;
  if (Code < 192) {
    const unsigned int Shift = (Code & 15) % 14;
    return (8u << Shift) - 1 + ((Code >> 4) & 1);
  }
  return In.U16();
}

/// A bit index for Test: any of the above, or one near 2^32 - 1.
unsigned int DecodeTestBit(Input& In) {
  const std::uint8_t Code = In.Byte();
  if (Code == 255)
    return 0xFFFFFFFFu - In.Byte();
  if (Code == 254)
    return In.U32();
  return DecodeBit(In);
}

/// A byte count for Resize: small counts, powers of two up to 8 KiB, and
/// counts above 2^30 that no block can hold.
unsigned int DecodeResizeBytes(Input& In) {
  static const unsigned int Huge[] = {(1u << 30) + 1, 0x80000000u, 0xFFFFFFFFu};
  const std::uint8_t Code = In.Byte();
  if (Code < 200)
    return Code;
  if (Code < 214)
    return 1u << (Code - 200);
  return Huge[Code % 3];
}

struct Slot {
  std::unique_ptr<BitSetProbe> Set;
  BitSetModel Model;
};

void CheckStorage(const Slot& S) {
  const BitSetProbe& Set = *S.Set;
  const auto NbBytes = static_cast<std::size_t>(Set.GetNbBytes());
  ZOR_FUZZ_CHECK(NbBytes == S.Model.Bytes.size());
  ZOR_FUZZ_CHECK(Set.GetUsesInline() <= 1);
  ZOR_FUZZ_CHECK((Set.GetUsesInline() != 0) == S.Model.Inline);
  ZOR_FUZZ_CHECK(Set.PointsAtInlineBytes() == (Set.GetUsesInline() != 0));
  ZOR_FUZZ_CHECK(std::memcmp(Set.GetBytes(), S.Model.Bytes.data(), NbBytes) == 0);
}

void CheckWhole(const Slot& S) {
  CheckStorage(S);
  const BitSetProbe& Set = *S.Set;
  const auto NbBits = static_cast<unsigned int>(S.Model.Bytes.size() * 8);
  // Every bit of a small set; the edges and a stride of a large one.
  const unsigned int Stride = NbBits <= 1024 ? 1 : 7;
  for (unsigned int Bit = 0; Bit < NbBits; Bit += Stride)
    ZOR_FUZZ_CHECK(Set.Test(Bit) == S.Model.Test(Bit));
  for (unsigned int Bit = NbBits - 64; Bit < NbBits; ++Bit)
    ZOR_FUZZ_CHECK(Set.Test(Bit) == S.Model.Test(Bit));
  ZOR_FUZZ_CHECK(Set.Test(NbBits) == 0);
  ZOR_FUZZ_CHECK(Set.Test(0xFFFFFFFFu) == 0);
  CheckStorage(S);
}

void CheckDisjoint(const std::array<Slot, 3>& Slots) {
  for (std::size_t A = 0; A < Slots.size(); ++A)
    for (std::size_t B = A + 1; B < Slots.size(); ++B)
      ZOR_FUZZ_CHECK(Slots[A].Set->GetBytes() != Slots[B].Set->GetBytes());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::array<Slot, 3> Slots;
  for (Slot& S : Slots)
    S.Set.reset(new BitSetProbe());

  Input In(Data, Size);
  while (!In.Empty()) {
    const std::uint8_t Code = In.Byte();
    const auto Op = static_cast<std::uint8_t>(Code % NbOperations);
    Slot& Target = Slots[(Code / NbOperations) % Slots.size()];
    switch (Op) {
    case OpConstructDefault:
      Target.Set.reset(new BitSetProbe());
      Target.Model = BitSetModel();
      break;
    case OpConstructSized: {
      const unsigned int NbBits = DecodeBit(In);
      Target.Set.reset(new BitSetProbe(NbBits));
      Target.Model = BitSetModel::Sized(NbBits);
      break;
    }
    case OpCopyConstruct: {
      const Slot& Source = Slots[In.Byte() % Slots.size()];
      auto Copy = std::make_unique<BitSetProbe>(*Source.Set);
      BitSetModel Model = Source.Model;
      Target.Set = std::move(Copy);
      Target.Model = std::move(Model);
      break;
    }
    case OpSet: {
      const unsigned int Bit = DecodeBit(In);
      const std::uint8_t Value = In.Byte();
      Target.Set->Set(Bit, Value);
      Target.Model.Set(Bit, Value != 0);
      ZOR_FUZZ_CHECK(Target.Set->Test(Bit) == (Value ? 1 : 0));
      ZOR_FUZZ_CHECK(Target.Set->GetNbBytes() == static_cast<int>(Target.Model.Bytes.size()));
      const unsigned int FirstOfByte = Bit & ~7u;
      for (unsigned int Near = FirstOfByte; Near < FirstOfByte + 8; ++Near)
        ZOR_FUZZ_CHECK(Target.Set->Test(Near) == Target.Model.Test(Near));
      break;
    }
    case OpTest: {
      const unsigned int Bit = DecodeTestBit(In);
      const int Before = Target.Set->GetNbBytes();
      ZOR_FUZZ_CHECK(Target.Set->Test(Bit) == Target.Model.Test(Bit));
      ZOR_FUZZ_CHECK(Target.Set->GetNbBytes() == Before);
      break;
    }
    case OpSetAllBits: {
      const std::uint8_t Value = In.Byte();
      Target.Set->SetAllBits(Value);
      std::fill(Target.Model.Bytes.begin(), Target.Model.Bytes.end(), Value ? 0xFF : 0x00);
      CheckStorage(Target);
      break;
    }
    case OpAssign: {
      Slot& Source = Slots[In.Byte() % Slots.size()];
      const int TargetBytes = Target.Set->GetNbBytes();
      static_cast<ZorBitSet&>(*Target.Set) = *Source.Set;
      if (&Source != &Target) {
        // Storage of the same size is reused, inline bytes included; any other
        // size means a heap block of the source's size.
        if (TargetBytes != Source.Set->GetNbBytes())
          Target.Model.Inline = false;
        Target.Model.Bytes = Source.Model.Bytes;
      }
      CheckStorage(Target);
      CheckStorage(Source);
      break;
    }
    case OpResize: {
      const unsigned int NbBytesWanted = DecodeResizeBytes(In);
      const bool Keep = In.Byte() & 1;
      const unsigned char* Before = Target.Set->GetBytes();
      const std::size_t OldSize = Target.Model.Bytes.size();
      const bool Ok = Target.Model.Resize(NbBytesWanted);
      ZOR_FUZZ_CHECK(Target.Set->CallResize(NbBytesWanted, Keep ? 1 : 0) == (Ok ? 1 : 0));
      const bool Replaced = Ok && RoundUpToPowerOfTwo(NbBytesWanted) >= OldSize;
      // A block as large as the old one is still a fresh block.
      ZOR_FUZZ_CHECK((Target.Set->GetBytes() != Before) == Replaced);
      if (Replaced && !Keep) {
        // The new block is left for the caller to fill, as the sized
        // constructor does.
        const std::uint8_t Value = In.Byte();
        Target.Set->SetAllBits(Value);
        std::fill(Target.Model.Bytes.begin(), Target.Model.Bytes.end(), Value ? 0xFF : 0x00);
      }
      CheckStorage(Target);
      break;
    }
    case OpCheckWhole:
      CheckWhole(Target);
      break;
    default:
      break;
    }
    CheckDisjoint(Slots);
  }
  for (const Slot& S : Slots)
    CheckWhole(S);
  return 0;
}
