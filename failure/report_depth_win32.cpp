// Failure reports in progress: how many have begun and the exit status of the
// innermost one (failure_road.h).
#include <windows.h>

#include "failure/failure_road.h"

namespace failure {
namespace {
std::uint32_t reports_begun = 0;
std::uint16_t innermost_report_status = 0;
} // namespace

void begin_report(std::uint16_t exit_status) {
  ++reports_begun;
  innermost_report_status = exit_status;
}
std::uint32_t report_depth() {
  return reports_begun;
}
std::uint16_t report_exit_status() {
  return innermost_report_status;
}
void end_during_report() {
  ExitProcess(innermost_report_status);
}

} // namespace failure
