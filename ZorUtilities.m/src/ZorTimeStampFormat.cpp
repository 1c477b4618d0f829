//===- ZorTimeStampFormat.cpp - Time stamp text from a reading -------------===//
#include "ZorTimeStampFormat.h"

#include <cstdio>
#include <ctime>

std::string ZorTimeStampFormat::FormatTicks(std::int64_t Ticks) {
  constexpr std::int64_t TicksPerSecond = 10000000;
  constexpr std::int64_t TicksPerMillisecond = 10000;
  // Floor rather than truncate, so that before 1970 the milliseconds still
  // count forward from the printed second (0..999) instead of going negative.
  std::int64_t Seconds = Ticks / TicksPerSecond;
  std::int64_t Remainder = Ticks % TicksPerSecond;
  if (Remainder < 0) {
    Remainder += TicksPerSecond;
    --Seconds;
  }
  const auto Milliseconds = static_cast<unsigned int>(Remainder / TicksPerMillisecond);

  const auto Time = static_cast<std::time_t>(Seconds);
  std::tm Local;
  if (!localtime_r(&Time, &Local))
    return InvalidText;
  const long long Year = 1900LL + Local.tm_year;
  if (Year < 0 || Year > 9999)
    return InvalidText;

  char Buffer[20] = {};
  const int Length =
      std::snprintf(Buffer, sizeof Buffer, "%04u%02u%02u_%02u%02u%02u.%03u",
                    static_cast<unsigned int>(Year), static_cast<unsigned int>(Local.tm_mon + 1),
                    static_cast<unsigned int>(Local.tm_mday), static_cast<unsigned int>(Local.tm_hour),
                    static_cast<unsigned int>(Local.tm_min), static_cast<unsigned int>(Local.tm_sec),
                    Milliseconds);
  if (Length != 19)
    return InvalidText;
  return std::string(Buffer, 19);
}
