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
  // Copies the payload, not the links: the copy is linked afresh by the core.
  explicit ZorHashTableAtomWithAssoc(const ZorHashTableAtomWithAssoc& Other)
      : ZorHashTableAtomBase(Other.Elem), Assoc(Other.Assoc) {}
  ~ZorHashTableAtomWithAssoc() override { Assoc = nullptr; }

  ZorHashTableAtomWithAssoc& operator=(const ZorHashTableAtomWithAssoc&) = delete;

  void* Assoc;
};

#endif // ZORHASHTABLEATOMS_H
