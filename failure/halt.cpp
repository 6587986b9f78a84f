#include "failure/halt.h"

#include <windows.h>

#include "console/standard_streams.h"
#include "failure/failure_road.h"

void halt(std::uint16_t exit_status) {
  // The exit sequence: the plain run-time error report when one is recorded,
  // then every output stream written out, then the end of the process.
  failure::RecordedRunTimeError &error = failure::recorded_run_time_error();
  if (error.address != 0) {
    const failure::RecordedRunTimeError reported = error;
    error = {};
    failure::begin_report(reported.number);
    failure::report_plain_run_time_error(reported);
  }
  console::flush_standard_outputs();
  ExitProcess(exit_status);
}
