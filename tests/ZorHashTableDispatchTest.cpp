//===- ZorHashTableDispatchTest.cpp - Recognising the library's own operations -===//
//
// The tables run an operation inline only when the table's EvalIndex (and,
// for an insertion, its CreateNewAtom) is the library's own, read from the
// object's vtable. Losing that recognition changes no result, only the speed,
// so no behavioural test would notice: these tests pin it. The library's four
// tables, and a table derived from them that overrides nothing, are
// recognised; a table that overrides EvalIndex or CreateNewAtom is not, for
// the operation it overrides. (The instruction-count gate of the benchmarks
// checks that the recognised tables do run inline.)
//
//===----------------------------------------------------------------------===//
#include "ZorHashTableAtoms.h"

#include "ZorFaceTagFaceHashTable.h"
#include "ZorHashTable.h"
#include "ZorHashTableWithAssoc.h"
#include "ZorVertexTagVertexHashTable.h"

#include "ZorHashTableCore.h"
#include "ZorHashTableDispatch.h"
#include "ZorHashTablePlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#if defined(__unix__) || defined(__APPLE__)
#include <dlfcn.h>
#define ZOR_TEST_HAVE_DLSYM 1
#endif

namespace {

// Tables as a client library derives them.
struct PlainSet : ZorHashTable {};
struct IndexSet : ZorHashTable {
  int EvalIndex(const void* Element) const override { return ZorHashTable::EvalIndex(Element); }
};
struct AtomSet : ZorHashTable {
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    return ZorHashTable::CreateNewAtom(Probe);
  }
};
struct PlainAssoc : ZorHashTableWithAssoc {};
struct IndexAssoc : ZorHashTableWithAssoc {
  int EvalIndex(const void* Element) const override {
    return ZorHashTableWithAssoc::EvalIndex(Element);
  }
};
struct AtomAssoc : ZorHashTableWithAssoc {
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    return ZorHashTableWithAssoc::CreateNewAtom(Probe);
  }
};

// Whose CreateNewAtom the table's vtable holds.
enum class Atoms { Set, Assoc, Override };

struct Case {
  const char* Name;
  // A table holding one element, so that its bucket array exists.
  std::function<std::unique_ptr<ZorHashTableBase>()> Make;
  bool OwnIndex;
  Atoms Kind;
};

const void* const Element = &Element;

template <class Table> std::unique_ptr<ZorHashTableBase> MakeSet() {
  auto T = std::make_unique<Table>();
  T->Insert(Element);
  return T;
}
template <class Table> std::unique_ptr<ZorHashTableBase> MakeAssoc() {
  auto T = std::make_unique<Table>();
  T->Insert(Element, Element);
  return T;
}
template <class Table, class Pointee> std::unique_ptr<ZorHashTableBase> MakeTag() {
  auto T = std::make_unique<Table>();
  T->Insert(7u, static_cast<const Pointee*>(Element));
  return T;
}

const Case Cases[] = {
    {"ZorHashTable", MakeSet<ZorHashTable>, true, Atoms::Set},
    {"ZorHashTableWithAssoc", MakeAssoc<ZorHashTableWithAssoc>, true, Atoms::Assoc},
    {"ZorVertexTagVertexHashTable", MakeTag<ZorVertexTagVertexHashTable, ZorVertex>, true,
     Atoms::Assoc},
    {"ZorFaceTagFaceHashTable", MakeTag<ZorFaceTagFaceHashTable, ZorFace>, true, Atoms::Assoc},
    {"set deriving without overrides", MakeSet<PlainSet>, true, Atoms::Set},
    {"assoc deriving without overrides", MakeAssoc<PlainAssoc>, true, Atoms::Assoc},
    {"set overriding EvalIndex", MakeSet<IndexSet>, false, Atoms::Set},
    {"assoc overriding EvalIndex", MakeAssoc<IndexAssoc>, false, Atoms::Assoc},
    {"set overriding CreateNewAtom", MakeSet<AtomSet>, true, Atoms::Override},
    {"assoc overriding CreateNewAtom", MakeAssoc<AtomAssoc>, true, Atoms::Override},
};

