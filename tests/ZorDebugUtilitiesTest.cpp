//===- ZorDebugUtilitiesTest.cpp - Tests of the time stamp text ------------===//
//
// The text of ZorDebugUtilities::GetTimeStampString. Its formatter,
// ZorTimeStampFormat::FormatTicks, is internal and compiled into this test, so
// that fixed clock readings can be rendered under fixed time zones; the
// exported function is then checked against the real clock, also from several
// threads at once. Time zones are POSIX TZ strings, which need no zone data.
//
//===----------------------------------------------------------------------===//
#include "ZorDebugUtilities.h"
#include "ZorTimeStampFormat.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

constexpr std::int64_t TicksPerSecond = 10000000;
constexpr std::int64_t TicksPerMillisecond = 10000;
constexpr const char* InvalidText = "00000000_000000.000";

constexpr const char* Utc = "UTC0";
constexpr const char* HalfHourAhead = "IST-5:30";
constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t Year, int Month, int Day) {
  Year -= Month <= 2 ? 1 : 0;
  const std::int64_t Era = (Year >= 0 ? Year : Year - 399) / 400;
  const std::int64_t YearOfEra = Year - Era * 400;
  const std::int64_t DayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
  const std::int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  return Era * 146097 + DayOfEra - 719468;
}

// The clock reading, in 100 ns ticks, of a UTC date and time.
constexpr std::int64_t UtcTicks(std::int64_t Year, int Month, int Day, int Hour, int Minute,
                                int Second, std::int64_t SubSecondTicks = 0) {
  return ((DaysFromCivil(Year, Month, Day) * 24 + Hour) * 3600 + Minute * std::int64_t{60} +
          Second) *
             TicksPerSecond +
         SubSecondTicks;
}

static_assert(UtcTicks(1970, 1, 1, 0, 0, 0) == 0, "epoch");
static_assert(UtcTicks(2000, 3, 1, 0, 0, 0) == 951868800 * TicksPerSecond, "known date");

// The C runtime's time zone and local-time calls, as the library uses them.
#if defined(_WIN32)
void SetZone(const char* Zone) { _putenv_s("TZ", Zone); }
void ClearZone() { _putenv_s("TZ", ""); } // an empty value removes it
void ApplyZone() { _tzset(); }
bool LocalTime(std::time_t Time, std::tm& Local) { return localtime_s(&Local, &Time) == 0; }
// The CRT converts only readings from 1970 to 3000; the library then gives
// the invalid text, which the cases below expect for such readings.
constexpr bool ConvertsEveryFourDigitYear = false;
#else
void SetZone(const char* Zone) { setenv("TZ", Zone, 1); }
void ClearZone() { unsetenv("TZ"); }
void ApplyZone() { tzset(); }
bool LocalTime(std::time_t Time, std::tm& Local) { return localtime_r(&Time, &Local) != nullptr; }
constexpr bool ConvertsEveryFourDigitYear = true;
#endif

// Whole seconds of a reading, rounded down.
std::int64_t FloorSeconds(std::int64_t Ticks) {
  return Ticks / TicksPerSecond - (Ticks % TicksPerSecond < 0 ? 1 : 0);
}

// Sets TZ for the life of the object and restores the previous zone after.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* Zone) {
    if (const char* Old = std::getenv("TZ")) {
      HadZone = true;
      OldZone = Old;
    }
    SetZone(Zone);
    ApplyZone();
  }
  ~ScopedTimeZone() {
    if (HadZone)
      SetZone(OldZone.c_str());
    else
      ClearZone();
    ApplyZone();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
  bool HadZone = false;
  std::string OldZone;
};

// The wall clock as the library reads it.
std::int64_t NowTicks() {
#if defined(_WIN32)
  FILETIME Now{};
  GetSystemTimePreciseAsFileTime(&Now);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(Now.dwHighDateTime) << 32) |
                                   Now.dwLowDateTime) -
         116444736000000000;
#else
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  return static_cast<std::int64_t>(Now.tv_sec) * TicksPerSecond +
         static_cast<std::int64_t>(Now.tv_nsec) / 100;
#endif
}

// 19 characters: digits, with '_' at index 8 and '.' at index 15.
bool HasTimeStampShape(const std::string& Text) {
  if (Text.size() != 19)
    return false;
  for (std::size_t Index = 0; Index < Text.size(); ++Index) {
    const char Expected = Index == 8 ? '_' : Index == 15 ? '.' : '0';
    if (Expected == '0' ? !std::isdigit(static_cast<unsigned char>(Text[Index]))
                        : Text[Index] != Expected)
      return false;
  }
  return true;
}

struct FormatCase {
  const char* Name;
  const char* Zone;
  std::int64_t Ticks;
  const char* Expected;
};

