//===- VirtualSlotTest.cpp - Vtable slot of every virtual operation -------===//
//
// Clients call the tables and iterators through vtables laid out by their own
// compiler from our headers, so each virtual operation must keep its slot.
// Under the Itanium C++ ABI a pointer to a virtual member holds 1 + the byte
// offset of its slot (ARM's variant, aarch64 included: the offset itself,
// with the virtual flag in the adjustment's low bit), which tells the prefix
// and postfix operator++ apart where the compiler's class dump
// (CheckVirtualSlots.py) names both alike.
// Slot 0 and 1 are the destructor pair; the operations follow from slot 2.
//
//===----------------------------------------------------------------------===//
#include "ZorHashTable.h"
#include "ZorHashTableIterator.h"
#include "ZorHashTableIteratorImpl.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorHashTableWithAssocIterator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

// The vtable slot a pointer to a virtual member designates, or -1 when it
// designates a non-virtual member.
template <typename MemberPointer> long SlotOf(MemberPointer Pointer) {
  struct ItaniumMemberPointer {
    std::uintptr_t Ptr;
    std::ptrdiff_t Adj;
  } Representation;
  static_assert(sizeof(MemberPointer) == sizeof(Representation), "Itanium member pointer");
  std::memcpy(&Representation, &Pointer, sizeof(Representation));
#if defined(__arm__) || defined(__aarch64__)
  if ((Representation.Adj & 1) == 0)
    return -1;
  return static_cast<long>(Representation.Ptr / sizeof(void*));
#else
  if ((Representation.Ptr & 1u) == 0)
    return -1;
  return static_cast<long>((Representation.Ptr - 1) / sizeof(void*));
#endif
}

struct SlotCase {
  const char* Operation;
  long Slot;
  long Expected;
};

std::ostream& operator<<(std::ostream& Out, const SlotCase& Case) { return Out << Case.Operation; }

// Derived probes name the protected operations.
class TableProbe : public ZorHashTableBase {
public:
  static std::vector<SlotCase> Cases() {
    return {{"ZorHashTableBase::Contains", SlotOf(&TableProbe::Contains), 2},
            {"ZorHashTableBase::Remove", SlotOf(&TableProbe::Remove), 3},
            {"ZorHashTableBase::Allocate", SlotOf(&TableProbe::Allocate), 4},
            {"ZorHashTableBase::CreateNewAtom", SlotOf(&TableProbe::CreateNewAtom), 5},
            {"ZorHashTableBase::EvalIndex", SlotOf(&TableProbe::EvalIndex), 6}};
  }
};

template <typename Table> class ConcreteTableProbe : public Table {
public:
  static std::vector<SlotCase> Cases(const char* Contains, const char* Remove, const char* Allocate,
                                     const char* CreateNewAtom) {
    return {{Contains, SlotOf(&ConcreteTableProbe::Contains), 2},
            {Remove, SlotOf(&ConcreteTableProbe::Remove), 3},
            {Allocate, SlotOf(&ConcreteTableProbe::Allocate), 4},
            {CreateNewAtom, SlotOf(&ConcreteTableProbe::CreateNewAtom), 5}};
  }
};

class BaseIteratorProbe : public ZorHashTableBaseIterator {
public:
  using Prefix = void (ZorHashTableBaseIterator::*)();
  using Postfix = void (ZorHashTableBaseIterator::*)(int);
  static std::vector<SlotCase> Cases() {
    return {{"ZorHashTableBaseIterator::operator++()",
             SlotOf(static_cast<Prefix>(&BaseIteratorProbe::operator++)), 2},
            {"ZorHashTableBaseIterator::operator++(int)",
             SlotOf(static_cast<Postfix>(&BaseIteratorProbe::operator++)), 3}};
  }
};

// ZorHashTableIterator and its implementation share the layout.
template <typename Iterator>
std::vector<SlotCase> IteratorCases(const char* Prefix, const char* Postfix, const char* Begin,
                                    const char* End, const char* GetElem) {
  return {{Prefix, SlotOf(static_cast<void (Iterator::*)()>(&Iterator::operator++)), 2},
          {Postfix, SlotOf(static_cast<void (Iterator::*)(int)>(&Iterator::operator++)), 3},
          {Begin, SlotOf(&Iterator::Begin), 4},
          {End, SlotOf(&Iterator::End), 5},
          {GetElem, SlotOf(&Iterator::GetElem), 6}};
}

