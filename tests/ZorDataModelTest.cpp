//===- ZorDataModelTest.cpp - Object layout under each data model ---------===//
//
// Clients create tables, iterators and bit sets with their own compiler from
// our headers, so the size, alignment and field offsets of every exported
// class are part of the binary interface of each platform. This states them
// for the three data models the library is built and tested for:
//
//   LP64   64-bit Linux (x86-64, aarch64): long and pointers 64-bit
//   LLP64  Windows x64: long 32-bit, pointers 64-bit
//   ILP32  32-bit x86 Linux: int, long and pointers 32-bit
//
// The internal atoms are listed too: their size is what each element costs.
//
//===----------------------------------------------------------------------===//
#include "ZorAtomLayout.h"
#include "ZorBitSet.h"
#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableAtoms.h"
#include "ZorHashTableBaseIterator.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>

namespace {

enum class DataModel { LP64, LLP64, ILP32 };

constexpr DataModel Current = sizeof(void*) == 4  ? DataModel::ILP32
                              : sizeof(long) == 4 ? DataModel::LLP64
                                                  : DataModel::LP64;
static_assert(sizeof(int) == 4 && sizeof(KivULONG32) == 4, "32-bit int in every data model");
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "32- or 64-bit pointers");

// A figure under each data model.
struct PerModel {
  std::ptrdiff_t LP64;
  std::ptrdiff_t LLP64;
  std::ptrdiff_t ILP32;

  std::ptrdiff_t Here() const {
    return Current == DataModel::ILP32 ? ILP32 : Current == DataModel::LLP64 ? LLP64 : LP64;
  }
};

struct LayoutCase {
  const char* What;
  std::ptrdiff_t Actual;
  PerModel Expected;
};

std::ostream& operator<<(std::ostream& Out, const LayoutCase& Case) { return Out << Case.What; }

template <typename Object, typename Field>
std::ptrdiff_t OffsetIn(const Object& Whole, const Field& Part) {
  return reinterpret_cast<const char*>(&Part) - reinterpret_cast<const char*>(&Whole);
}

// Derived probes name the protected fields.
class TableProbe : public ZorHashTable {
public:
  std::ptrdiff_t HashTableSizeAt() const { return OffsetIn(*this, HashTableSize); }
  std::ptrdiff_t NbElemsAt() const { return OffsetIn(*this, NbElems); }
  std::ptrdiff_t BucketsAt() const { return OffsetIn(*this, Buckets); }
  std::ptrdiff_t FirstAtomAt() const { return OffsetIn(*this, FirstAtom); }
  std::ptrdiff_t LastAtomAt() const { return OffsetIn(*this, LastAtom); }
};

class IteratorProbe : public ZorHashTableBaseIterator {
public:
  IteratorProbe() : ZorHashTableBaseIterator(nullptr) {}
  ~IteratorProbe() override = default;
  std::ptrdiff_t RefCountAt() const { return OffsetIn(*this, RefCount); }
  std::ptrdiff_t PositionAt() const { return OffsetIn(*this, Position); }
  std::ptrdiff_t TableAt() const { return OffsetIn(*this, Table); }
  std::ptrdiff_t CurrentAtomAt() const { return OffsetIn(*this, CurrentAtom); }
};

class BitSetProbe : public ZorBitSet {
public:
  std::ptrdiff_t InlineBytesAt() const { return OffsetIn(*this, InlineBytes); }
  std::ptrdiff_t BytesAt() const { return OffsetIn(*this, Bytes); }
  std::ptrdiff_t NbBytesAt() const { return OffsetIn(*this, NbBytes); }
  std::ptrdiff_t UsesInlineAt() const { return OffsetIn(*this, UsesInline); }
};

#define ZOR_SIZE(Type) "sizeof(" #Type ")", sizeof(Type)
#define ZOR_ALIGN(Type) "alignof(" #Type ")", alignof(Type)