void PrintTo(const FormatCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TimeStampFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(TimeStampFormatTest, RendersReadingInLocalTime) {
  const FormatCase& Case = GetParam();
  const ScopedTimeZone Zone(Case.Zone);
  std::string Expected = Case.Expected;
  std::tm Local{};
  if (!ConvertsEveryFourDigitYear &&
      !LocalTime(static_cast<std::time_t>(FloorSeconds(Case.Ticks)), Local))
    Expected = InvalidText;
  EXPECT_EQ(ZorTimeStampFormat::FormatTicks(Case.Ticks), Expected) << "ticks " << Case.Ticks;
}

const FormatCase FormatCases[] = {
    {"Example", Utc, UtcTicks(2021, 3, 5, 9, 7, 3, 45 * TicksPerMillisecond),
     "20210305_090703.045"},
    {"MillisecondsTruncated", Utc, UtcTicks(2021, 3, 5, 12, 0, 0, TicksPerSecond - 1),
     "20210305_120000.999"},
    {"FiveMilliseconds", Utc, UtcTicks(2021, 3, 5, 9, 7, 3, 5 * TicksPerMillisecond),
     "20210305_090703.005"},
    {"FortyFiveAndAlmostOne", Utc, UtcTicks(2021, 3, 5, 9, 7, 3, 46 * TicksPerMillisecond - 1),
     "20210305_090703.045"},
    {"Midnight", Utc, UtcTicks(2021, 3, 5, 0, 0, 0), "20210305_000000.000"},
    {"JanuaryAndFullYear", Utc, UtcTicks(1999, 1, 31, 23, 59, 59), "19990131_235959.000"},
    {"LeapDay", Utc, UtcTicks(2024, 2, 29, 13, 14, 15, 999 * TicksPerMillisecond),
     "20240229_131415.999"},
    {"Epoch", Utc, 0, "19700101_000000.000"},
    {"OneTickBeforeEpoch", Utc, -1, "19691231_235959.999"},
    {"OneSecondBeforeEpoch", Utc, -TicksPerSecond, "19691231_235959.000"},
    {"JustOverOneSecondBeforeEpoch", Utc, -TicksPerSecond - 1, "19691231_235958.999"},
    {"Before1970", Utc, UtcTicks(1969, 7, 20, 20, 17, 40, 123 * TicksPerMillisecond),
     "19690720_201740.123"},
    // Where a 32-bit time_t ends: 2^31 seconds after the epoch, and one
    // second beyond -2^31.
    {"TimeT32Overflow", Utc, UtcTicks(2038, 1, 19, 3, 14, 8, 1), "20380119_031408.000"},
    {"TimeT32Underflow", Utc, UtcTicks(1901, 12, 13, 20, 45, 51), "19011213_204551.000"},
    {"YearZero", Utc, UtcTicks(0, 1, 1, 0, 0, 0), "00000101_000000.000"},
    {"YearMinusOne", Utc, UtcTicks(0, 1, 1, 0, 0, 0) - 1, InvalidText},
    {"LastFourDigitYear", Utc, UtcTicks(9999, 12, 31, 23, 59, 59, TicksPerSecond - 1),
     "99991231_235959.999"},
    {"FiveDigitYear", Utc, UtcTicks(10000, 1, 1, 0, 0, 0), InvalidText},
    {"LargestReading", Utc, std::numeric_limits<std::int64_t>::max(), InvalidText},
    {"SmallestReading", Utc, std::numeric_limits<std::int64_t>::min(), InvalidText},
    {"HalfHourExample", HalfHourAhead, UtcTicks(2021, 3, 5, 3, 37, 3, 45 * TicksPerMillisecond),
     "20210305_090703.045"},
    {"HalfHourEpoch", HalfHourAhead, 0, "19700101_053000.000"},
    {"HalfHourBeforeEpoch", HalfHourAhead, -1, "19700101_052959.999"},
    {"HalfHourNewYear", HalfHourAhead, UtcTicks(2021, 12, 31, 18, 30, 0), "20220101_000000.000"},
    // The year that counts is the local one: 9999 in UTC, 10000 here.
    {"HalfHourLastFourDigitYear", HalfHourAhead,
     UtcTicks(9999, 12, 31, 18, 29, 59, TicksPerSecond - 1), "99991231_235959.999"},
    {"HalfHourFiveDigitYear", HalfHourAhead, UtcTicks(9999, 12, 31, 18, 30, 0), InvalidText},
    {"WinterTime", CentralEurope, UtcTicks(2021, 1, 15, 10, 0, 0), "20210115_110000.000"},
    {"SummerTime", CentralEurope, UtcTicks(2021, 7, 1, 10, 0, 0), "20210701_120000.000"},
};

INSTANTIATE_TEST_SUITE_P(Readings, TimeStampFormatTest, testing::ValuesIn(FormatCases),
                         [](const testing::TestParamInfo<FormatCase>& Info) {
                           return std::string(Info.param.Name);
                         });

// The digits are written by hand; over readings spread across every
// four-digit year, reading them back gives the local time's fields.
TEST(TimeStampFormatTest, DigitsReadBackAsTheLocalTime) {
  for (const char* ZoneName : {Utc, HalfHourAhead, CentralEurope}) {
    const ScopedTimeZone Zone(ZoneName);
    std::uint64_t State = 0x9E3779B97F4A7C15ull;
    const std::int64_t First = UtcTicks(0, 1, 2, 0, 0, 0);
    const std::int64_t Span = UtcTicks(9999, 12, 30, 0, 0, 0) - First;
    for (int Sample = 0; Sample < 20000; ++Sample) {
      State = State * 6364136223846793005ull + 1442695040888963407ull;
      const std::int64_t Ticks = First + static_cast<std::int64_t>((State >> 1) % Span);
      const std::int64_t Rest = (Ticks % TicksPerSecond + TicksPerSecond) % TicksPerSecond;
      const auto Time = static_cast<std::time_t>((Ticks - Rest) / TicksPerSecond);
      std::tm Local{};
      const bool Converted = LocalTime(Time, Local);
      ASSERT_TRUE(Converted || !ConvertsEveryFourDigitYear) << Ticks;
      if (!Converted) {
        ASSERT_EQ(ZorTimeStampFormat::FormatTicks(Ticks), InvalidText) << Ticks;
        continue;
      }

      const std::string Text = ZorTimeStampFormat::FormatTicks(Ticks);
      ASSERT_TRUE(HasTimeStampShape(Text)) << Text;
      const auto Field = [&Text](std::size_t At, std::size_t Width) {
        return std::stoi(Text.substr(At, Width));
      };
      const int Read[] = {Field(0, 4),  Field(4, 2),  Field(6, 2), Field(9, 2),
                          Field(11, 2), Field(13, 2), Field(16, 3)};
      const int Want[] = {Local.tm_year + 1900,
                          Local.tm_mon + 1,
                          Local.tm_mday,
                          Local.tm_hour,
                          Local.tm_min,
                          Local.tm_sec,
                          static_cast<int>(Rest / TicksPerMillisecond)};
      for (int Index = 0; Index < 7; ++Index)
        ASSERT_EQ(Read[Index], Want[Index]) << ZoneName << " " << Ticks << ": " << Text;
    }
  }
}

// The exported function renders the clock at the moment of the call: its text
// lies between the texts of readings taken just before and just after.
class TimeStampStringTest : public testing::TestWithParam<const char*> {};

TEST_P(TimeStampStringTest, RendersTheClockAtTheCall) {
  const ScopedTimeZone Zone(GetParam());
  for (int Round = 0; Round < 50; ++Round) {
    const std::int64_t Before = NowTicks();
    const std::string Text = ZorDebugUtilities::GetTimeStampString();
    const std::int64_t After = NowTicks();
    ASSERT_TRUE(HasTimeStampShape(Text)) << Text;
    // Fixed-width digits: text order is time order.
    ASSERT_LE(ZorTimeStampFormat::FormatTicks(Before), Text);
    ASSERT_LE(Text, ZorTimeStampFormat::FormatTicks(After));
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeStampStringTest, testing::Values(Utc, HalfHourAhead),
                         [](const testing::TestParamInfo<const char*>& Info) {
                           return std::string(Info.index == 0 ? "Utc" : "HalfHourAhead");
                         });

// Several threads at once; the sanitizer builds watch for shared state.
TEST(TimeStampStringConcurrency, ThreadsCallAtOnce) {
  const ScopedTimeZone Zone(HalfHourAhead);
  constexpr int NbThreads = 8;
  constexpr int NbCalls = 300;
  std::vector<int> Failures(NbThreads, 0);
  std::vector<std::string> FirstBad(NbThreads);
  std::vector<std::thread> Threads;
  Threads.reserve(NbThreads);
  for (int Index = 0; Index < NbThreads; ++Index) {
    Threads.emplace_back([&Failures, &FirstBad, Index] {
      for (int Call = 0; Call < NbCalls; ++Call) {
        const std::int64_t Before = NowTicks();
        const std::string Text = ZorDebugUtilities::GetTimeStampString();
        const std::int64_t After = NowTicks();
        if (!HasTimeStampShape(Text) || Text < ZorTimeStampFormat::FormatTicks(Before) ||
            ZorTimeStampFormat::FormatTicks(After) < Text) {
          if (Failures[Index]++ == 0)
            FirstBad[Index] = Text;
        }
      }
    });
  }
  for (std::thread& Thread : Threads)
    Thread.join();
  for (int Index = 0; Index < NbThreads; ++Index)
    EXPECT_EQ(Failures[Index], 0) << "thread " << Index << ", first bad text " << FirstBad[Index];
}

} // namespace
