//===- ZorTagHashTablesTest.cpp - Vertices and faces by 32-bit tag ---------===//
//
// The tag forms of ZorVertexTagVertexHashTable and ZorFaceTagFaceHashTable,
// run as one typed suite over both: the widening of a tag to its element
// (tag 0 is the null element, 2^32 - 1 is not sign-extended), the first
// pointer kept on a repeated Insert, and the inherited interface seen through
// tags. The core behaviour shared with every table is in
// ZorHashTableCoreTest.cpp.
//
//===----------------------------------------------------------------------===//
#include "ZorTestAssertions.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTableUtilities.h"
#include "ZorHashTableWithAssocIterator.h"
#include "ZorVertexTagVertexHashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ZorTest::Ptr;

namespace {

template <class Adapter> class TagTableTest : public ::testing::Test {
protected:
  using Pointee = typename Adapter::Pointee;
  // Vertices and faces are never dereferenced: any pointer value serves.
  static Pointee* Object(std::uintptr_t Value) { return reinterpret_cast<Pointee*>(Value); }
  Pointee* Lookup(unsigned int Tag) const { return Adapter::Lookup(T, Tag); }

  typename Adapter::Table T;
};

using TagTables = ::testing::Types<ZorTest::VertexTagTable, ZorTest::FaceTagTable>;
TYPED_TEST_SUITE(TagTableTest, TagTables, ZorTest::AdapterNames);

TYPED_TEST(TagTableTest, RepeatedInsertKeepsTheFirstPointerAndRemoveIsFinal) {
  EXPECT_FALSE(this->T.Contains(5));
  EXPECT_EQ(this->Lookup(5), nullptr);

  this->T.Insert(7, this->Object(0x70));
  this->T.Insert(7, this->Object(0x71));
  EXPECT_EQ(this->Lookup(7), this->Object(0x70));
  EXPECT_EQ(this->T.GetNbElems(), 1);

  this->T.Insert(9, nullptr);
  EXPECT_TRUE(this->T.Contains(9)) << "Contains tells a null pointer from an absent tag";
  EXPECT_EQ(this->Lookup(9), nullptr);

  this->T.Remove(7);
  EXPECT_FALSE(this->T.Contains(7));
  EXPECT_EQ(this->Lookup(7), nullptr);
  this->T.Remove(7);
  this->T.Remove(8);
  EXPECT_EQ(this->T.GetNbElems(), 1);
  EXPECT_TRUE(this->T.Contains(9));
}

TYPED_TEST(TagTableTest, ExtremeTagsAreDistinctKeysWidenedWithZeros) {
  const unsigned int Tags[] = {0u,          1u,          30u,         31u,         62u,
                               0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  const int NbTags = static_cast<int>(sizeof(Tags) / sizeof(Tags[0]));
  for (unsigned int Tag : Tags)
    this->T.Insert(Tag, this->Object(std::uintptr_t{0x1000} + Tag));
  ASSERT_EQ(this->T.GetNbElems(), NbTags);
  for (int Position = 1; Position <= NbTags; ++Position) {
    const unsigned int Tag = Tags[Position - 1];
    EXPECT_EQ(this->Lookup(Tag), this->Object(std::uintptr_t{0x1000} + Tag)) << Tag;
    void* Element = nullptr;
    ASSERT_TRUE(this->T.GetElem(Position, Element));
    EXPECT_EQ(ZorTest::Value(Element), std::uintptr_t{Tag}) << "zero-extended";
    EXPECT_EQ(ZorHashTableUtilities::CastPointerToKivULONG32(Element), Tag);
  }

  this->T.Remove(0xFFFFFFFFu);
  EXPECT_FALSE(this->T.Contains(0xFFFFFFFFu));
  EXPECT_EQ(this->Lookup(0xFFFFFFFFu), nullptr);
  for (int Index = 0; Index + 1 < NbTags; ++Index) {
    const unsigned int Tag = Tags[Index];
    EXPECT_EQ(this->Lookup(Tag), this->Object(std::uintptr_t{0x1000} + Tag)) << Tag;
  }
  EXPECT_EQ(this->T.GetNbElems(), NbTags - 1);
}

TYPED_TEST(TagTableTest, InheritedInterfaceSeesTagsInInsertionOrder) {
  this->T.Insert(5, this->Object(0xA));
  this->T.Insert(3, this->Object(0xB));
  this->T.Insert(9, this->Object(0xC));
  void* Element = nullptr;
  ASSERT_TRUE(this->T.GetElem(1, Element));
  EXPECT_EQ(Element, Ptr(5));
  void* Assoc = nullptr;
  ASSERT_TRUE(this->T.GetAssoc(2, Assoc));
  EXPECT_EQ(Assoc, this->Object(0xB));
  EXPECT_EQ(this->T.GetIndex(Ptr(9), nullptr), 3);

  ZorHashTableWithAssocIterator* It = this->T.GetIterator();
  std::vector<std::uintptr_t> Walk;
  for (; !It->End(); ++*It) {
    Walk.push_back(ZorTest::Value(It->GetElem()));
    EXPECT_EQ(It->GetAssoc(), this->Lookup(static_cast<unsigned int>(Walk.back())));
  }
  It->Release();
  EXPECT_EQ(Walk, (std::vector<std::uintptr_t>{5, 3, 9}));

  EXPECT_TRUE(this->T.ModifyAssoc(Ptr(3), this->Object(0xD)));
  EXPECT_EQ(this->Lookup(3), this->Object(0xD));
}

TEST(TagTablesTest, VertexAndFaceTablesAreSeparate) {
  ZorVertexTagVertexHashTable Vertices;
  ZorFaceTagFaceHashTable Faces;
  auto* V = reinterpret_cast<const ZorVertex*>(std::uintptr_t{0x100});
  auto* F = reinterpret_cast<const ZorFace*>(std::uintptr_t{0x200});
  Vertices.Insert(4, V);
  Faces.Insert(4, F);
  Faces.Insert(6, F);
  EXPECT_EQ(Vertices.GetVertexFromTag(4), V);
  EXPECT_EQ(Faces.GetFaceFromTag(4), F);
  EXPECT_FALSE(Vertices.Contains(6));
  Vertices.Remove(4);
  EXPECT_TRUE(Faces.Contains(4));
  EXPECT_EQ(Vertices.GetNbElems(), 0);
  EXPECT_EQ(Faces.GetNbElems(), 2);
}

// The tag forms call the table with associated values directly: an override
// of the element forms in a derived class leaves them alone.
class OverridingVertexTable : public ZorVertexTagVertexHashTable {
public:
  unsigned char Contains(const void*) const override { return 0; }
  void Remove(const void*) override {}
};

TEST(TagTablesTest, TagFormsBypassOverridesOfTheElementForms) {
  OverridingVertexTable Derived;
  ZorVertexTagVertexHashTable& T = Derived;
  const ZorHashTableBase& Base = Derived;
  T.Insert(7, nullptr);
  EXPECT_FALSE(Base.Contains(Ptr(7))) << "the override is in effect";
  EXPECT_TRUE(T.Contains(7));
  T.Remove(7);
  EXPECT_FALSE(T.Contains(7));
}

} // namespace
