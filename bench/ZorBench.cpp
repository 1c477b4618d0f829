//===- ZorBench.cpp - The benchmark program --------------------------------===//
//
// zor_bench [--quick | --full | --smoke] [Google Benchmark options]
//   --quick  (default) tables at N = 1,000 and 100,000; bit sets up to 10^8
//   --full   tables up to N = 1,000,000
//   --smoke  tiny sizes and one iteration each: the result checks only
// zor_bench --count=<container>:<tags|heap>:<N>
//   runs the insert, hit, miss and walk phases of one table between callgrind
//   client requests (see callgrind.sh)
// zor_bench --list-counters
//   the containers --count knows, one a line
//
// Before anything else the heap is grown and touched once, and between
// containers malloc's free chunks are merged back (BenchSupport.h): each
// container starts from the same heap, whatever ran before it.
//
// Every container's results are checked before its benchmarks are
// registered; a failed check ends the program with a message.
//
//===----------------------------------------------------------------------===//
#include "BenchSupport.h"
#include "TableBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ZorBench {

namespace {
Config TheConfig;

std::map<std::string, std::string>& Roles() {
  static std::map<std::string, std::string> Registry;
  return Registry;
}

std::map<std::string, CountFunction>& Counters() {
  static std::map<std::string, CountFunction> Registry;
  return Registry;
}
} // namespace

const Config& GetConfig() { return TheConfig; }

std::string Role(const std::string& Role, const std::string& Container) {
  Roles()[Role] = Container;
  return Container;
}

void AddInstructionCounter(const std::string& Container, CountFunction Count) {
  Counters()[Container] = std::move(Count);
}

int CountInstructions(const std::string& Request) {
  const std::size_t First = Request.find(':');
  const std::size_t Second = Request.find(':', First == std::string::npos ? First : First + 1);
  if (First == std::string::npos || Second == std::string::npos) {
    std::fprintf(stderr, "zor_bench: --count wants container:keys:N, got %s\n", Request.c_str());
    return 2;
  }
  const std::string Container = Request.substr(0, First);
  const std::string Kind = Request.substr(First + 1, Second - First - 1);
  const int N = std::atoi(Request.c_str() + Second + 1);
  auto Found = Counters().find(Container);
  if (Found == Counters().end() || (Kind != "tags" && Kind != "heap") || N <= 0) {
    std::fprintf(stderr, "zor_bench: cannot count %s; containers:", Request.c_str());
    for (const auto& Entry : Counters())
      std::fprintf(stderr, " %s", Entry.first.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  return Found->second(GetKeys(Kind == "tags" ? KeyKind::Tags : KeyKind::Heap, N));
}

} // namespace ZorBench

// The compiler of this build, for the report's heading.
#if defined(__clang__)
constexpr const char* CompilerName = "clang++ " __clang_version__;
#elif defined(__GNUC__)
constexpr const char* CompilerName = "g++ " __VERSION__;
#else
constexpr const char* CompilerName = "unknown compiler";
#endif

int main(int argc, char** argv) {
  using namespace ZorBench;
  std::string CountRequest;
  bool ListCounters = false;
  std::string Mode = "quick";
  std::vector<char*> Rest = {argv[0]};
  for (int I = 1; I < argc; ++I) {
    if (!std::strcmp(argv[I], "--quick") || !std::strcmp(argv[I], "--full") ||
        !std::strcmp(argv[I], "--smoke"))
      Mode = argv[I] + 2;
    else if (!std::strncmp(argv[I], "--count=", 8))
      CountRequest = argv[I] + 8;
    else if (!std::strcmp(argv[I], "--list-counters"))
      ListCounters = true;
    else
      Rest.push_back(argv[I]);
  }

  if (Mode == "smoke") {
    TheConfig.TableSizes = {300};
    TheConfig.BitSetSizes = {1000};
    TheConfig.Smoke = true;
  } else if (Mode == "full") {
    TheConfig.TableSizes = {1000, 100000, 1000000};
    TheConfig.BitSetSizes = {10000, 1000000, 100000000};
    TheConfig.Repetitions = 3;
    TheConfig.OpsBudget = 1e6;
  } else {
    TheConfig.TableSizes = {1000, 100000};
    TheConfig.BitSetSizes = {1000000, 100000000};
    TheConfig.Repetitions = 3;
  }

  // The heap keys' objects come first, one after the other, as a client's
  // elements would; a heap already cut up by earlier work would scatter them.
  if (ListCounters) {
    RegisterTableBenchmarks();
    for (const auto& Entry : Counters())
      std::printf("%s\n", Entry.first.c_str());
    return 0;
  }
  if (CountRequest.empty())
    PrepareHeap(TheConfig.Smoke ? (16u << 20) : Mode == "full" ? (1024u << 20) : (256u << 20));
  if (CountRequest.empty())
    for (const KeyKind Kind : {KeyKind::Tags, KeyKind::Heap})
      for (const int N : TheConfig.TableSizes)
        GetKeys(Kind, N);

  RegisterTableBenchmarks();
  if (!CountRequest.empty())
    return CountInstructions(CountRequest);
  FlushPendingTables();
  RegisterBitSetBenchmarks();
  RegisterTimeStampBenchmarks();

  int RestCount = static_cast<int>(Rest.size());
  benchmark::Initialize(&RestCount, Rest.data());
  if (benchmark::ReportUnrecognizedArguments(RestCount, Rest.data()))
    return 2;
  benchmark::AddCustomContext("zor_mode", Mode);
  benchmark::AddCustomContext("zor_compiler", CompilerName);
  benchmark::AddCustomContext("zor_peers", ZOR_BENCH_PEERS);
  benchmark::AddCustomContext("zor_missing_peers", ZOR_BENCH_MISSING_PEERS);
  for (const auto& Entry : Roles())
    benchmark::AddCustomContext("zor_role_" + Entry.first, Entry.second);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
