//===- ZorHashTableUtilities.h - Pointer-to-integer helpers -----*- C++ -*-===//
///
/// \file
/// Conversions for clients that key tables by integers: the tag tables hand a
/// tag back as a pointer value (GetElem, iterators), and these give the
/// integer again. The tables themselves do not use them.
///
//===----------------------------------------------------------------------===//
#ifndef ZORHASHTABLEUTILITIES_H
#define ZORHASHTABLEUTILITIES_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorUtilities.h"

/// Pointer-to-integer conversions for clients that key tables by integers.
namespace ZorHashTableUtilities {
/// The low 32 bits of the pointer value, read as signed.
ZOR_UTILITIES_EXPORT int CastPointerToInt(const void* Pointer);
/// The low 32 bits of the pointer value.
ZOR_UTILITIES_EXPORT KivULONG32 CastPointerToKivULONG32(const void* Pointer);
} // namespace ZorHashTableUtilities

#endif // ZORHASHTABLEUTILITIES_H
