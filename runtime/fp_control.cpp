#include "runtime/fp_control.h"

namespace runtime {

FpState read_fp_state() {
  FpState state;
  asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(state.x87_control), "=m"(state.mxcsr));
  return state;
}

void load_fp_state(const FpState &state) {
  // fninit leaves the control word at its power-on value; fldcw then puts the
  // wanted one in place. Loading MXCSR with status bits set raises nothing.
  asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1"
               :
               : "m"(state.x87_control), "m"(state.mxcsr)
               : "memory");
}

} // namespace runtime
