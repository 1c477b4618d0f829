/*
 * Writes the non-null texts of a fatal error and its line number to stderr, then aborts, so it
 * never returns.
 */
#include "SYSKERN.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

void KivFatalError(const char* Message, const char* Text1, const char* Text2, const char* Text3,
                   const char* File, int Line) {
  for (const char* Text : {Message, Text1, Text2, Text3, File})
    if (Text)
      std::fprintf(stderr, "%s ", Text);
  std::fprintf(stderr, "%d (parent's SYSKERN)\n", Line);
  std::abort();
}