TEST(ZorHashTableDispatchTest, OwnOperationsAreRecognisedAndOverridesAreNot) {
#if !ZOR_HASH_TABLE_VTABLE_CHECK
  GTEST_SKIP() << "the vtable check is compiled out on this ABI: every table takes the general "
                  "path";
#elif defined(_WIN32)
  GTEST_SKIP() << "a client of the DLL sees the library's functions at its import stubs, not at "
                  "the addresses the DLL's vtables hold: the library's view cannot be read from "
                  "here";
#else
  namespace Dispatch = ZorHashTableDispatch;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::unique_ptr<ZorHashTableBase> T = C.Make();
    EXPECT_EQ(Dispatch::HasOwnIndex(*T), C.OwnIndex);
    EXPECT_EQ(ZorHashTableCore::LooksUpInline(*T), C.OwnIndex);
    // The set's atom and the assoc atom differ: neither table may be taken
    // for the other.
    EXPECT_EQ(Dispatch::HasOwnCreateNewAtom(*T, Dispatch::OwnCreateNewAtom<ZorHashTable>()),
              C.Kind == Atoms::Set);
    EXPECT_EQ(
        Dispatch::HasOwnCreateNewAtom(*T, Dispatch::OwnCreateNewAtom<ZorHashTableWithAssoc>()),
        C.Kind == Atoms::Assoc);
  }
#endif
}

// A table without its bucket array looks up on the general path, which
// answers an empty table; the inline path has a single way to miss.
TEST(ZorHashTableDispatchTest, EmptyTableLooksUpOnTheGeneralPath) {
  const ZorHashTable Empty;
  EXPECT_FALSE(ZorHashTableCore::LooksUpInline(Empty));
}

// Each entry of the dispatch header's table names the function whose address
// is recognised: under g++ the address comes from the class and member, not
// the symbol, so only the dynamic linker's answer for the symbol checks the
// mangled name there.
TEST(ZorHashTableDispatchTest, EverySymbolOfTheTableIsTheOperationItNames) {
#if !ZOR_HASH_TABLE_VTABLE_CHECK || !defined(ZOR_TEST_HAVE_DLSYM)
  GTEST_SKIP() << "no vtable check, or no dlsym, on this platform";
#else
  struct Entry {
    const char* Symbol;
    ZorHashTableDispatch::Operation Address;
  };
#define ZOR_TEST_ENTRY(Class, Member, Symbol)                                                      \
  Entry{Symbol, ZorHashTableDispatch::Own##Member<Class>()},
  const Entry Entries[] = {ZOR_HASH_TABLE_OWN_OPERATIONS(ZOR_TEST_ENTRY)};
#undef ZOR_TEST_ENTRY
  for (const Entry& E : Entries) {
    SCOPED_TRACE(E.Symbol);
    ASSERT_NE(E.Address, nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, E.Symbol), reinterpret_cast<void*>(E.Address));
  }
#endif
}

// The library's index is the plain modulo of the full pointer value, whatever
// instruction sequence the platform header chooses for it.
TEST(ZorHashTableDispatchTest, PlatformRemainderIsTheModulo) {
  const std::uintptr_t Values[] = {0, 1, 30, 31, 32, 0xFFFFFFFFu, UINTPTR_MAX, UINTPTR_MAX / 3};
  const std::uintptr_t Divisors[] = {1, 2, 31, 4096, 0x7FFFFFFFu, 0xFFFFFFFFu};
  for (const std::uintptr_t Value : Values)
    for (const std::uintptr_t Divisor : Divisors)
      EXPECT_EQ(ZorHashTablePlatform::Remainder(Value, Divisor), Value % Divisor)
          << Value << " mod " << Divisor;
}

} // namespace
