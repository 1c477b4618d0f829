//===- ZorBitSetTest.cpp - Tests of the growable bit set -------------------===//
//
// Unit tests of ZorBitSet: the storage that the sized constructor
// and growth choose, zero-filling of new storage, the protected Resize, and
// deep copies. A derived probe reads the protected fields, so that the tests
// see the storage state and not only the bits. Allocation counts and failures
// are tested in ZorBitSetAllocationFailureTest.cpp.
//
//===----------------------------------------------------------------------===//
#include "ZorBitSet.h"
#include "ZorTestBitSet.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

constexpr unsigned int HighestBit = 4294967295u;

using ZorTest::BitSetProbe;

bool IsPowerOfTwo(int Value) { return Value > 0 && (Value & (Value - 1)) == 0; }

// The representation invariants that every operation keeps.
void ExpectWellFormed(const BitSetProbe& Set) {
  ASSERT_TRUE(Set.GetUsesInline() == 0 || Set.GetUsesInline() == 1);
  EXPECT_EQ(Set.PointsAtInlineBytes(), Set.GetUsesInline() == 1);
  if (Set.GetUsesInline())
    EXPECT_EQ(Set.GetNbBytes(), 8);
  else
    EXPECT_TRUE(IsPowerOfTwo(Set.GetNbBytes()) && Set.GetNbBytes() >= 8) << Set.GetNbBytes();
}

void ExpectStorage(const BitSetProbe& Set, int NbBytes, unsigned char UsesInline) {
  EXPECT_EQ(Set.GetNbBytes(), NbBytes);
  EXPECT_EQ(Set.GetUsesInline(), UsesInline);
  ExpectWellFormed(Set);
}

// Leaves a freed block of Size bytes full of non-zero bytes, which the
// allocator is likely to hand out again for the next request of that size: a
// block that the set forgets to clear then shows up as set bits.
void DirtyHeap(std::size_t Size) {
  auto* Block = new unsigned char[Size];
  std::memset(Block, 0xA5, Size);
  // Keeps the compiler from dropping the block and its filling.
  __asm__ __volatile__("" : : "r"(Block) : "memory");
  delete[] Block;
}

// Storage for constructing a set in place over non-zero bytes, so that inline
// bytes the constructor does not clear are seen.
struct DirtyStorage {
  DirtyStorage() { std::memset(Raw, 0xA5, sizeof Raw); }
  alignas(BitSetProbe) unsigned char Raw[sizeof(BitSetProbe)];
};

// Bits 0..63 of the pattern that the tests set before growing or copying.
bool PatternBit(unsigned int Bit) { return Bit % 3 == 0 || Bit == 63; }

void SetPattern(ZorBitSet& Set) {
  for (unsigned int Bit = 0; Bit < 64; ++Bit)
    Set.Set(Bit, PatternBit(Bit) ? 1 : 0);
}

void ExpectPattern(const ZorBitSet& Set) {
  for (unsigned int Bit = 0; Bit < 64; ++Bit)
    ASSERT_EQ(Set.Test(Bit), PatternBit(Bit) ? 1 : 0) << "bit " << Bit;
}

// Every bit of the storage of A and B, which have the same size, is equal.
void ExpectSameBits(const BitSetProbe& A, const BitSetProbe& B) {
  ASSERT_EQ(A.GetNbBytes(), B.GetNbBytes());
  ASSERT_EQ(std::memcmp(A.GetBytes(), B.GetBytes(), static_cast<std::size_t>(A.GetNbBytes())), 0);
}

// The number of bits of the storage; only for sets below 2^32 bits.
unsigned int NbBits(const BitSetProbe& Set) {
  return 8u * static_cast<unsigned int>(Set.GetNbBytes());
}

TEST(ZorBitSetTest, DefaultSetIsInlineAndClear) {
  DirtyStorage Storage;
  // Default-initialised: "BitSetProbe()" would zero the object first.
  auto* Set = new (Storage.Raw) BitSetProbe;
  ExpectStorage(*Set, 8, 1);
  EXPECT_TRUE(Set->StorageIsZero());
  for (const unsigned int Bit : {0u, 63u, 64u, 1000u, HighestBit})
    EXPECT_EQ(Set->Test(Bit), 0) << "bit " << Bit;
  // Testing never grows.
  ExpectStorage(*Set, 8, 1);
  Set->~BitSetProbe();
}

