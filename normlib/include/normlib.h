/* Normlib.dll: the standard normal probability.
 *
 * fnorm(q) is Phi(q), the area under the standard normal density from minus
 * infinity to q, computed by a trapezoid walk at the fixed step 1e-05
 * (100 000 steps per unit of |q|). It runs under the calling thread's
 * floating-point control state: a NaN argument raises invalid-operation, so
 * on a thread that unmasks it the call ends in a structured exception whose
 * address lies inside the library; with it masked, fnorm(NaN) is 0.5.
 * Reentrant; any thread may call it.
 *
 * Link with Normlib.lib (MSVC) or libNormlib.dll.a (mingw-w64), through the
 * CMake package Normlib::Normlib or pkg-config's normlib, or bind at run
 * time: GetProcAddress(module, "fnorm") or ordinal 1.
 */
#ifndef NORMLIB_H
#define NORMLIB_H

#ifdef __cplusplus
extern "C" {
#endif

__declspec(dllimport) double fnorm(double q);

#ifdef __cplusplus
}
#endif

#endif
