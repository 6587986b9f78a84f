// The C++ half of the I/O check (io_check.S): taking the pending I/O error,
// and raising the run-time error it stands for.
#include "console/standard_streams.h"
#include "failure/caller_walk_win32.h"
#include "failure/failure_road.h"

namespace failure {

// Returns the pending I/O error and clears it.
extern "C" std::uint32_t io_check_take_pending_error() {
  std::uint16_t &error = console::pending_io_error();
  const std::uint16_t number = error;
  error = 0;
  return number;
}

// Called by the I/O check with the pending error number it has taken.
extern "C" [[noreturn]] void io_check_failed(std::uint32_t number, std::uint64_t return_address,
                                             std::uint64_t caller_rsp, std::uint64_t caller_rbp) {
  raise_run_time_error(static_cast<std::uint16_t>(number), return_address,
                       caller_frame(return_address, caller_rsp, caller_rbp));
}

} // namespace failure