TEST(ZorBitSetTest, AnyNonZeroValueSetsAndResultsAreZeroOrOne) {
  BitSetProbe Set;
  for (const unsigned char Value : {1, 2, 0x80, 0xFF}) {
    for (const unsigned int Bit : {0u, 1u, 7u, 8u, 63u, 64u, 127u, 200u}) {
      Set.Set(Bit, Value);
      EXPECT_EQ(Set.Test(Bit), 1) << "bit " << Bit << " value " << int{Value};
      Set.Set(Bit, 0);
      EXPECT_EQ(Set.Test(Bit), 0) << "bit " << Bit;
    }
  }
  Set.SetAllBits(2);
  for (unsigned int Bit = 0; Bit < NbBits(Set); ++Bit)
    ASSERT_EQ(Set.Test(Bit), 1) << "bit " << Bit;
}

TEST(ZorBitSetTest, BitLivesInByteOverEightUnderItsMask) {
  BitSetProbe Set(127);
  ASSERT_EQ(Set.GetNbBytes(), 16);
  for (unsigned int Bit = 0; Bit < 128; ++Bit) {
    Set.Set(Bit, 1);
    for (unsigned int Byte = 0; Byte < 16; ++Byte)
      ASSERT_EQ(Set.GetBytes()[Byte], Byte == Bit / 8 ? 1u << (Bit % 8) : 0u)
          << "bit " << Bit << " byte " << Byte;
    Set.Set(Bit, 0);
  }
}

// Sized constructor: NbBits / 8 + 1 bytes, rounded up to a power of two; 8 or
// more take a heap block of that size.
struct SizedCase {
  const char* Name;
  unsigned int NbBits;
  int NbBytes;
  unsigned char UsesInline;
};

