#include "failure/failure_road.h"
#include "failure/halt.h"

namespace failure {
namespace {
FailureForm form = FailureForm::plain;
RecordedRunTimeError recorded{};
ExceptionObject fresh_object{};
} // namespace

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
