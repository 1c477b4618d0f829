//===- ZorDebugUtilities.cpp - Debugging helpers ---------------------------===//
#include "ZorDebugUtilities.h"

#include "ZorTimeStampFormat.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <ctime>
#endif

std::string ZorDebugUtilities::GetTimeStampString() {
  // One reading serves both the calendar fields and the milliseconds.
#if defined(_WIN32)
  // Already 100 ns ticks, counted from 1601-01-01 00:00:00 UTC.
  constexpr std::int64_t TicksFrom1601To1970 = 116444736000000000;
  FILETIME Now{};
  GetSystemTimePreciseAsFileTime(&Now);
  const std::int64_t Ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(Now.dwHighDateTime) << 32) |
                                Now.dwLowDateTime) -
      TicksFrom1601To1970;
#else
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  const std::int64_t Ticks = static_cast<std::int64_t>(Now.tv_sec) * 10000000 +
                             static_cast<std::int64_t>(Now.tv_nsec) / 100;
#endif
  return ZorTimeStampFormat::FormatTicks(Ticks);
}