// Case names keep the test names short in test listings.
void PrintTo(const SizedCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ZorBitSetSizedTest : public testing::TestWithParam<SizedCase> {};

TEST_P(ZorBitSetSizedTest, TakesRoundedStorageAllClear) {
  const SizedCase& Case = GetParam();
  if (!Case.UsesInline && Case.NbBytes <= 65536)
    DirtyHeap(static_cast<std::size_t>(Case.NbBytes));
  DirtyStorage Storage;
  auto* Set = new (Storage.Raw) BitSetProbe(Case.NbBits);
  ExpectStorage(*Set, Case.NbBytes, Case.UsesInline);
  EXPECT_TRUE(Set->StorageIsZero());
  EXPECT_EQ(Set->Test(Case.NbBits), 0);

  // The storage holds 8 * NbBytes bits: the last of them is set in place.
  const auto LastBit =
      static_cast<unsigned int>(8ull * static_cast<unsigned int>(Case.NbBytes) - 1);
  Set->Set(LastBit, 1);
  EXPECT_EQ(Set->Test(LastBit), 1);
  ExpectStorage(*Set, Case.NbBytes, Case.UsesInline);
  Set->~BitSetProbe();
}

const SizedCase SizedCases[] = {
    {"Bits0", 0, 8, 1},         {"Bits7", 7, 8, 1},
    {"Bits31", 31, 8, 1},       {"Bits32", 32, 8, 0},
    {"Bits63", 63, 8, 0},       {"Bits64", 64, 16, 0},
    {"Bits127", 127, 16, 0},    {"Bits128", 128, 32, 0},
    {"Bits255", 255, 32, 0},    {"Bits256", 256, 64, 0},
    {"Bits1000", 1000, 128, 0}, {"Bits2Pow32Minus1", HighestBit, 536870912, 0},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ZorBitSetSizedTest, testing::ValuesIn(SizedCases),
                         [](const testing::TestParamInfo<SizedCase>& Info) {
                           return std::string(Info.param.Name);
                         });

// Set on a default set: growth to the rounded size of byte index + 1, whatever
// the value, keeping bits 0..63 and clearing the added bytes.
struct GrowthCase {
  unsigned int Bit;
  int NbBytes;
};

void PrintTo(const GrowthCase& Case, std::ostream* Out) { *Out << "bit " << Case.Bit; }

class ZorBitSetGrowthTest : public testing::TestWithParam<std::tuple<GrowthCase, unsigned char>> {};

TEST_P(ZorBitSetGrowthTest, GrowsWhateverTheValueKeepingBits) {
  const GrowthCase Case = std::get<0>(GetParam());
  const unsigned char Value = std::get<1>(GetParam());
  BitSetProbe Set;
  SetPattern(Set);
  DirtyHeap(static_cast<std::size_t>(Case.NbBytes));

  Set.Set(Case.Bit, Value);
  ExpectStorage(Set, Case.NbBytes, Case.NbBytes == 8 ? 1 : 0);
  EXPECT_EQ(Set.Test(Case.Bit), Value ? 1 : 0);
  if (Case.Bit >= 64) {
    ExpectPattern(Set);
    for (unsigned int Bit = 64; Bit < NbBits(Set); ++Bit)
      ASSERT_EQ(Set.Test(Bit), Bit == Case.Bit ? Set.Test(Case.Bit) : 0) << "bit " << Bit;
  }
  // Beyond the new storage nothing is set, and testing does not grow it.
  EXPECT_EQ(Set.Test(NbBits(Set)), 0);
  EXPECT_EQ(Set.GetNbBytes(), Case.NbBytes);
}

const GrowthCase GrowthCases[] = {
    {63, 8},   {64, 16},  {127, 16},   {128, 32},     {200, 32},
    {255, 32}, {256, 64}, {1000, 128}, {65535, 8192},
};

INSTANTIATE_TEST_SUITE_P(
    Bits, ZorBitSetGrowthTest,
    testing::Combine(testing::ValuesIn(GrowthCases), testing::Values(0, 1)),
    [](const testing::TestParamInfo<std::tuple<GrowthCase, unsigned char>>& Info) {
      return (std::get<1>(Info.param) ? "Set" : "Clear") +
             std::to_string(std::get<0>(Info.param).Bit);
    });

TEST(ZorBitSetTest, GrowingAHeapBlockKeepsItsBytes) {
  BitSetProbe Set;
  SetPattern(Set);
  Set.Set(100, 1);
  DirtyHeap(128);
  Set.Set(1000, 1);
  ExpectStorage(Set, 128, 0);
  ExpectPattern(Set);
  for (unsigned int Bit = 64; Bit < NbBits(Set); ++Bit)
    ASSERT_EQ(Set.Test(Bit), Bit == 100 || Bit == 1000 ? 1 : 0) << "bit " << Bit;
}

TEST(ZorBitSetTest, TestNeverGrows) {
  BitSetProbe Set;
  Set.Set(64, 1);
  const unsigned char* Block = Set.GetBytes();
  for (const unsigned int Bit : {128u, 200u, 100000u, HighestBit})
    EXPECT_EQ(Set.Test(Bit), 0) << "bit " << Bit;
  ExpectStorage(Set, 16, 0);
  EXPECT_EQ(Set.GetBytes(), Block);
}

// A set whose storage is followed by a byte of ones, as a derived set may
// lend it storage: a bit past the last one must read 0, not that byte.
class GuardedBitSet : public ZorBitSet {
public:
  GuardedBitSet() : Own(Bytes) {
    std::memcpy(Block, Bytes, 8);
    Block[8] = 0xFF;
    Bytes = Block;
  }
  ~GuardedBitSet() { Bytes = Own; }
  GuardedBitSet(const GuardedBitSet&) = delete;
  GuardedBitSet& operator=(const GuardedBitSet&) = delete;

private:
  unsigned char* Own;
  unsigned char Block[9];
};

TEST(ZorBitSetTest, TestReadsNothingPastTheStorage) {
  GuardedBitSet Set;
  Set.Set(63, 1);
  EXPECT_EQ(Set.Test(63), 1);
  for (unsigned int Bit = 64; Bit < 72; ++Bit)
    EXPECT_EQ(Set.Test(Bit), 0) << "bit " << Bit;
}

TEST(ZorBitSetTest, SetAllBitsCoversExactlyTheStorage) {
  BitSetProbe Set;
  Set.SetAllBits(1);
  ExpectStorage(Set, 8, 1);
  for (unsigned int Bit = 0; Bit < 64; ++Bit)
    ASSERT_EQ(Set.Test(Bit), 1) << "bit " << Bit;
  EXPECT_EQ(Set.Test(64), 0);

  // Clearing bit 64 grows the storage; only the old bytes were set.
  Set.Set(64, 0);
  ExpectStorage(Set, 16, 0);
  for (unsigned int Bit = 0; Bit < 128; ++Bit)
    ASSERT_EQ(Set.Test(Bit), Bit < 64 ? 1 : 0) << "bit " << Bit;

  Set.SetAllBits(0xFF);
  for (unsigned int Bit = 0; Bit < 128; ++Bit)
    ASSERT_EQ(Set.Test(Bit), 1) << "bit " << Bit;
  EXPECT_EQ(Set.Test(128), 0);
  Set.SetAllBits(0);
  EXPECT_TRUE(Set.StorageIsZero());
  ExpectStorage(Set, 16, 0);
}

// A random mix of Set and SetAllBits against a plain model of the bits and of
// the storage size that growth must give.
TEST(ZorBitSetTest, MatchesModelUnderRandomOperations) {
  std::mt19937 Random(20210305);
  BitSetProbe Set;
  std::vector<unsigned char> Model(64, 0);
  int ModelNbBytes = 8;
  for (int Step = 0; Step < 3000; ++Step) {
    if (Random() % 100 == 0) {
      const unsigned char Value = Random() % 2 ? 0x40 : 0;
      Set.SetAllBits(Value);
      Model.assign(Model.size(), Value ? 1 : 0);
      continue;
    }
    // Mostly low bits, some far ones, so that growth happens now and then.
    const unsigned int Limit = 1u << (6 + Random() % 9);
    const unsigned int Bit = Random() % Limit;
    const unsigned char Value =
        Random() % 3 == 0 ? 0 : static_cast<unsigned char>(1 + Random() % 255);
    if (Bit / 8 >= static_cast<unsigned int>(ModelNbBytes)) {
      while (static_cast<unsigned int>(ModelNbBytes) <= Bit / 8)
        ModelNbBytes *= 2;
      Model.resize(8 * static_cast<std::size_t>(ModelNbBytes), 0);
    }
    Set.Set(Bit, Value);
    Model[Bit] = Value ? 1 : 0;
    ASSERT_EQ(Set.GetNbBytes(), ModelNbBytes) << "step " << Step << " bit " << Bit;
    ASSERT_EQ(Set.Test(Bit), Model[Bit]) << "step " << Step;
  }
  ExpectWellFormed(Set);
  for (unsigned int Bit = 0; Bit < Model.size(); ++Bit)
    ASSERT_EQ(Set.Test(Bit), Model[Bit]) << "bit " << Bit;
  EXPECT_EQ(Set.Test(static_cast<unsigned int>(Model.size())), 0);
}

// The only test that takes the 512 MiB block that bit 2^32 - 1 needs.
TEST(ZorBitSetTest, HighestBitGrowsToTheLargestBlock) {
  BitSetProbe Set;
  SetPattern(Set);
  EXPECT_EQ(Set.Test(HighestBit), 0);
  ExpectStorage(Set, 8, 1);

  Set.Set(HighestBit, 1);
  ExpectStorage(Set, 536870912, 0);
  EXPECT_EQ(Set.Test(HighestBit), 1);
  EXPECT_EQ(Set.Test(HighestBit - 1), 0);
  ExpectPattern(Set);
  Set.Set(HighestBit, 0);
  EXPECT_EQ(Set.Test(HighestBit), 0);
  EXPECT_EQ(Set.GetNbBytes(), 536870912);
}

// Protected Resize, from an inline set or a 16-byte heap set with known bits.
enum class Start { Inline, Heap16 };

struct ResizeCase {
  const char* Name;
  Start From;
  unsigned int NbBytesWanted;
  int NbBytes;     // afterwards
  bool FreshBlock; // whether the storage is replaced
};

void PrintTo(const ResizeCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ZorBitSetResizeTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(ZorBitSetResizeTest, KeepsContentsAndRoundsUp) {
  const ResizeCase& Case = GetParam();
  BitSetProbe Set;
  SetPattern(Set);
  if (Case.From == Start::Heap16)
    Set.Set(100, 1);
  const BitSetProbe Before(Set);
  const unsigned char* OldBlock = Set.GetBytes();
  const unsigned char OldUsesInline = Set.GetUsesInline();
  DirtyHeap(static_cast<std::size_t>(Case.NbBytes));

  EXPECT_EQ(Set.CallResize(Case.NbBytesWanted, 1), 1);
  ExpectStorage(Set, Case.NbBytes, Case.FreshBlock ? 0 : OldUsesInline);
  EXPECT_EQ(Set.GetBytes() != OldBlock, Case.FreshBlock);
  ASSERT_EQ(
      std::memcmp(Set.GetBytes(), Before.GetBytes(), static_cast<std::size_t>(Before.GetNbBytes())),
      0);
  for (unsigned int Bit = NbBits(Before); Bit < NbBits(Set); ++Bit)
    ASSERT_EQ(Set.Test(Bit), 0) << "bit " << Bit;
}

const ResizeCase ResizeCases[] = {
    {"InlineZero", Start::Inline, 0, 8, false},
    {"InlineTo1", Start::Inline, 1, 8, false},
    {"InlineTo4", Start::Inline, 4, 8, false},
    {"InlineTo5", Start::Inline, 5, 8, true},
    {"InlineTo8", Start::Inline, 8, 8, true},
    {"InlineTo9", Start::Inline, 9, 16, true},
    {"InlineTo100", Start::Inline, 100, 128, true},
    {"Heap16Zero", Start::Heap16, 0, 16, false},
    {"Heap16To1", Start::Heap16, 1, 16, false},
    {"Heap16To8", Start::Heap16, 8, 16, false},
    {"Heap16To9", Start::Heap16, 9, 16, true},
    {"Heap16To16", Start::Heap16, 16, 16, true},
    {"Heap16To17", Start::Heap16, 17, 32, true},
    {"Heap16To4096", Start::Heap16, 4096, 4096, true},
};

INSTANTIATE_TEST_SUITE_P(Counts, ZorBitSetResizeTest, testing::ValuesIn(ResizeCases),
                         [](const testing::TestParamInfo<ResizeCase>& Info) {
                           return std::string(Info.param.Name);
                         });

TEST(ZorBitSetResize, RefusesMoreThan2To30BytesChangingNothing) {
  BitSetProbe Inline;
  SetPattern(Inline);
  BitSetProbe Heap;
  SetPattern(Heap);
  Heap.Set(100, 1);
  for (BitSetProbe* Set : {&Inline, &Heap}) {
    const BitSetProbe Before(*Set);
    const unsigned char* Block = Set->GetBytes();
    const unsigned char UsesInline = Set->GetUsesInline();
    for (const unsigned int Wanted : {(1u << 30) + 1, 1u << 31, (1u << 31) + 1, 0xFFFFFFFFu}) {
      EXPECT_EQ(Set->CallResize(Wanted, 1), 0) << Wanted;
      EXPECT_EQ(Set->CallResize(Wanted, 0), 0) << Wanted;
      ExpectStorage(*Set, Before.GetNbBytes(), UsesInline);
      EXPECT_EQ(Set->GetBytes(), Block);
      ExpectSameBits(*Set, Before);
    }
  }
}

TEST(ZorBitSetResize, WithoutKeepTakesTheBlockForTheCallerToFill) {
  BitSetProbe Set;
  Set.Set(100, 1);
  EXPECT_EQ(Set.CallResize(32, 0), 1);
  ExpectStorage(Set, 32, 0);
  Set.SetAllBits(0);
  EXPECT_TRUE(Set.StorageIsZero());
}

// Sets in each storage state, with distinct bits, for the copy tests.
enum class Shape { Inline, Heap8, Heap16, Heap64 };

BitSetProbe MakeSet(Shape Kind, unsigned int Seed) {
  BitSetProbe Set(Kind == Shape::Heap8 ? 40u : 0u);
  for (unsigned int Bit = Seed % 5; Bit < 64; Bit += 5)
    Set.Set(Bit, 1);
  if (Kind == Shape::Heap16)
    Set.Set(64 + Seed % 64, 1);
  if (Kind == Shape::Heap64)
    Set.Set(300 + Seed % 200, 1);
  return Set;
}

int NbBytesOf(Shape Kind) {
  switch (Kind) {
  case Shape::Inline:
  case Shape::Heap8:
    return 8;
  case Shape::Heap16:
    return 16;
  case Shape::Heap64:
    return 64;
  }
  return 0;
}

const char* NameOf(Shape Kind) {
  switch (Kind) {
  case Shape::Inline:
    return "Inline";
  case Shape::Heap8:
    return "Heap8";
  case Shape::Heap16:
    return "Heap16";
  case Shape::Heap64:
    return "Heap64";
  }
  return "";
}

// After a copy, changing either set, also by growth, leaves the other alone.
void ExpectIndependent(BitSetProbe& A, BitSetProbe& B) {
  const BitSetProbe OldA(A);
  const BitSetProbe OldB(B);
  for (unsigned int Bit = 0; Bit < NbBits(OldB); ++Bit)
    B.Set(Bit, OldB.Test(Bit) ? 0 : 1);
  ExpectSameBits(A, OldA);
  A.Set(5000, 1);
  EXPECT_EQ(B.GetNbBytes(), OldB.GetNbBytes());
  EXPECT_EQ(B.Test(5000), 0);
  for (unsigned int Bit = 0; Bit < NbBits(OldB); ++Bit)
    ASSERT_EQ(B.Test(Bit), OldB.Test(Bit) ? 0 : 1) << "bit " << Bit;
}

void PrintTo(Shape Kind, std::ostream* Out) { *Out << NameOf(Kind); }

class ZorBitSetCopyTest : public testing::TestWithParam<Shape> {};

TEST_P(ZorBitSetCopyTest, CopyConstructionIsDeep) {
  BitSetProbe Source = MakeSet(GetParam(), 1);
  BitSetProbe Copy(Source);
  // Inline when the source is inline, else a heap block of the source's size.
  ExpectStorage(Copy, Source.GetNbBytes(), Source.GetUsesInline());
  EXPECT_NE(Copy.GetBytes(), Source.GetBytes());
  ExpectSameBits(Copy, Source);
  ExpectIndependent(Copy, Source);
}

TEST_P(ZorBitSetCopyTest, SelfAssignmentChangesNothing) {
  BitSetProbe Set = MakeSet(GetParam(), 2);
  const BitSetProbe Before(Set);
  const unsigned char* Block = Set.GetBytes();
  ZorBitSet& Base = Set;
  const ZorBitSet& Alias = Set;
  EXPECT_EQ(&(Base = Alias), &Base);
  ExpectStorage(Set, Before.GetNbBytes(), Before.GetUsesInline());
  EXPECT_EQ(Set.GetBytes(), Block);
  ExpectSameBits(Set, Before);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ZorBitSetCopyTest,
                         testing::Values(Shape::Inline, Shape::Heap8, Shape::Heap16, Shape::Heap64),
                         [](const testing::TestParamInfo<Shape>& Info) {
                           return std::string(NameOf(Info.param));
                         });

// Assignment reuses storage of the source's size in place (inline bytes or
// heap block) and otherwise takes a new heap block, so a target stays inline
// only while the source's size is 8 bytes.
struct AssignCase {
  Shape Target;
  Shape Source;
  unsigned char UsesInline; // of the target afterwards
  bool SameBlock;           // whether the target keeps its storage
};

void PrintTo(const AssignCase& Case, std::ostream* Out) {
  *Out << NameOf(Case.Target) << " from " << NameOf(Case.Source);
}

class ZorBitSetAssignTest : public testing::TestWithParam<AssignCase> {};

TEST_P(ZorBitSetAssignTest, TargetGetsSourceBitsInStorageOfItsOwn) {
  const AssignCase& Case = GetParam();
  BitSetProbe Target = MakeSet(Case.Target, 3);
  Target.SetAllBits(1); // stale bits would show
  BitSetProbe Source = MakeSet(Case.Source, 4);
  const BitSetProbe SourceBefore(Source);
  const unsigned char* OldBlock = Target.GetBytes();

  ZorBitSet& TargetBase = Target;
  EXPECT_EQ(&(TargetBase = Source), &TargetBase);
  ExpectStorage(Target, NbBytesOf(Case.Source), Case.UsesInline);
  EXPECT_EQ(Target.GetBytes() == OldBlock, Case.SameBlock);
  EXPECT_NE(Target.GetBytes(), Source.GetBytes());
  ExpectSameBits(Target, Source);
  ExpectStorage(Source, SourceBefore.GetNbBytes(), SourceBefore.GetUsesInline());
  ExpectSameBits(Source, SourceBefore);
  ExpectIndependent(Target, Source);
}

const AssignCase AssignCases[] = {
    {Shape::Inline, Shape::Inline, 1, true},  {Shape::Inline, Shape::Heap8, 1, true},
    {Shape::Inline, Shape::Heap16, 0, false}, {Shape::Heap8, Shape::Inline, 0, true},
    {Shape::Heap8, Shape::Heap8, 0, true},    {Shape::Heap16, Shape::Inline, 0, false},
    {Shape::Heap16, Shape::Heap16, 0, true},  {Shape::Heap16, Shape::Heap64, 0, false},
    {Shape::Heap64, Shape::Heap16, 0, false}, {Shape::Heap64, Shape::Heap8, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ZorBitSetAssignTest, testing::ValuesIn(AssignCases),
                         [](const testing::TestParamInfo<AssignCase>& Info) {
                           return std::string(NameOf(Info.param.Target)) + "From" +
                                  NameOf(Info.param.Source);
                         });

} // namespace
