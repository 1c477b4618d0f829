//===- FuzzReplayMain.cpp - Corpus replay without libFuzzer ---------------===//
//
// The main of a fuzz target built without libFuzzer (g++, or a clang without
// its fuzzer runtime): it runs LLVMFuzzerTestOneInput once on every file it
// is given, and on every regular file of every directory it is given, in
// name order. Without arguments it replays the target's own seed corpus.
// Arguments that start with '-' are libFuzzer options and are ignored, so
// the same command line serves both kinds of build.
//
// A mismatch aborts inside the target; an unreadable input or an empty
// replay is an error here, so a missing corpus never passes silently.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {
namespace fs = std::filesystem;

bool ReadFile(const fs::path& Path, std::vector<std::uint8_t>& Bytes) {
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream)
    return false;
  Bytes.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
  return !Stream.bad();
}

// Adds Argument, or the regular files of the directory it names, to Inputs.
bool Collect(const fs::path& Argument, std::vector<fs::path>& Inputs) {
  std::error_code Error;
  if (fs::is_directory(Argument, Error)) {
    std::vector<fs::path> Files;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Argument, Error))
      if (Entry.is_regular_file(Error))
        Files.push_back(Entry.path());
    if (Error)
      return false;
    std::sort(Files.begin(), Files.end());
    Inputs.insert(Inputs.end(), Files.begin(), Files.end());
    return true;
  }
  if (!fs::is_regular_file(Argument, Error))
    return false;
  Inputs.push_back(Argument);
  return true;
}
} // namespace

int main(int Argc, char** Argv) {
  std::vector<fs::path> Inputs;
  bool Named = false;
  for (int Index = 1; Index < Argc; ++Index) {
    const std::string Argument = Argv[Index];
    if (!Argument.empty() && Argument[0] == '-')
      continue;
    Named = true;
    if (!Collect(Argument, Inputs)) {
      std::fprintf(stderr, "%s: cannot read %s\n", Argv[0], Argument.c_str());
      return 2;
    }
  }
#ifdef ZOR_FUZZ_DEFAULT_CORPUS
  if (!Named && !Collect(ZOR_FUZZ_DEFAULT_CORPUS, Inputs)) {
    std::fprintf(stderr, "%s: cannot read the checked-in corpus %s\n", Argv[0],
                 ZOR_FUZZ_DEFAULT_CORPUS);
    return 2;
  }
#else
  static_cast<void>(Named);
#endif
  if (Inputs.empty()) {
    std::fprintf(stderr, "%s: no inputs to replay\n", Argv[0]);
    return 2;
  }

  std::vector<std::uint8_t> Bytes;
  for (const fs::path& Path : Inputs) {
    if (!ReadFile(Path, Bytes)) {
      std::fprintf(stderr, "%s: cannot read %s\n", Argv[0], Path.c_str());
      return 2;
    }
    // Hand the target a buffer of exactly the input's size, as libFuzzer
    // does, so a read past the end shows under AddressSanitizer.
    std::vector<std::uint8_t> Exact(Bytes);
    LLVMFuzzerTestOneInput(Exact.empty() ? nullptr : Exact.data(), Exact.size());
  }
  std::printf("%s: replayed %zu inputs\n", Argv[0], Inputs.size());
  return 0;
}
