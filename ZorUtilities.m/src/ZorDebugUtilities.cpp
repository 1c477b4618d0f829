//===- ZorDebugUtilities.cpp - Debugging helpers ---------------------------===//
#include "ZorDebugUtilities.h"

#include "ZorTimeStampFormat.h"

#include <ctime>

std::string ZorDebugUtilities::GetTimeStampString() {
  // One reading serves both the calendar fields and the milliseconds.
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  const std::int64_t Ticks = static_cast<std::int64_t>(Now.tv_sec) * 10000000 +
                             static_cast<std::int64_t>(Now.tv_nsec) / 100;
  return ZorTimeStampFormat::FormatTicks(Ticks);
}
