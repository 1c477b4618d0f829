// Compiled once per case by tests/CMakeLists.txt, with warnings as errors:
// each case is one way a client may move, swap or index a typed container,
// and the test says whether it must compile cleanly or be refused.
#include "ZorMixedIndexTable.h"
#include "ZorPointerSet.h"
#include "ZorTagMap.h"

#include <utility>

struct Item {
  int Id;
};
// A client table with no data of its own, and one with some.
class PlainTable : public ZorHashTable {};
class TableWithData : public ZorHashTable {
public:
  int Lookups = 0;
};

void Case(ZorPointerSet<Item, PlainTable>& Plain, ZorPointerSet<Item, TableWithData>& WithData,
          ZorPointerSet<Item, ZorMixedIndexTable>& Mixed, ZorTagMap<ZorVertex>& Tags,
          unsigned int Tag, int Position) {
  (void)Plain, (void)WithData, (void)Mixed, (void)Tags, (void)Tag, (void)Position;
#if ZOR_CASE == 1 // moves of tables that are the library's state alone; copies of any
  ZorPointerSet<Item, PlainTable> MovedPlain(std::move(Plain));
  Plain = std::move(MovedPlain);
  ZorPointerSet<Item, ZorMixedIndexTable> MovedMixed(std::move(Mixed));
  swap(Mixed, MovedMixed);
  ZorPointerSet<Item, TableWithData> Copy(WithData);
  WithData = Copy;
  (void)Tags.GetElemAndAssoc(Position);
  (void)Tags.GetIndex(Tag);
#elif ZOR_CASE == 2
  ZorPointerSet<Item, TableWithData> Moved(std::move(WithData));
#elif ZOR_CASE == 3
  ZorPointerSet<Item, TableWithData> Other;
  WithData.swap(Other);
#elif ZOR_CASE == 4
  (void)Tags.GetElemAndAssoc(Tag); // a tag where a position is meant
#endif
}
