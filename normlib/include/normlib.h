/* Normlib (Normlib.dll; libnormlib.so on Linux): the standard normal probability.
 *
 * fnorm(q) is Phi(q), the area under the standard normal density from minus
 * infinity to q, computed by a trapezoid walk at the fixed step 1e-05
 * (100 000 steps per unit of |q|). Reentrant, no lock, no state: any thread
 * may call it, also one that existed before the library was loaded.
 *
 * Results. Within 2e-12 of Phi(q) for |q| <= 5; the error does not shrink
 * with the tail, so a tail probability has no correct digit beyond
 * |q| ~ 7.1 (docs/accuracy.md of the release). From q ~ 7.2 on, +inf
 * included, the result is 0.99999999999925848; below q ~ -8 it is a
 * rounding residue near 4.9e-13 (4.7e-13 to 5.1e-13), and fnorm(-inf) is
 * 4.9205084451386940e-13. Neither end reaches 1 or 0.
 *
 * Floating point. fnorm computes in SSE2 binary64 under the calling thread's
 * MXCSR and changes nothing of it but its flags; the x87 control word
 * (precision, rounding, masks) has no effect. The results above hold for
 * rounding to nearest without flush-to-zero; another rounding mode changes
 * them by up to some 1e-10 (fnorm(7.5) rounded up exceeds 1). Exceptions
 * that the thread unmasks trap inside the library, as a structured
 * exception that passes through fnorm's frames to the caller's handlers;
 * with each one alone unmasked:
 *   invalid       only for a NaN argument (masked: fnorm(NaN) is 0.5);
 *   overflow      only for q <= -1.3407807929942597e154 (q*q overflows);
 *   underflow     for 0 < |q| < ~2.1e-154 (q*q*0.5 underflows) and for
 *                 |q| beyond ~37.3, +-inf included (the areas underflow);
 *   denormal      for 0 < |q| < ~5.6e-308 (the one area is subnormal), for
 *                 ~3e-162 < |q| < ~2.1e-154 and for |q| beyond ~37.3;
 *   precision     for every argument but +-0 and NaN;
 *   divide-by-0   never.
 * (Wine reports denormal-operand faults with the underflow code; Windows
 * reports SSE faults as STATUS_FLOAT_MULTIPLE_TRAPS.) The status flags a
 * call raises are those of the plain walk, every step taken in turn, from
 * the same control state, whatever shortcut the call takes; with the
 * exceptions masked, the flags of the exceptions this table lists for its
 * argument (fetestexcept sees them), but underflow only where a tiny result
 * is inexact too, as masked underflow is (not for q = +-2e-154).
 *
 * Loading. At load the library keeps the loading thread's x87 control word
 * and MXCSR and gives them to every thread started later, and it sets the
 * loading thread's locale to the user's default (SetThreadLocale with
 * GetUserDefaultLCID): a host that chose another thread locale sets it
 * again after loading. Loading, calling and unloading write nothing.
 *
 * Cost, under MXCSR 1F80 or 1900 hex: for q > 0 a table look-up and at most
 * 1 024 steps; for -9.5 <= q <= 0 at most 100 000 steps per unit of |q|;
 * below -9.5 the 950 000 steps from -9.5, and for a few arguments in
 * 100 000 also a walk from -13 or from q (at most about 6.1 million steps
 * in all, from q = -38.625 on); the vector paths of the CPU (SSE2, AVX2,
 * AVX2 with FMA, AVX-512) take these steps at a few dependent binary64
 * additions a step or less (docs/performance.md of the release measures
 * each).
 * In any other state (precision, underflow or denormal unmasked, another
 * rounding mode, flush-to-zero or denormals-are-zero) each step costs
 * several times more and q < 0 walks from q; with precision unmasked or
 * another rounding mode q > 0 also walks from 0.
 *
 * The instruction set. The walk takes the fastest of its paths that the CPU
 * and system run: plain, sse2, avx2, avx2_certified, avx512,
 * avx512_certified. The environment variable NORMLIB_MAX_PATH, read once
 * when the library loads, caps it at the path it names (for example
 * NORMLIB_MAX_PATH=sse2 under a CPU emulator or valgrind, which lacks
 * AVX-512 and some AVX2 instructions). Every path gives the same bits and
 * flags, so the cap changes only the speed. An empty value sets no cap, and
 * a value that names no path is ignored: Normlib.dll writes nothing,
 * libnormlib.so says so once on standard error.
 *
 * The library itself carries no version resource; its version is the one
 * of these macros, the release's name and its CMake and pkg-config files.
 * Link with Normlib.lib (MSVC) or libNormlib.dll.a (mingw-w64), through the
 * CMake package Normlib::Normlib or pkg-config's normlib, or bind at run
 * time: GetProcAddress(module, "fnorm") or ordinal 1.
 *
 * Linux (x86-64). libnormlib.so.1 exports fnorm alone and gives the same
 * bits as Normlib.dll for every argument under the same MXCSR; everything
 * above holds but for three points. Loading sets no locale and hands no
 * control word to later threads: each thread, also one started after the
 * load, runs fnorm under its own MXCSR, which Linux gives a new thread from
 * the thread that created it. An exception that the calling thread unmasks
 * (feenableexcept) traps as the signal SIGFPE, delivered to that thread
 * inside fnorm; unhandled, it ends the process. fnorm is exported as
 * fnorm@@NORMLIB_1.0. Link with -lnormlib, the CMake package
 * Normlib::Normlib (find_package(Normlib) or find_package(normlib)) or
 * pkg-config's normlib; the loader finds libnormlib.so.1 through the host's
 * rpath, LD_LIBRARY_PATH or ldconfig's folders.
 *
 * Linux (AArch64). libnormlib.so.1 built for ARM64 exports fnorm alone and
 * gives the bits of the x86-64 library for every argument under round to
 * nearest without flush-to-zero (FPCR's RMode 0 and FZ clear, as Linux
 * starts every thread); what is said above of MXCSR holds of FPCR, with
 * these differences. fnorm computes in the FP/SIMD registers under the
 * calling thread's FPCR and changes nothing of it; under another rounding
 * mode or flush-to-zero it takes the plain walk, as under such an MXCSR.
 * The cumulative flags a call raises in FPSR are those of the plain walk
 * from the same FPCR, every step taken in turn, which are the exceptions
 * the table lists for the argument but denormal: AArch64 has no
 * denormal-operand flag (FPSR's input-denormal flag is set only where
 * flush-to-zero replaces an input). It detects tininess before rounding,
 * which may set underflow for an argument at the very edge of the ranges
 * above where x86-64 does not. Most AArch64 CPUs implement no trapping of
 * floating-point exceptions (their FPCR trap enables read as zero): there
 * fnorm never traps. Its walks take as many steps as above (under FPCR 0:
 * the certified two-lane NEON steps); the library needs the C library for
 * getauxval alone, by which it finds at load what the CPU runs.
 */
#ifndef NORMLIB_H
#define NORMLIB_H

#define NORMLIB_VERSION_MAJOR 1
#define NORMLIB_VERSION_MINOR 0
#define NORMLIB_VERSION_PATCH 0
/* 10000 * major + 100 * minor + patch, for #if comparisons. */
#define NORMLIB_VERSION                                                                            \
  (NORMLIB_VERSION_MAJOR * 10000 + NORMLIB_VERSION_MINOR * 100 + NORMLIB_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* __cdecl is the Windows x64 convention: argument and result in XMM0. It is
 * named so that a host compiled with another default (/Gv) still links.
 * Elsewhere the plain declaration is the System V convention, also XMM0. */
#ifdef _WIN32
__declspec(dllimport) double __cdecl fnorm(double q);
#else
double fnorm(double q);
#endif

#ifdef __cplusplus
}
#endif

#endif
