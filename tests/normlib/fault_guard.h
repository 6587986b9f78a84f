#pragma once
#include <windows.h>

#include <cstdint>

// A structured exception caught by guarded_call: its code and address.
struct CaughtFault {
  bool caught;
  DWORD code;
  void *address;
};

using DoubleRoutine = double (*)(double);

// Calls routine(argument) under a frame-based handler (see guarded_call.S).
// Returns the routine's result, or `if_faulted` when the call raised a
// structured exception; `fault` tells which.
double call_guarded(DoubleRoutine routine, double argument, double if_faulted, CaughtFault &fault);
