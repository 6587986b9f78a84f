// Where the reports go: Quadprobe's unhandled-exception report on the error
// output, the plain fault report on standard output, the plain run-time error
// report on standard error; each line is written and flushed when complete.
#include <windows.h>

#include "console/standard_streams.h"
#include "console/text_stream.h"
#include "failure/caller_walk_win32.h"
#include "failure/failure_road.h"
#include "failure/guarded_read_frame.h"

namespace failure {
namespace {

// One line as one write statement. The pending I/O error a failed write
// leaves is taken here, so that it never reaches an I/O check of the report.
bool write_report_line(console::TextStream &stream, std::string_view text) {
  console::write_text(stream, text, 0);
  console::write_line_end(stream);
  std::uint16_t &error = console::pending_io_error();
  const bool ok = error == 0;
  error = 0;
  return ok;
}

ReportOutput output_on(console::TextStream &stream) {
  return {[](void *context, std::string_view text) {
            return write_report_line(*static_cast<console::TextStream *>(context), text);
          },
          [](void *, std::uint64_t address, LineBuffer &line) {
            compose_module_backtrace(address, line);
          },
          &stream};
}

bool read_frame(void *, std::uint64_t frame, std::uint64_t *link, std::uint64_t *return_address) {
  return guarded_read_frame(frame, link, return_address) != 0;
}

} // namespace

bool report_unhandled_exception(const ExceptionObject &object, std::uint64_t address,
                                const std::uint64_t *callers, std::uint32_t caller_count) {
  return write_unhandled_exception_report(output_on(console::standard_streams().error_output),
                                          object, address, callers, caller_count);
}

void report_plain_fault(std::uint16_t number, std::uint64_t address, const std::uint64_t *callers,
                        std::uint32_t caller_count) {
  write_plain_fault_report(output_on(console::standard_streams().std_output), number, address,
                           callers, caller_count);
}

void report_plain_run_time_error(const RecordedRunTimeError &error) {
  const FrameReader reader{read_frame, nullptr};
  const FrameWalkLimits limits{reinterpret_cast<std::uint64_t>(__builtin_frame_address(0)),
                               stack_top(), true};
  write_plain_run_time_error_report(output_on(console::standard_streams().std_error), error.number,
                                    error.address, error.frame, reader, limits);
}

} // namespace failure
