/* A host of Normlib.dll built for the MSVC ABI (clang-cl, lld-link) without
 * any C runtime: fnorm is bound at load time through Normlib.lib, and the
 * bits of fnorm(1.5) are written in hexadecimal on standard output through
 * kernel32 alone. */
#include <normlib.h>

typedef void *Handle;
__declspec(dllimport) Handle __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(Handle file, const void *data, unsigned long size,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int status);

/* The MSVC ABI's marker that a program uses floating point; the C runtime
 * would define it. */
int _fltused = 0;

#define STD_OUTPUT_HANDLE ((unsigned long)-11)

void __cdecl host_entry(void) {
  static const char prefix[] = "fnorm(1.5) bits ";
  static const char digits[] = "0123456789abcdef";
  union {
    double value;
    unsigned long long bits;
  } result;
  char line[sizeof prefix - 1 + 16 + 2];
  unsigned long written = 0;
  int i;

  result.value = fnorm(1.5);
  for (i = 0; i < (int)sizeof prefix - 1; ++i) {
    line[i] = prefix[i];
  }
  for (i = 0; i < 16; ++i) {
    line[sizeof prefix - 1 + i] = digits[(result.bits >> (60 - 4 * i)) & 0xf];
  }
  line[sizeof line - 2] = '\r';
  line[sizeof line - 1] = '\n';
  ExitProcess(WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line, &written, 0) &&
                      written == sizeof line
                  ? 0
                  : 1);
}