TEST(DataModelTest, SizesAndAlignments) {
  const LayoutCase Cases[] = {
      // The table record: vtable pointer, two ints, three pointers.
      {ZOR_SIZE(ZorHashTableBase), {40, 40, 24}},
      {ZOR_ALIGN(ZorHashTableBase), {8, 8, 4}},
      // The concrete tables add no field.
      {ZOR_SIZE(ZorHashTable), {40, 40, 24}},
      {ZOR_SIZE(ZorHashTableWithAssoc), {40, 40, 24}},
      {ZOR_SIZE(ZorVertexTagVertexHashTable), {40, 40, 24}},
      {ZOR_SIZE(ZorFaceTagFaceHashTable), {40, 40, 24}},
      // The iterator record: vtable pointer, two ints, two pointers.
      {ZOR_SIZE(ZorHashTableBaseIterator), {32, 32, 20}},
      {ZOR_ALIGN(ZorHashTableBaseIterator), {8, 8, 4}},
      {ZOR_SIZE(ZorHashTableIterator), {32, 32, 20}},
      {ZOR_SIZE(ZorHashTableWithAssocIterator), {32, 32, 20}},
      // Eight inline bytes, a pointer, an int and a byte, padded.
      {ZOR_SIZE(ZorBitSet), {24, 24, 20}},
      {ZOR_ALIGN(ZorBitSet), {8, 8, 4}},
      // Internal atoms: vtable pointer, element, four links (and Assoc).
      {ZOR_SIZE(ZorHashTableAtomBase), {48, 48, 24}},
      {ZOR_SIZE(ZorHashTableAtomWithAssoc), {56, 56, 28}},
  };
  for (const LayoutCase& Case : Cases)
    EXPECT_EQ(Case.Actual, Case.Expected.Here()) << Case;
}

TEST(DataModelTest, FieldOffsets) {
  const TableProbe Table;
  const IteratorProbe Iterator;
  const BitSetProbe Bits;
  const LayoutCase Cases[] = {
      {"ZorHashTableBase::HashTableSize", Table.HashTableSizeAt(), {8, 8, 4}},
      {"ZorHashTableBase::NbElems", Table.NbElemsAt(), {12, 12, 8}},
      {"ZorHashTableBase::Buckets", Table.BucketsAt(), {16, 16, 12}},
      {"ZorHashTableBase::FirstAtom", Table.FirstAtomAt(), {24, 24, 16}},
      {"ZorHashTableBase::LastAtom", Table.LastAtomAt(), {32, 32, 20}},
      {"ZorHashTableBaseIterator::RefCount", Iterator.RefCountAt(), {8, 8, 4}},
      {"ZorHashTableBaseIterator::Position", Iterator.PositionAt(), {12, 12, 8}},
      {"ZorHashTableBaseIterator::Table", Iterator.TableAt(), {16, 16, 12}},
      {"ZorHashTableBaseIterator::CurrentAtom", Iterator.CurrentAtomAt(), {24, 24, 16}},
      {"ZorBitSet::InlineBytes", Bits.InlineBytesAt(), {0, 0, 0}},
      {"ZorBitSet::Bytes", Bits.BytesAt(), {8, 8, 8}},
      {"ZorBitSet::NbBytes", Bits.NbBytesAt(), {16, 16, 12}},
      {"ZorBitSet::UsesInline", Bits.UsesInlineAt(), {20, 20, 16}},
  };
  for (const LayoutCase& Case : Cases)
    EXPECT_EQ(Case.Actual, Case.Expected.Here()) << Case;
}

// The typed layer reads atoms by its own statement of their layout
// (ZorAtomLayout.h): each word where the library's atom has it, and the
// loads give the fields.
TEST(DataModelTest, TheTypedLayerReadsTheAtomsAsTheLibraryLaysThemOut) {
  ZorHashTableAtomWithAssoc Links[4] = {{nullptr, nullptr}, {nullptr, nullptr},
                                        {nullptr, nullptr}, {nullptr, nullptr}};
  int Element = 0;
  int Value = 0;
  ZorHashTableAtomWithAssoc Atom(&Element, &Value, &Links[1], &Links[2]);
  Atom.PrevInBucket = &Links[0];
  Atom.NextInOrder = &Links[3];
  using namespace ZorAtomLayout;
  const struct {
    const char* What;
    std::ptrdiff_t Actual;
    Slot Expected;
  } Cases[] = {
      {"Elem", OffsetIn(Atom, Atom.Elem), Elem},
      {"PrevInBucket", OffsetIn(Atom, Atom.PrevInBucket), PrevInBucket},
      {"NextInBucket", OffsetIn(Atom, Atom.NextInBucket), NextInBucket},
      {"PrevInOrder", OffsetIn(Atom, Atom.PrevInOrder), PrevInOrder},
      {"NextInOrder", OffsetIn(Atom, Atom.NextInOrder), NextInOrder},
      {"Assoc", OffsetIn(Atom, Atom.Assoc), Assoc},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Actual, static_cast<std::ptrdiff_t>(Case.Expected * sizeof(void*))) << Case.What;
  EXPECT_EQ(ElemOf(&Atom), &Element);
  EXPECT_EQ(AssocOf(&Atom), &Value);
  EXPECT_EQ(PrevOf(&Atom), &Links[2]);
  EXPECT_EQ(NextOf(&Atom), &Links[3]);
}

} // namespace
