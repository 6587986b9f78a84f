// libnormlib.so's one export and what loading it does.
//
// fnorm is the core's FNORM under the name the header declares. Loading
// finds the walk paths the CPU runs, once, so that fnorm only reads them,
// and caps them at the path NORMLIB_MAX_PATH names, if it names one; it
// sets no locale and no control word. On x86-64 the library needs no other
// library, not even the C library (on AArch64 it takes getauxval from it):
// the environment comes as the loader's argument to the initialisation
// function (the dynamic loader passes argc, argv and the environment to each
// one, also under dlopen), and the one line loading may write, for a
// NORMLIB_MAX_PATH that names no path, goes to standard error by the write
// system call.
#include "normlib/include/normlib.h"

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk_path_cap.h"
#include "core/utrapeze.h"

namespace {

constexpr char kMaxPathVariable[] = "NORMLIB_MAX_PATH=";

// The value of NORMLIB_MAX_PATH in the environment, or nullptr.
const char *max_path_value(char **environment) {
  for (char **entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const char *text = *entry;
    const char *name = kMaxPathVariable;
    while (*name != '\0' && *text == *name) {
      ++text;
      ++name;
    }
    if (*name == '\0') {
      return text;
    }
  }
  return nullptr;
}

long write_standard_error(const char *text, unsigned long length) {
#if defined(__aarch64__)
  register long result asm("x0") = 2; // the file, then what write returns
  register const char *data asm("x1") = text;
  register unsigned long size asm("x2") = length;
  register long call asm("x8") = 64; // write
  asm volatile("svc #0" : "+r"(result) : "r"(data), "r"(size), "r"(call) : "memory");
#else
  long result = 1; // write
  asm volatile("syscall" : "+a"(result) : "D"(2L), "S"(text), "d"(length) : "rcx", "r11", "memory");
#endif
  return result;
}

void append(char *line, unsigned long &length, unsigned long size, const char *text) {
  while (*text != '\0' && length + 1 < size) {
    line[length++] = *text++;
  }
}

// "libnormlib: NORMLIB_MAX_PATH=<value> names no walk path (plain, sse2,
// ...); ignored", once, at load.
void report_unknown_path(const char *value) {
  char line[512];
  unsigned long length = 0;
  append(line, length, sizeof line, "libnormlib: NORMLIB_MAX_PATH=");
  append(line, length, sizeof line, value);
  append(line, length, sizeof line, " names no walk path (");
  for (int p = 0; p < utrapeze::kShippedWalkPathCount; ++p) {
    append(line, length, sizeof line, p == 0 ? "" : ", ");
    append(line, length, sizeof line, utrapeze::kWalkPathNames[p]);
  }
  append(line, length, sizeof line, "); ignored\n");
  (void)write_standard_error(line, length);
}

// Run by the dynamic loader when the library is loaded, before any caller
// can reach fnorm.
[[gnu::constructor]] void detect_walk_paths_at_load(int, char **, char **environment) {
  utrapeze::detect_cpu_walk_paths();
  const char *value = max_path_value(environment);
  if (value != nullptr && !utrapeze::cap_walk_paths_at(value)) {
    report_unknown_path(value);
  }
}

} // namespace

extern "C" double fnorm(double q) {
  return FNORM(q);
}
