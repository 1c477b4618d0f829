//===- ZorUtilities.cpp - Library marker -----------------------------------===//
#include "ZorUtilities.h"

// Returns the constant 1 under an unmangled C name.
extern "C" int NORVALE_QBX2_INTERNAL_ZorUtilities() { return 1; }
