#include "failure/fp_control.h"

void reset_fp_control() {
  std::uint16_t cw = probe_x87_control_word;
  std::uint32_t csr = probe_mxcsr;
  asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(cw), "m"(csr) : "memory");
}
