//===- TimeStampBenchmarks.cpp - The time stamp and its peers --------------===//
//
// timestamp/<way>/call: one call that returns the current local time as the
// 19-character text YYYYMMDD_HHMMSS.mmm. The baseline is what a client would
// write: clock_gettime, localtime_r and snprintf into a std::string.
//
//===----------------------------------------------------------------------===//
#include "BenchSupport.h"
#include "TableBench.h"

#include "ZorDebugUtilities.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace ZorBench {

namespace {
std::string WithSnprintf() {
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  std::tm Local{};
  localtime_r(&Now.tv_sec, &Local);
  char Buffer[20] = {};
  std::snprintf(Buffer, sizeof Buffer, "%04u%02u%02u_%02u%02u%02u.%03u",
                static_cast<unsigned>(Local.tm_year + 1900),
                static_cast<unsigned>(Local.tm_mon + 1), static_cast<unsigned>(Local.tm_mday),
                static_cast<unsigned>(Local.tm_hour), static_cast<unsigned>(Local.tm_min),
                static_cast<unsigned>(Local.tm_sec), static_cast<unsigned>(Now.tv_nsec / 1000000));
  return std::string(Buffer);
}

std::string WithStrftime() {
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  std::tm Local{};
  localtime_r(&Now.tv_sec, &Local);
  char Buffer[20] = {};
  std::strftime(Buffer, sizeof Buffer, "%Y%m%d_%H%M%S", &Local);
  std::snprintf(Buffer + 15, sizeof Buffer - 15, ".%03u",
                static_cast<unsigned>(Now.tv_nsec / 1000000));
  return std::string(Buffer);
}

bool LooksLikeTimeStamp(const std::string& Text) {
  if (Text.size() != 19 || Text[8] != '_' || Text[15] != '.')
    return false;
  for (std::size_t I = 0; I < Text.size(); ++I)
    if (I != 8 && I != 15 && (Text[I] < '0' || Text[I] > '9'))
      return false;
  return true;
}

template <std::string (*Way)()> void AddWay(const std::string& Name) {
  // All ways must print the same text: equal up to the second, taken within
  // one second of each other (a few tries cover a change of second).
  bool Same = false;
  for (int Try = 0; Try < 5 && !Same; ++Try) {
    const std::string Reference = WithSnprintf();
    const std::string Text = Way();
    Check(LooksLikeTimeStamp(Text), Name, "the text is not YYYYMMDD_HHMMSS.mmm: " + Text);
    Same = Text.compare(0, 15, Reference, 0, 15) == 0;
  }
  Check(Same, Name, "the text differs from the snprintf way's");
  Configure(benchmark::RegisterBenchmark(("timestamp/" + Name + "/call").c_str(),
                                         [](benchmark::State& State) {
                                           for (auto _ : State)
                                             benchmark::DoNotOptimize(Way());
                                           State.counters["ops"] = 1;
                                         }),
            GetConfig().Iterations(20), false);
}
} // namespace

void RegisterTimeStampBenchmarks() {
  AddWay<ZorDebugUtilities::GetTimeStampString>(
      Role("timestamp", "ZorDebugUtilities::GetTimeStampString"));
  AddWay<WithSnprintf>(Role("timestamp-peer", "clock_gettime+localtime_r+snprintf"));
  AddWay<WithStrftime>("clock_gettime+localtime_r+strftime");
}

} // namespace ZorBench
