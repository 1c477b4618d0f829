//===- HostileTables.h - Tables and iterators that break their contract -*- C++ -*-===//
//
// Test support: derived tables whose CreateNewAtom or Allocate breaks the
// contract of ZorHashTableBase.h, and an iterator whose counters a test can
// set. Shared by the test that lets the library's reports end the process
// and the one whose reporter returns.
//
//===----------------------------------------------------------------------===//
#ifndef ZORTESTS_HOSTILETABLES_H
#define ZORTESTS_HOSTILETABLES_H

#include "ZorTestTables.h"

#include "ZorHashTable.h"
#include "ZorHashTableBaseIterator.h"

#include <cstdint>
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
