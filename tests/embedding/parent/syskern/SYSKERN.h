// The parent project's own platform library, with the interface ZorUtilities
// needs from SYSKERN.
#ifndef PARENT_SYSKERN_H
#define PARENT_SYSKERN_H

typedef unsigned int KivULONG32;

__attribute__((visibility("default"))) void KivFatalError(const char* Message, const char* Text1,
                                                          const char* Text2, const char* Text3,
                                                          const char* File, int Line);

#endif // PARENT_SYSKERN_H
