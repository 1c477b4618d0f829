// A client of ZorUtilities as an embedding or packaging user writes it: both
// include forms, the version header, a table walked in insertion order, and
// the typed layer, which needs C++17 (the level the package asks for).
#include "ZorHashTable.h"
#include "ZorUtilitiesVersion.h"
#include <ZorUtilities/ZorHashTableIterator.h>
#include <ZorUtilities/ZorPointerSet.h>
#include <ZorUtilities/ZorUtilitiesVersion.h>

#include <cstdio>
#include <cstring>

// A parent with a Debug (or no) build type compiles its own code without
// NDEBUG; a library that forced its own build type on the parent shows here.
#if defined(ZOR_CLIENT_FORBID_NDEBUG) && defined(NDEBUG)
#error "NDEBUG is defined: the parent's build type was replaced"
#endif

static_assert(ZORUTILITIES_VERSION == ZORUTILITIES_VERSION_MAJOR * 1000000 +
                                          ZORUTILITIES_VERSION_MINOR * 1000 +
                                          ZORUTILITIES_VERSION_PATCH,
              "the comparable version number");
#if ZORUTILITIES_VERSION < ZORUTILITIES_MAKE_VERSION(1, 0, 0)
#error "the version is usable in #if"
#endif

int main() {
  if (std::strcmp(ZORUTILITIES_VERSION_STRING, ZOR_CLIENT_EXPECTED_VERSION) != 0) {
    std::printf("version header says %s, the project is %s\n", ZORUTILITIES_VERSION_STRING,
                ZOR_CLIENT_EXPECTED_VERSION);
    return 1;
  }
  int A = 0, B = 0, C = 0;
  ZorHashTable Table;
  Table.Insert(&C);
  Table.Insert(&A);
  Table.Insert(&B);
  Table.Remove(&A);
  const void* Expected[] = {&C, &B};
  int Position = 0;
  ZorHashTableIterator* It = Table.GetIterator();
  for (; !It->End(); ++*It, ++Position) {
    if (Position >= 2 || It->GetElem() != Expected[Position]) {
      std::printf("wrong element at position %d\n", Position + 1);
      It->Release();
      return 1;
    }
  }
  It->Release();
  ZorPointerSet<int> Typed;
  if (Position != 2 || Table.GetIndex(&B) != 2 || !Typed.Insert(&A) || !Typed.Contains(&A)) {
    std::printf("wrong count or position\n");
    return 1;
  }
  std::printf("client: ZorUtilities %s, 2 elements in insertion order\n",
              ZORUTILITIES_VERSION_STRING);
  return 0;
}
