//===- ZorTimeStampFormat.cpp - Time stamp text from a reading -------------===//
#include "ZorTimeStampFormat.h"

#include <ctime>

namespace {
// Writes Value as exactly Width decimal digits, zero-padded; Value must have
// no more digits than that.
inline void PutDigits(char* Out, unsigned int Value, int Width) {
  for (int Position = Width - 1; Position >= 0; --Position) {
    Out[Position] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  }
}
} // namespace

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
#if defined(_WIN32)
  // The CRT's reentrant form; it refuses readings before 1970 and after 3000.
  if (localtime_s(&Local, &Time) != 0)
    return InvalidText;
#else
  if (!localtime_r(&Time, &Local))
    return InvalidText;
#endif
  const long long Year = 1900LL + Local.tm_year;
  if (Year < 0 || Year > 9999)
    return InvalidText;

  const auto Month = static_cast<unsigned int>(Local.tm_mon + 1);
  const auto Day = static_cast<unsigned int>(Local.tm_mday);
  const auto Hour = static_cast<unsigned int>(Local.tm_hour);
  const auto Minute = static_cast<unsigned int>(Local.tm_min);
  const auto Second = static_cast<unsigned int>(Local.tm_sec);
  // The fields of the conversion are in range (the second up to 60), so they
  // are written digit by digit: the same text as the format string gives, at
  // a fraction of snprintf's cost.
  char Buffer[20] = {};
  PutDigits(Buffer, static_cast<unsigned int>(Year), 4);
  PutDigits(Buffer + 4, Month, 2);
  PutDigits(Buffer + 6, Day, 2);
  Buffer[8] = '_';
  PutDigits(Buffer + 9, Hour, 2);
  PutDigits(Buffer + 11, Minute, 2);
  PutDigits(Buffer + 13, Second, 2);
  Buffer[15] = '.';
  PutDigits(Buffer + 16, Milliseconds, 3);
  return std::string(Buffer, 19);
}
