//===- GrowthFigures.cpp - Bucket counts of ordinary and hostile key sets --===//
//
// Prints, for key sets a client meets every day and for key sets built to
// defeat the default index, the bucket count a table reaches and what it
// costs per element, and the largest ratio of bucket count to element count
// seen at any doubling; then, for records on power-of-two strides, the atoms
// a hit walks once the growth bound has stopped the array. These are the figures the growth bound
// in ZorHashTableBase.h was chosen from: the ordinary sets must stay well below it, the hostile
// ones are held at it.
//
//   zor_growth_figures           every case
//   zor_growth_figures --quick   sizes up to 10,000
//
//===----------------------------------------------------------------------===//
#include "ZorHashTable.h"
#include "ZorHashTableGrowth.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class Measured : public ZorHashTable {
public:
  using ZorHashTable::ZorHashTable;
  int BucketCount() const { return GetHashTableSize(); }
};

// Puts every element in bucket 0, whatever the bucket count.
class OneChain : public Measured {
public:
  using Measured::Measured;

protected:
  int EvalIndex(const void*) const override { return 0; }
};

struct Figures {
  int Buckets = 0;
  double MaxRatio = 0;           // bucket count over element count, at any doubling
  int MaxRatioAt = 0;            // the element count of that doubling
  double MaxRatioAboveFloor = 0; // the same, past the growth bound's floor
};

// Inserts Keys one at a time and watches every doubling.
Figures Grow(Measured& T, const std::vector<const void*>& Keys) {
  Figures F;
  int Before = T.BucketCount();
  for (const void* Key : Keys) {
    T.Insert(Key);
    const int After = T.BucketCount();
    if (After != Before) {
      const double Ratio = static_cast<double>(After) / T.GetNbElems();
      if (Ratio > F.MaxRatio) {
        F.MaxRatio = Ratio;
        F.MaxRatioAt = T.GetNbElems();
      }
      if (After > ZorHashTableGrowth::GrowthFloor && Ratio > F.MaxRatioAboveFloor)
        F.MaxRatioAboveFloor = Ratio;
      Before = After;
    }
  }
  F.Buckets = T.BucketCount();
  return F;
}

void Print(const char* Case, std::size_t N, const Figures& F) {
  std::printf("%-34s %9zu %11d %10.2f %12.1f %10.2f %8d %10.2f\n", Case, N, F.Buckets,
              static_cast<double>(F.Buckets) / static_cast<double>(N),
              8.0 * F.Buckets / static_cast<double>(N), F.MaxRatio, F.MaxRatioAt,
              F.MaxRatioAboveFloor);
}

std::vector<const void*> Tags(std::size_t N, std::uintptr_t Stride) {
  std::vector<const void*> Keys;
  for (std::uintptr_t I = 1; I <= N; ++I)
    Keys.push_back(reinterpret_cast<const void*>(I * Stride));
  return Keys;
}

// Atoms a hit walks, on average over the keys, under the library's index
// (the pointer modulo the bucket count; each chain newest first).
double MeanHitWalk(const std::vector<const void*>& Keys, int Buckets) {
  std::vector<long long> Length(static_cast<std::size_t>(Buckets), 0);
  for (const void* Key : Keys)
    ++Length[reinterpret_cast<std::uintptr_t>(Key) % static_cast<std::uintptr_t>(Buckets)];
  double Steps = 0;
  for (const long long L : Length)
    Steps += static_cast<double>(L) * static_cast<double>(L + 1) / 2;
  return Steps / static_cast<double>(Keys.size());
}

// Records on a power-of-two stride: what the growth bound leaves of the
// spread, as buckets per element and the atoms each hit walks.
void PrintStrides(std::size_t N) {
  std::printf("\n%-34s %9s %11s %10s %14s\n", "records on a stride (bytes)", "N", "buckets",
              "buckets/N", "atoms per hit");
  for (const std::uintptr_t Stride : {64u, 128u, 256u, 512u, 1024u, 2048u, 4096u, 8192u}) {
    Measured T;
    const std::vector<const void*> Keys = Tags(N, Stride);
    Grow(T, Keys);
    char Name[64];
    std::snprintf(Name, sizeof Name, "stride %zu", static_cast<std::size_t>(Stride));
    std::printf("%-34s %9zu %11d %10.2f %14.1f\n", Name, N, T.BucketCount(),
                static_cast<double>(T.BucketCount()) / static_cast<double>(N),
                MeanHitWalk(Keys, T.BucketCount()));
  }
}

} // namespace

int main(int Argc, char** Argv) {
  const bool Quick = Argc > 1 && std::strcmp(Argv[1], "--quick") == 0;
  std::vector<std::size_t> Sizes = {10, 100, 1000, 10000};
  if (!Quick) {
    Sizes.push_back(100000);
    Sizes.push_back(1000000);
  }
  std::printf("%-34s %9s %11s %10s %12s %10s %8s %10s\n", "case", "N", "buckets", "buckets/N",
              "bucket B/N", "max ratio", "at N", "> floor");

  for (const int Count : {31, 1}) {
    for (std::size_t N : Sizes) {
      Measured T(static_cast<unsigned int>(Count));
      char Name[64];
      std::snprintf(Name, sizeof Name, "tags 1..N, count %d", Count);
      Print(Name, N, Grow(T, Tags(N, 1)));
    }
  }

  // Heap addresses of live objects from the global allocator, allocated in
  // a row as a client's vertices and faces would be.
  for (const std::size_t ObjectSize : {1, 8, 16, 24, 32, 48, 64, 96, 112, 128}) {
    for (const int Count : {31, 1}) {
      for (std::size_t N : Sizes) {
        std::vector<std::unique_ptr<char[]>> Objects;
        std::vector<const void*> Keys;
        for (std::size_t I = 0; I < N; ++I) {
          Objects.emplace_back(new char[ObjectSize]);
          Keys.push_back(Objects.back().get());
        }
        Measured T(static_cast<unsigned int>(Count));
        char Name[64];
        std::snprintf(Name, sizeof Name, "heap %zu-byte objects, count %d", ObjectSize, Count);
        Print(Name, N, Grow(T, Keys));
      }
    }
  }

  // Hostile: keys sharing many low zero bits, and an index that puts every
  // element in one chain.
  {
    Measured T;
    Print("tags stride 2^16", 1000, Grow(T, Tags(1000, std::uintptr_t{1} << 16)));
  }
  {
    const std::size_t N = 1000;
    Measured T;
    Print("tags stride 31 x 2^20", N, Grow(T, Tags(N, std::uintptr_t{31} << 20)));
  }
  {
    const std::size_t N = 1000;
    OneChain T(1u);
    Print("one chain (EvalIndex 0), count 1", N, Grow(T, Tags(N, 1)));
  }
  PrintStrides(Quick ? 10000 : 100000);
  return 0;
}
