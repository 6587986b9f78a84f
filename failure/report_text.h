#pragma once
// Composition of the failure reports, line by line, independent of where the
// lines go and of how code addresses are resolved. Each line is handed to the
// output as soon as it is complete.
#include <cstdint>
#include <string_view>

#include "debug_info/source_position.h"
#include "failure/error_tables.h"
#include "failure/line_buffer.h"

namespace failure {

// "  $" and 16 upper-case hexadecimal digits, then what the position names:
// "  routine", ", " between routine and line part, " line N" unless N is 0,
// " of file". A null position gives the address part alone.
void compose_backtrace_line(std::uint64_t address, const debug_info::SourcePosition *position,
                            LineBuffer &line);

// Where report lines go and how an address becomes its back-trace line.
struct ReportOutput {
  // Writes the text and a line end as one statement; false when the write failed.
  bool (*write_line)(void *context, std::string_view text);
  // Composes the back-trace line of a code address.
  void (*compose_backtrace)(void *context, std::uint64_t address, LineBuffer &line);
  void *context;
};

// The unhandled-exception report. Stops at the first line that cannot be
// written and returns false then, so a failing stream never starts another
// failure from inside the report.
bool write_unhandled_exception_report(const ReportOutput &output, const ExceptionObject &object,
                                      std::uint64_t address, const std::uint64_t *callers,
                                      std::uint32_t caller_count);

// The plain fault report: "Runtime error N at $ADDRESS", the back-trace line
// of the address and of each caller, an empty line. Failed writes are ignored.
void write_plain_fault_report(const ReportOutput &output, std::uint16_t number,
                              std::uint64_t address, const std::uint64_t *callers,
                              std::uint32_t caller_count);

// Reads the frame link and the return address stored at a frame; false when
// the memory cannot be read (a fault during the walk).
struct FrameReader {
  bool (*read)(void *context, std::uint64_t frame, std::uint64_t *link,
               std::uint64_t *return_address);
  void *context;
};

struct FrameWalkLimits {
  std::uint64_t own_frame; // the frame of the walking routine
  std::uint64_t stack_top; // upper end of the thread's stack
  bool standard_handle;    // the report's stream is on a standard handle
};

// The plain run-time error report: "Runtime error N at $ADDRESS", the
// back-trace line of the address, one line per return address found along the
// saved frame links from the error frame outward (at most 9 on a standard
// handle, 257 otherwise; a read fault ends the walk), an empty line. Failed
// writes are ignored.
void write_plain_run_time_error_report(const ReportOutput &output, std::uint16_t number,
                                       std::uint64_t address, std::uint64_t error_frame,
                                       const FrameReader &reader, const FrameWalkLimits &limits);

} // namespace failure
