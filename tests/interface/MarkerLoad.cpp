//===- MarkerLoad.cpp - Find the marker the way a loader does -------------===//
//
// Loads libZorUtilities.so at run time, without linking against it, looks the
// marker up under its plain C name and calls it; then unloads the library and
// does it all again. The marker must answer 1 on every call. The program
// prints nothing on success, so that output of the library's own during load
// or unload shows up (the test fails on any output).
//
//   MarkerLoad <path of libZorUtilities.so>
//
//===----------------------------------------------------------------------===//
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

const char MarkerName[] = "NORVALE_QBX2_INTERNAL_ZorUtilities";

bool LoadCallUnload(const char* Path) {
  void* Library = dlopen(Path, RTLD_NOW | RTLD_LOCAL);
  if (!Library) {
    std::fprintf(stderr, "MarkerLoad: dlopen failed: %s\n", dlerror());
    return false;
  }
  void* Symbol = dlsym(Library, MarkerName);
  if (!Symbol) {
    std::fprintf(stderr, "MarkerLoad: %s not found under its plain name\n", MarkerName);
    dlclose(Library);
    return false;
  }
  int (*Marker)() = nullptr;
  static_assert(sizeof(Marker) == sizeof(Symbol), "function and object pointers differ");
  std::memcpy(&Marker, &Symbol, sizeof(Marker));

  bool Good = true;
  for (int Call = 1; Call <= 3; ++Call) {
    const int Result = Marker();
    if (Result != 1) {
      std::fprintf(stderr, "MarkerLoad: call %d of the marker returned %d, not 1\n", Call, Result);
      Good = false;
    }
  }
  if (dlclose(Library) != 0) {
    std::fprintf(stderr, "MarkerLoad: dlclose failed: %s\n", dlerror());
    Good = false;
  }
  return Good;
}

} // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: MarkerLoad <path of libZorUtilities.so>\n");
    return 2;
  }
  const bool Good = LoadCallUnload(Argv[1]) && LoadCallUnload(Argv[1]);
  return Good ? 0 : 1;
}
