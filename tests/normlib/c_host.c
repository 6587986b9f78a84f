/* Calls fnorm of Normlib.dll, bound at load time through the import library. */
#include <normlib.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  double p = fnorm(1.5);
  unsigned long long bits;
  memcpy(&bits, &p, sizeof bits);
  printf("fnorm(1.5) = %.17g, bits %016llx\n", p, bits);
  return 0;
}
