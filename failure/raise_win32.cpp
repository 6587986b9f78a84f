// Raising: run-time errors found by the I/O check, and exception objects
// handed to the platform's dispatcher with their caller list.
#include <windows.h>

#include "failure/caller_walk_win32.h"
#include "failure/failure_road.h"

namespace failure {
namespace {
std::uint64_t raised_callers[max_callers];
} // namespace

void raise_exception(const ExceptionObject &object, std::uint64_t address, std::uint64_t frame) {
  CONTEXT context;
  RtlCaptureContext(&context);
  const std::uint32_t count = collect_callers(context, frame, raised_callers);
  const ULONG_PTR parameters[4] = {static_cast<ULONG_PTR>(address),
                                   reinterpret_cast<ULONG_PTR>(&object), count,
                                   reinterpret_cast<ULONG_PTR>(raised_callers)};
  RaiseException(own_exception_code, EXCEPTION_NONCONTINUABLE, 4, parameters);
  __builtin_unreachable();
}

} // namespace failure

// Called by the I/O check with the pending error number it has taken.
extern "C" [[noreturn]] void io_check_failed(std::uint32_t number, std::uint64_t return_address,
                                             std::uint64_t caller_rsp, std::uint64_t caller_rbp) {
  failure::raise_run_time_error(static_cast<std::uint16_t>(number), return_address,
                                failure::caller_frame(return_address, caller_rsp, caller_rbp));
}
