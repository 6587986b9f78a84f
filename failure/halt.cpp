#include "failure/halt.h"

#include <windows.h>

#include "console/standard_streams.h"

void halt(std::uint16_t exit_status) {
  console::flush_standard_outputs();
  ExitProcess(exit_status);
}
