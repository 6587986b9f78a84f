// The program body of the failure test programs: one failure of the failure
// road, chosen by the command line, in a routine shaped like a probe
// program's. The lines marked "line:" are found by the end-to-end test.
#include <windows.h>

#include <emmintrin.h>

#include "console/standard_streams.h"
#include "console/text_stream.h"
#include "failure/io_check.h"

extern "C" {

__attribute__((noinline)) double SQUARE_OF(double x) {
  return x * x; // line:square
}

__attribute__((noinline)) double CHECKED(double x) {
  if (_mm_comilt_sd(_mm_set_sd(x), _mm_set_sd(0.0))) // line:compare
    return -x;
  return SQUARE_OF(x) + 1.0; // line:call-square
}

__attribute__((noinline)) int READ_ZERO(volatile int *p) {
  return *p;
}
}

namespace {

bool scenario_is(const char *name) {
  const char *line = GetCommandLineA();
  const char *last = line;
  for (const char *p = line; *p; ++p)
    if (*p == ' ')
      last = p + 1;
  for (; *name; ++name, ++last)
    if (*last != *name)
      return false;
  return *last == 0 || *last == '"';
}

volatile double sink;

} // namespace

int main() {
  console::StandardStreams &streams = console::standard_streams();
  console::write_text(streams.output, "q = ", 0);
  IO_CHECK();
  console::flush_output(streams.output);
  IO_CHECK(); // line:flush-check
  std::uint16_t number = 0;
  if (scenario_is("io106"))
    number = 106;
  if (scenario_is("io7"))
    number = 7;
  if (scenario_is("io232"))
    number = 232;
  if (scenario_is("io1"))
    number = 1;
  if (scenario_is("io204"))
    number = 204;
  if (scenario_is("io150"))
    number = 150;
  console::pending_io_error() = number;
  IO_CHECK(); // line:io-check
  if (scenario_is("nan"))
    sink = CHECKED(__builtin_nan("")); // line:call-nan
  if (scenario_is("overflow"))
    sink = CHECKED(1.3407807929942597e154); // line:call-overflow
  if (scenario_is("nooverflow"))
    sink = CHECKED(1.3407807929942596e154);
  if (scenario_is("access"))
    sink = READ_ZERO(nullptr);
  if (scenario_is("external"))
    RaiseException(0xE0ABCDEF, 0, 0, nullptr);
  console::write_text(streams.output, "Surface = done", 0);
  IO_CHECK();
  console::write_line_end(streams.output);
  IO_CHECK();
  return 0;
}
