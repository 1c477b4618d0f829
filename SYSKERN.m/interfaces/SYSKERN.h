//===- SYSKERN.h - Minimal system kernel services ---------------*- C++ -*-===//
//
// The two platform services ZorUtilities relies on: a fixed-width unsigned
// 32-bit integer and a fatal-error reporter for broken internal invariants.
// This small library stands in for the platform's system library so that
// ZorUtilities builds and runs on an ordinary Linux machine.
//
//===----------------------------------------------------------------------===//
#ifndef SYSKERN_H
#define SYSKERN_H

// Exported from SYSKERN.dll while it is built (SYSKERN_BUILDING), imported
// by its clients; default visibility on ELF platforms.
#if defined(_WIN32)
#if defined(SYSKERN_BUILDING)
#define SYSKERN_EXPORT __declspec(dllexport)
#else
#define SYSKERN_EXPORT __declspec(dllimport)
#endif
#else
#define SYSKERN_EXPORT __attribute__((visibility("default")))
#endif

/// The platform's unsigned 32-bit integer.
typedef unsigned int KivULONG32;
static_assert(sizeof(KivULONG32) == 4, "KivULONG32 must be exactly 32 bits");

/// Reports a broken invariant and ends the process.
///
/// Writes every non-null text, followed by the line number, on one line of
/// standard error, flushes it and calls std::abort(). Callers must still
/// leave their data consistent after the call: the declaration deliberately
/// does not promise that it never returns.
SYSKERN_EXPORT void KivFatalError(const char* Message, const char* Text1, const char* Text2,
                                  const char* Text3, const char* File, int Line);

#endif // SYSKERN_H
