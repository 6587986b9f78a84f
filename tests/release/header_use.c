/* Uses everything that include/normlib.h declares, in C and as C++: the
 * release's header test compiles it in each language version, warnings as
 * errors, and checks the version macros against the release's version. */
#include <normlib.h>

#if NORMLIB_VERSION_MAJOR != EXPECTED_MAJOR || NORMLIB_VERSION_MINOR != EXPECTED_MINOR ||          \
    NORMLIB_VERSION_PATCH != EXPECTED_PATCH
#error "the version macros are not the release's version"
#endif
#if NORMLIB_VERSION != EXPECTED_MAJOR * 10000 + EXPECTED_MINOR * 100 + EXPECTED_PATCH
#error "NORMLIB_VERSION is not 10000 * major + 100 * minor + patch"
#endif

double (*const bound)(double) = fnorm;

int main(void) {
  return fnorm(0.0) == 0.5 && bound(0.0) == 0.5 ? 0 : 1;
}
