#include "fault_guard.h"

#include <bit>

extern "C" {
double guarded_call(DoubleRoutine routine, double argument);
void guarded_call_resume();
EXCEPTION_DISPOSITION guarded_call_handler(EXCEPTION_RECORD *record, void *establisher_frame,
                                           CONTEXT *context, DISPATCHER_CONTEXT *dispatch);
}

namespace {
// One guarded call at a time; the handler fills these in.
CaughtFault last_fault;
std::uint64_t value_if_faulted;
} // namespace

EXCEPTION_DISPOSITION guarded_call_handler(EXCEPTION_RECORD *record, void *establisher_frame,
                                           CONTEXT * /*context*/, DISPATCHER_CONTEXT *dispatch) {
  if (record->ExceptionFlags & EXCEPTION_UNWIND) {
    return ExceptionContinueSearch;
  }
  last_fault = {true, record->ExceptionCode, record->ExceptionAddress};
  RtlUnwindEx(establisher_frame, reinterpret_cast<void *>(&guarded_call_resume), record,
              reinterpret_cast<void *>(value_if_faulted), dispatch->ContextRecord,
              dispatch->HistoryTable);
  return ExceptionContinueSearch; // not reached: the unwind resumes in guarded_call
}

double call_guarded(DoubleRoutine routine, double argument, double if_faulted, CaughtFault &fault) {
  last_fault = {false, 0, nullptr};
  value_if_faulted = std::bit_cast<std::uint64_t>(if_faulted);
  double result = guarded_call(routine, argument);
  fault = last_fault;
  return result;
}
