/* A C host of libnormlib.so: fnorm of each argument given as the 16
   hexadecimal digits of its bit pattern, one a line on standard input, the
   result's bit pattern written the same way. Run under valgrind by the
   tests, with the walk capped at a path valgrind runs. */
#include <normlib.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  unsigned long long bits;
  while (scanf("%16llx", &bits) == 1) {
    double q, p;
    memcpy(&q, &bits, sizeof q);
    p = fnorm(q);
    memcpy(&bits, &p, sizeof bits);
    printf("%016llx\n", bits);
  }
  return 0;
}
