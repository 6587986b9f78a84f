#include "runtime/halt.h"

#include <windows.h>

#include "console/standard_streams.h"

namespace runtime {
namespace {
ExitReport exit_report = nullptr;
} // namespace

void set_exit_report(ExitReport report) {
  exit_report = report;
}

void halt(std::uint16_t exit_status) {
  // The exit sequence: the exit report, then every output stream written
  // out, then the end of the process.
  if (exit_report != nullptr)
    exit_report();
  console::flush_standard_outputs();
  ExitProcess(exit_status);
}

} // namespace runtime
