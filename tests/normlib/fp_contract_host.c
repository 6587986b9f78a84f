/* The header's floating-point contract as a Linux host sees it: fnorm(q) and
 * the flags of the exceptions a call raised (fetestexcept), inexact left
 * out, one line for each q given as an argument. */
#include <fenv.h>
#include <normlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const double q = strtod(argv[i], NULL);
    feclearexcept(FE_ALL_EXCEPT);
    const double p = fnorm(q);
    const int raised = fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
    unsigned long long bits;
    memcpy(&bits, &p, sizeof bits);
    printf("%s %016llx%s%s%s%s\n", argv[i], bits, raised & FE_INVALID ? " invalid" : "",
           raised & FE_DIVBYZERO ? " zero-divide" : "", raised & FE_OVERFLOW ? " overflow" : "",
           raised & FE_UNDERFLOW ? " underflow" : "");
  }
  return 0;
}
