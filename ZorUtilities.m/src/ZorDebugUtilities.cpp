//===- ZorDebugUtilities.cpp - Debugging helpers ---------------------------===//
#include "ZorDebugUtilities.h"

#include "ZorTimeStampFormat.h"

#include <cstdint>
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
  if (clock_gettime(CLOCK_REALTIME, &Now) != 0)
    return ZorTimeStampFormat::InvalidText;
  // Beyond +-922,337,203,684 s (some 29,000 years from 1970) the ticks would
  // overflow 64 bits; no such reading has a 4-digit year anyway.
  constexpr std::int64_t MaxSeconds = INT64_MAX / 10000000 - 1;
  const std::int64_t Seconds = Now.tv_sec;
  const std::int64_t Nanoseconds = Now.tv_nsec;
  if (Seconds > MaxSeconds || Seconds < -MaxSeconds || Nanoseconds < 0 || Nanoseconds >= 1000000000)
    return ZorTimeStampFormat::InvalidText;
  const std::int64_t Ticks = Seconds * 10000000 + Nanoseconds / 100;
#endif
  return ZorTimeStampFormat::FormatTicks(Ticks);
}
