//===- HostileTables.h - Tables and iterators that break their contract -*- C++ -*-===//
//
// Test support: derived tables whose CreateNewAtom or Allocate breaks the
// contract of ZorHashTableBase.h (or, meddling with the table, may), and an iterator whose counters
// a test can set. Shared by the test that lets the library's reports end the process and the one
// whose reporter returns.
//
//===----------------------------------------------------------------------===//
#ifndef ZORTESTS_HOSTILETABLES_H
#define ZORTESTS_HOSTILETABLES_H

#include "ZorTestTables.h"

#include "ZorHashTable.h"
#include "ZorHashTableBaseIterator.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace HostileTables {

// Hands back the probe itself, a local of the inserting call.
class ProbeReturningTable : public ZorTest::Exposed<ZorHashTable> {
protected:
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    return const_cast<ZorHashTableAtomBase*>(Probe);
  }
};

// Makes atoms as the library does until Stored atoms exist, then hands back
// the one made Given-th (0-based) again.
class StoredAtomReturningTable : public ZorTest::Exposed<ZorHashTable> {
public:
  StoredAtomReturningTable(int Stored, int Given) : Stored(Stored), Given(Given) {}

protected:
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    if (static_cast<int>(Made.size()) < Stored) {
      Made.push_back(ZorHashTable::CreateNewAtom(Probe));
      return Made.back();
    }
    return Made[static_cast<std::size_t>(Given)];
  }

private:
  int Stored;
  int Given;
  mutable std::vector<ZorHashTableAtomBase*> Made;
};

// A table whose stored atoms are in reach, to be handed back by another.
class DonorTable : public ZorTest::Exposed<ZorHashTable> {
public:
  ZorHashTableAtomBase* AtomOf(const void* Element) const { return GetAtomFromElem(Element); }
};

// Makes atoms as the library does until armed; armed, its next CreateNewAtom
// hands back Given, an atom another table stores for the probe's element.
class DonatedAtomTable : public ZorTest::Exposed<ZorHashTable> {
public:
  void Arm(ZorHashTableAtomBase* Atom) { Given = Atom; }

protected:
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    ZorHashTableAtomBase* const Atom = Given ? Given : ZorHashTable::CreateNewAtom(Probe);
    Given = nullptr;
    return Atom;
  }

private:
  mutable ZorHashTableAtomBase* Given = nullptr;
};

// Hands back the array in use for every array after the first.
class ArrayInUseTable : public ZorTest::Exposed<ZorHashTable> {
protected:
  ZorHashTableAtomBase** Allocate(int Count) const override {
    return Buckets ? Buckets : ZorHashTable::Allocate(Count);
  }
};

// The first CreateNewAtom inserts Nested further elements into its own
// table, all in the chain of the first element, 1.
class ReentrantTable : public ZorTest::Exposed<ZorHashTable> {
public:
  explicit ReentrantTable(int Nested) : Nested(Nested) {}

protected:
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    if (!Done) {
      Done = true;
      auto* Self = const_cast<ReentrantTable*>(this);
      for (std::uintptr_t E = 1; E <= static_cast<std::uintptr_t>(Nested); ++E)
        Self->Insert(ZorTest::Ptr(1 + 31 * E));
    }
    return ZorHashTable::CreateNewAtom(Probe);
  }

private:
  int Nested;
  mutable bool Done = false;
};

// Makes atoms as the library does until armed. Armed, its next CreateNewAtom
// first inserts Added and removes Removed in its own table, then hands back
// the stored atom of Given (to be the probe's element, which the core checks)
// or, with Given null, a new atom. With as many added as removed, the counts,
// the array and its size are as before.
class MeddlingTable : public ZorTest::Exposed<ZorHashTable> {
public:
  void Arm(std::vector<const void*> Add, std::vector<const void*> Remove, const void* Give) {
    Added = std::move(Add);
    Removed = std::move(Remove);
    Given = Give;
    Armed = true;
  }

protected:
  ZorHashTableAtomBase* CreateNewAtom(const ZorHashTableAtomBase* Probe) const override {
    if (!Armed)
      return ZorHashTable::CreateNewAtom(Probe);
    Armed = false;
    auto* Self = const_cast<MeddlingTable*>(this);
    for (const void* E : Added)
      Self->Insert(E);
    for (const void* E : Removed)
      Self->Remove(E);
    return Given ? GetAtomFromElem(Given) : ZorHashTable::CreateNewAtom(Probe);
  }

private:
  std::vector<const void*> Added;
  std::vector<const void*> Removed;
  const void* Given = nullptr;
  mutable bool Armed = false;
};

// An iterator of the library's base class, with its counters in reach.
class CounterIterator : public ZorHashTableBaseIterator {
public:
  explicit CounterIterator(const ZorHashTableBase* Table) : ZorHashTableBaseIterator(Table) {}
  void SetRefCount(int Count) { RefCount = Count; }
  void SetPosition(int At) { Position = At; }
  int GetPosition() const { return Position; }
  void Advance() { ZorHashTableBaseIterator::operator++(1); }
  bool AtEnd() const { return End() != 0; }
};

} // namespace HostileTables

#endif // ZORTESTS_HOSTILETABLES_H
