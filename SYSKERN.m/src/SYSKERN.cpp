//===- SYSKERN.cpp - Fatal-error reporting ---------------------------------===//
#include "SYSKERN.h"

#include <cstdio>
#include <cstdlib>

// Joins what it prints with single spaces, so skipped nulls leave no gap: "A", three nulls,
// "f.cpp" and 7 give "A f.cpp 7".
void KivFatalError(const char* Message, const char* Text1, const char* Text2, const char* Text3,
                   const char* File, int Line) {
  const char* Texts[] = {Message, Text1, Text2, Text3, File};
  bool First = true;
  for (const char* Text : Texts) {
    if (!Text)
      continue;
    std::fprintf(stderr, First ? "%s" : " %s", Text);
    First = false;
  }
  std::fprintf(stderr, First ? "%d\n" : " %d\n", Line);
  // Must precede std::abort(), which need not flush open streams.
  std::fflush(stderr);
  std::abort();
}
