//===- ZorTimeStampFormat.h - Time stamp text from a reading ----*- C++ -*-===//
//
// Internal: renders a chosen clock reading, so that the format can be tested
// without the real clock. Not exported; the tests compile the source too.
//
//===----------------------------------------------------------------------===//
#ifndef ZORTIMESTAMPFORMAT_H
#define ZORTIMESTAMPFORMAT_H

#include <cstdint>
#include <string>

namespace ZorTimeStampFormat {
/// The text of GetTimeStampString for Ticks, a count of 100-nanosecond ticks
/// since 1970-01-01 00:00:00 UTC (negative before it), in the local time zone.
std::string FormatTicks(std::int64_t Ticks);

/// The text returned when a reading cannot be rendered as a 4-digit year.
constexpr const char* InvalidText = "00000000_000000.000";
} // namespace ZorTimeStampFormat

#endif // ZORTIMESTAMPFORMAT_H
