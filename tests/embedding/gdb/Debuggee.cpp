// A program to stop in under GDB: a table of three elements and a typed set
// of two, seen through reference parameters.
#include <ZorUtilities/ZorHashTable.h>
#include <ZorUtilities/ZorPointerSet.h>

__attribute__((noinline)) void StopHere() { asm volatile(""); }

__attribute__((noinline)) int Inspect(const ZorHashTable& Table, const ZorPointerSet<int>& Set) {
  StopHere();
  return Table.GetNbElems() + Set.GetNbElems();
}

int main() {
  int A = 0, B = 0, C = 0;
  ZorHashTable Table;
  Table.Insert(&A);
  Table.Insert(&B);
  Table.Insert(&C);
  ZorPointerSet<int> Set;
  Set.Insert(&A);
  Set.Insert(&B);
  return Inspect(Table, Set) == 5 ? 0 : 1;
}
