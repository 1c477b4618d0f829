//===- ZorHashTableAtoms.h - The atoms of the tables (internal) -*- C++ -*-===//
//
// The records the tables store, one per element. Internal to the library: no
// member is exported and no client names them. The core destroys atoms of any
// kind through the virtual destructor of ZorHashTableAtomBase.
//
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEATOMS_H
#define ZORHASHTABLEATOMS_H

#include "ZorUtilities.h"

class ZorHashTableAtomBase {
public:
  explicit ZorHashTableAtomBase(const void* Element)
      : Elem(Element), PrevInBucket(nullptr), NextInBucket(nullptr), PrevInOrder(nullptr),
        NextInOrder(nullptr) {}
  // An atom built with its links: the new head of a chain whose old head is
  // NextInBucket, and the last in insertion order, after PrevInOrder.
  ZorHashTableAtomBase(const void* Element, ZorHashTableAtomBase* NextInBucket,
                       ZorHashTableAtomBase* PrevInOrder)
      : Elem(Element), PrevInBucket(nullptr), NextInBucket(NextInBucket), PrevInOrder(PrevInOrder),
        NextInOrder(nullptr) {}
  virtual ~ZorHashTableAtomBase() {
    Elem = nullptr;
    PrevInBucket = NextInBucket = PrevInOrder = NextInOrder = nullptr;
  }

  ZorHashTableAtomBase(const ZorHashTableAtomBase&) = delete;
  ZorHashTableAtomBase& operator=(const ZorHashTableAtomBase&) = delete;

  const void* Elem;
  ZorHashTableAtomBase* PrevInBucket;
  ZorHashTableAtomBase* NextInBucket;
  ZorHashTableAtomBase* PrevInOrder;
  ZorHashTableAtomBase* NextInOrder;
};

class ZorHashTableAtomWithAssoc : public ZorHashTableAtomBase {
public:
  ZorHashTableAtomWithAssoc(const void* Element, const void* Associated)
      : ZorHashTableAtomBase(Element), Assoc(const_cast<void*>(Associated)) {}
  ZorHashTableAtomWithAssoc(const void* Element, const void* Associated,
                            ZorHashTableAtomBase* NextInBucket, ZorHashTableAtomBase* PrevInOrder)
      : ZorHashTableAtomBase(Element, NextInBucket, PrevInOrder),
        Assoc(const_cast<void*>(Associated)) {}
  // Copies the payload, not the links: the copy is linked afresh by the core.
  explicit ZorHashTableAtomWithAssoc(const ZorHashTableAtomWithAssoc& Other)
      : ZorHashTableAtomBase(Other.Elem), Assoc(Other.Assoc) {}
  ~ZorHashTableAtomWithAssoc() override { Assoc = nullptr; }

  ZorHashTableAtomWithAssoc& operator=(const ZorHashTableAtomWithAssoc&) = delete;

  void* Assoc;
};

#endif // ZORHASHTABLEATOMS_H
