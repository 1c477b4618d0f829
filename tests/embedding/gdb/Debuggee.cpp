// A program to stop in under GDB, with a table of three elements in scope.
#include <ZorUtilities/ZorHashTable.h>

__attribute__((noinline)) void StopHere() { asm volatile(""); }

int main() {
  int A = 0, B = 0, C = 0;
  ZorHashTable Table;
  Table.Insert(&A);
  Table.Insert(&B);
  Table.Insert(&C);
  StopHere();
  return Table.GetNbElems() == 3 ? 0 : 1;
}
