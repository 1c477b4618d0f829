//===- ZorUtilities.h - Declarations shared by every class ------*- C++ -*-===//
///
/// \file
/// The common header of ZorUtilities: the export annotation, the platform's
/// 32-bit integer, the model classes the tag tables point at, and the marker
/// that identifies the library in a process.
///
/// Conventions that hold for every class of the library:
///  * Yes/no results and arguments are `unsigned char`. Results are exactly 0
///    or 1; an argument counts as true when it is non-zero.
///  * A miss is a result, never an error: false, null or 0, with every
///    out-parameter cleared before the lookup.
///  * All memory comes from the global operator new / new[]. Exhaustion raises
///    std::bad_alloc, which passes to the caller; each class says what state an
///    interrupted operation leaves. The library throws and catches nothing of
///    its own.
///  * No global state, no locks, no threads. An object is used by one thread at
///    a time; several threads may read an object that nobody modifies.
///
//===----------------------------------------------------------------------===//
#ifndef ZORUTILITIES_H
#define ZORUTILITIES_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "SYSKERN.h"

/// \def ZOR_UTILITIES_EXPORT
/// Marks a class or function as part of the exported interface; everything
/// else stays inside the library. On ELF platforms it gives default
/// visibility (the library is built with -fvisibility=hidden). On Windows it
/// exports from ZorUtilities.dll while the library is built
/// (ZORUTILITIES_BUILDING) and imports in its clients.

/// \def ZOR_UTILITIES_INLINE_EXPORT
/// Marks a member function that is defined in its
/// class and exported too, so that binaries that call it out of line find it
/// in the library. Windows clients do not import it (a definition cannot be
/// imported): they compile it inline, or call the DLL's through the class.
#if defined(_WIN32)
#if defined(ZORUTILITIES_BUILDING)
#define ZOR_UTILITIES_EXPORT __declspec(dllexport)
#define ZOR_UTILITIES_INLINE_EXPORT __declspec(dllexport)
#else
#define ZOR_UTILITIES_EXPORT __declspec(dllimport)
#define ZOR_UTILITIES_INLINE_EXPORT
#endif
#else
#define ZOR_UTILITIES_EXPORT __attribute__((visibility("default")))
#define ZOR_UTILITIES_INLINE_EXPORT ZOR_UTILITIES_EXPORT
#endif

/// Classes of the subdivision model. The library only stores and returns
/// pointers to them; it never creates, dereferences or destroys one.
class ZorVertex;
class ZorFace;

extern "C" {
/// Marker export: lets a loader or a tool recognise the library. Returns 1.
ZOR_UTILITIES_EXPORT int NORVALE_QBX2_INTERNAL_ZorUtilities();
}

#endif // ZORUTILITIES_H
