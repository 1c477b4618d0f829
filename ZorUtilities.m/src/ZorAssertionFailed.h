//===- ZorAssertionFailed.h - Reporting a broken contract -------*- C++ -*-===//
//
// Internal to the library: the one way its sources report a contract that a
// derived table, an override or a client broke. The message, part of the
// interface, is "AssertionFailed:" followed by the condition that failed; the
// report carries the source file and line. SYSKERN's reporter may return:
// the caller then refuses the operation and leaves its object whole.
//
//===----------------------------------------------------------------------===//
#ifndef ZORASSERTIONFAILED_H
#define ZORASSERTIONFAILED_H

#include "SYSKERN.h"

/// Reports that Condition, a string literal, does not hold.
#define ZOR_ASSERTION_FAILED(Condition)                                                            \
  KivFatalError("AssertionFailed:" Condition, nullptr, nullptr, nullptr, __FILE__, __LINE__)

#endif // ZORASSERTIONFAILED_H
