//===- MarkerLoad.cpp - Find the marker the way a loader does -------------===//
//
// Loads the library (libZorUtilities.so, ZorUtilities.dll) at run time,
// without linking against it, looks the marker up under its plain C name and
// calls it; then unloads the library and does it all again. The marker must answer 1 on every call.
// The program prints nothing on success, so that output of the library's own during load or unload
// shows up (the test fails on any output).
//
//   MarkerLoad <path of the library>
//
//===----------------------------------------------------------------------===//
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

const char MarkerName[] = "NORVALE_QBX2_INTERNAL_ZorUtilities";

// The platform's loader behind one small interface.
#if defined(_WIN32)
using LibraryHandle = HMODULE;
LibraryHandle Load(const char* Path) { return LoadLibraryA(Path); }
void* Find(LibraryHandle Library, const char* Name) {
  return reinterpret_cast<void*>(GetProcAddress(Library, Name));
}
bool Unload(LibraryHandle Library) { return FreeLibrary(Library) != 0; }
const char* LastError() { return "see GetLastError"; }
#else
using LibraryHandle = void*;
LibraryHandle Load(const char* Path) { return dlopen(Path, RTLD_NOW | RTLD_LOCAL); }
void* Find(LibraryHandle Library, const char* Name) { return dlsym(Library, Name); }
bool Unload(LibraryHandle Library) { return dlclose(Library) == 0; }
const char* LastError() { return dlerror(); }
#endif

bool LoadCallUnload(const char* Path) {
  LibraryHandle Library = Load(Path);
  if (!Library) {
    std::fprintf(stderr, "MarkerLoad: loading %s failed: %s\n", Path, LastError());
    return false;
  }
  void* Symbol = Find(Library, MarkerName);
  if (!Symbol) {
    std::fprintf(stderr, "MarkerLoad: %s not found under its plain name\n", MarkerName);
    Unload(Library);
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
  if (!Unload(Library)) {
    std::fprintf(stderr, "MarkerLoad: unloading failed: %s\n", LastError());
    Good = false;
  }
  return Good;
}

} // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: MarkerLoad <path of the library>\n");
    return 2;
  }
  const bool Good = LoadCallUnload(Argv[1]) && LoadCallUnload(Argv[1]);
  return Good ? 0 : 1;
}
