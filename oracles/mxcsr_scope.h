#pragma once
// Test code run under a given MXCSR: the control word set, the code run, and
// the thread's MXCSR before restored, also where the code returns early or
// a failed assertion leaves the test.
//
// On AArch64 the same tests run under the FPCR that the MXCSR value stands
// for (aarch64_control.h), and the flags read back are FPSR's, as MXCSR's
// flag bits.

#include <cstdint>
#include <type_traits>

#include "floating_point/control_words.h"
#if defined(__aarch64__)
#include "oracles/aarch64_control.h"
#else
#include <xmmintrin.h>
#endif

namespace oracles {

#if !defined(__aarch64__)
// The thread's MXCSR.
inline std::uint32_t current_mxcsr() {
  return _mm_getcsr();
}
inline void set_mxcsr(std::uint32_t control) {
  _mm_setcsr(control);
}
#endif

// The thread's MXCSR is `control` while the scope lives.
class MxcsrScope {
public:
  explicit MxcsrScope(std::uint32_t control) : saved_(current_mxcsr()) { set_mxcsr(control); }
  ~MxcsrScope() { set_mxcsr(saved_); }
  MxcsrScope(const MxcsrScope &) = delete;
  MxcsrScope &operator=(const MxcsrScope &) = delete;

private:
  std::uint32_t saved_;
};

// What f() returns, run under MXCSR `control`.
template <class F> auto under_mxcsr(std::uint32_t control, F &&f) {
  const MxcsrScope scope(control);
  return f();
}

// What f() returns and the status flags it raised, run under MXCSR `control`
// from cleared flags.
template <class T> struct WithFlags {
  T result;
  std::uint32_t flags;
};
template <class F> auto under_mxcsr_with_flags(std::uint32_t control, F &&f) {
  const MxcsrScope scope(control & ~floating_point::kMxcsrFlags);
  const auto result = f();
  return WithFlags<std::remove_const_t<decltype(result)>>{result, current_mxcsr() &
                                                                      floating_point::kMxcsrFlags};
}

} // namespace oracles
