//===- ZorDebugUtilities.h - Debugging helpers ------------------*- C++ -*-===//
///
/// \file
/// Helpers for logs and debug output of client libraries.
///
//===----------------------------------------------------------------------===//
#ifndef ZORDEBUGUTILITIES_H
#define ZORDEBUGUTILITIES_H

#if !defined(ZORUTILITIES_CXX17_REPORTED) &&                                                       \
    (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#define ZORUTILITIES_CXX17_REPORTED
#error "ZorUtilities needs C++17 or later: compile with -std=c++17 (MSVC: /std:c++17)"
#endif

#include "ZorUtilities.h"

#include <string>

/// Helpers for logs and debug output.
namespace ZorDebugUtilities {
/// The current local date and time to the millisecond, as the 19 characters
/// "YYYYMMDD_HHMMSS.mmm" (for example "20210305_090703.045"). Seconds and
/// milliseconds come from one clock reading, and the milliseconds are
/// truncated, never rounded into the next second.
///
/// When the local time cannot be rendered in that form (the clock cannot be
/// read, the conversion fails, or the year falls outside 0000..9999) the
/// result is "00000000_000000.000", which no real time produces.
///
/// Keeps no state and uses the thread-safe local-time conversion: safe to call
/// from several threads at once.
ZOR_UTILITIES_EXPORT std::string GetTimeStampString();
} // namespace ZorDebugUtilities

#endif // ZORDEBUGUTILITIES_H