// Slot 3 stays the base's postfix advance, which this interface hides.
template <typename Iterator>
std::vector<SlotCase> AssocIteratorCases(const char* Prefix, const char* Begin, const char* End,
                                         const char* GetElem, const char* GetAssoc,
                                         const char* GetElemAndAssoc) {
  return {{Prefix, SlotOf(&Iterator::operator++), 2},
          {Begin, SlotOf(&Iterator::Begin), 4},
          {End, SlotOf(&Iterator::End), 5},
          {GetElem, SlotOf(&Iterator::GetElem), 6},
          {GetAssoc, SlotOf(&Iterator::GetAssoc), 7},
          {GetElemAndAssoc, SlotOf(&Iterator::GetElemAndAssoc), 8}};
}

std::vector<SlotCase> AllCases() {
  std::vector<SlotCase> Cases;
  auto Append = [&Cases](std::vector<SlotCase> More) {
    Cases.insert(Cases.end(), More.begin(), More.end());
  };
  Append(TableProbe::Cases());
  Append(ConcreteTableProbe<ZorHashTable>::Cases("ZorHashTable::Contains", "ZorHashTable::Remove",
                                                 "ZorHashTable::Allocate",
                                                 "ZorHashTable::CreateNewAtom"));
  Append(ConcreteTableProbe<ZorHashTableWithAssoc>::Cases(
      "ZorHashTableWithAssoc::Contains", "ZorHashTableWithAssoc::Remove",
      "ZorHashTableWithAssoc::Allocate", "ZorHashTableWithAssoc::CreateNewAtom"));
  Append(BaseIteratorProbe::Cases());
  Append(IteratorCases<ZorHashTableIterator>(
      "ZorHashTableIterator::operator++()", "ZorHashTableIterator::operator++(int)",
      "ZorHashTableIterator::Begin", "ZorHashTableIterator::End", "ZorHashTableIterator::GetElem"));
  Append(IteratorCases<ZorHashTableIteratorImpl>(
      "ZorHashTableIteratorImpl::operator++()", "ZorHashTableIteratorImpl::operator++(int)",
      "ZorHashTableIteratorImpl::Begin", "ZorHashTableIteratorImpl::End",
      "ZorHashTableIteratorImpl::GetElem"));
  Append(AssocIteratorCases<ZorHashTableWithAssocIterator>(
      "ZorHashTableWithAssocIterator::operator++()", "ZorHashTableWithAssocIterator::Begin",
      "ZorHashTableWithAssocIterator::End", "ZorHashTableWithAssocIterator::GetElem",
      "ZorHashTableWithAssocIterator::GetAssoc", "ZorHashTableWithAssocIterator::GetElemAndAssoc"));
  Append(AssocIteratorCases<ZorHashTableWithAssocIteratorImpl>(
      "ZorHashTableWithAssocIteratorImpl::operator++()", "ZorHashTableWithAssocIteratorImpl::Begin",
      "ZorHashTableWithAssocIteratorImpl::End", "ZorHashTableWithAssocIteratorImpl::GetElem",
      "ZorHashTableWithAssocIteratorImpl::GetAssoc",
      "ZorHashTableWithAssocIteratorImpl::GetElemAndAssoc"));
  return Cases;
}

class VirtualSlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(VirtualSlotTest, OperationKeepsItsSlot) {
#if !defined(__x86_64__) && !defined(__i386__) && !defined(__arm__) && !defined(__aarch64__)
  GTEST_SKIP() << "member pointer layout read here is that of x86 and ARM Itanium ABI targets";
#endif
  EXPECT_EQ(GetParam().Slot, GetParam().Expected) << GetParam().Operation;
}

INSTANTIATE_TEST_SUITE_P(TablesAndIterators, VirtualSlotTest, ::testing::ValuesIn(AllCases()));

} // namespace
