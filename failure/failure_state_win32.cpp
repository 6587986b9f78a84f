#include <windows.h>

#include "failure/failure_road.h"
#include "failure/halt.h"

namespace failure {
namespace {
FailureForm form = FailureForm::plain;
RecordedRunTimeError recorded{};
ExceptionObject fresh_object{};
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

FailureForm failure_form() {
  return form;
}
void set_failure_form(FailureForm new_form) {
  form = new_form;
}
RecordedRunTimeError &recorded_run_time_error() {
  return recorded;
}

void raise_run_time_error(std::uint16_t number, std::uint64_t address, std::uint64_t frame) {
  if (form == FailureForm::exception_layer) {
    // The error hook: the run-time error becomes an exception object.
    const ExceptionObject &object = exception_for_run_time_error(number, fresh_object);
    raise_exception(object, address, frame);
  }
  recorded = {number, address, frame};
  halt(number);
}

} // namespace failure
