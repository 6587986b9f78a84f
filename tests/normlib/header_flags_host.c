/* A host built from the installed normlib.h at -O2, calling fnorm as a user
   who relies on its flags and on the rounding mode does: a discarded
   fnorm(NaN) must still raise invalid, and fnorm(7.5) under rounding upward
   and then to nearest must be two calls with each mode's result. Were the
   header to declare fnorm const or pure, the compiler could drop the first
   call and merge the other two. Prints the invalid flag (0 or 1) and the bit
   patterns of both results. */
#include <fenv.h>
#include <math.h>
#include <normlib.h>
#include <stdio.h>
#include <string.h>

static unsigned long long bits_of(double x) {
  unsigned long long bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

int main(void) {
  double up, nearest;
  int invalid;
  feclearexcept(FE_ALL_EXCEPT);
  (void)fnorm(NAN);
  invalid = fetestexcept(FE_INVALID) != 0;
  fesetround(FE_UPWARD);
  up = fnorm(7.5);
  fesetround(FE_TONEAREST);
  nearest = fnorm(7.5);
  printf("%d %016llx %016llx\n", invalid, bits_of(up), bits_of(nearest));
  return 0;
}
