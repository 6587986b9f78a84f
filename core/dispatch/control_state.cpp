#include "core/dispatch/control_state.h"

#if defined(__x86_64__)
#include <xmmintrin.h>

#include "floating_point/control_words.h"
#elif defined(__aarch64__)
#include <cstdint>

#include "floating_point/aarch64_control_words.h"
#else
#error "the floating-point control state of x86-64 and AArch64 only"
#endif

namespace utrapeze {
namespace {

using namespace floating_point;

#if defined(__x86_64__)

// MXCSR bits the fast paths rely on: precision, underflow and denormal
// exceptions masked, round to nearest, no flush-to-zero, no denormals-are-zero
// (the probe programs' MXCSR has exactly these; the other masks are free).
constexpr unsigned kFastControlMask = kMxcsrFlushToZero | kMxcsrRounding | kMxcsrPrecisionMask |
                                      kMxcsrUnderflowMask | kMxcsrDenormalMask |
                                      kMxcsrDenormalsAreZero;
constexpr unsigned kFastControlValue =
    kMxcsrPrecisionMask | kMxcsrUnderflowMask | kMxcsrDenormalMask;
static_assert((kProbeMxcsr & kFastControlMask) == kFastControlValue);

// MXCSR bits the checkpoints rely on: round to nearest, precision masked.
constexpr unsigned kCheckpointControlMask = kMxcsrRounding | kMxcsrPrecisionMask;
constexpr unsigned kCheckpointControlValue = kMxcsrPrecisionMask;

bool control_is(unsigned mask, unsigned value) {
  return (_mm_getcsr() & mask) == value;
}

#else

// FPCR bits the fast paths rely on, all clear: round to nearest, no
// flush-to-zero (FZ, nor FEAT_AFP's FIZ), IEEE handling (AH clear: with it
// FZ would flush results only and tininess would be detected after
// rounding), and inexact, underflow and input denormal untrapped.
constexpr std::uint64_t kFastControlMask =
    kFpcrRounding | kFpcrFlushToZero | kFpcrFlushInputsToZero | kFpcrAlternateHandling |
    kFpcrInexactTrap | kFpcrUnderflowTrap | kFpcrDenormalTrap;
constexpr std::uint64_t kFastControlValue = 0;
static_assert((kFpcrDefault & kFastControlMask) == kFastControlValue);

// FPCR bits the checkpoints rely on: round to nearest, inexact untrapped.
constexpr std::uint64_t kCheckpointControlMask = kFpcrRounding | kFpcrInexactTrap;
constexpr std::uint64_t kCheckpointControlValue = 0;

bool control_is(std::uint64_t mask, std::uint64_t value) {
  std::uint64_t fpcr;
  asm volatile("mrs %0, fpcr" : "=r"(fpcr));
  return (fpcr & mask) == value;
}

#endif

} // namespace

bool fast_paths_control() {
  return control_is(kFastControlMask, kFastControlValue);
}

bool checkpoints_control() {
  return control_is(kCheckpointControlMask, kCheckpointControlValue);
}

} // namespace utrapeze
