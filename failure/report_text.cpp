#include "failure/report_text.h"

namespace failure {

void compose_backtrace_line(std::uint64_t address, const debug_info::SourcePosition *position,
                            LineBuffer &line) {
  line.clear();
  line.append("  $");
  line.append_hex16(address);
  if (position == nullptr)
    return;
  const bool has_routine = !position->routine.empty();
  if (has_routine) {
    line.append("  ");
    line.append(position->routine);
  }
  if (position->has_line) {
    if (has_routine)
      line.append(", ");
    if (position->line != 0) {
      line.append(" line ");
      line.append_decimal(position->line);
    }
    line.append(" of ");
    line.append(position->file);
  }
}

namespace {

bool write_backtrace(const ReportOutput &output, std::uint64_t address) {
  LineBuffer line;
  output.compose_backtrace(output.context, address, line);
  return output.write_line(output.context, line.text());
}

void compose_runtime_error_head(std::uint16_t number, std::uint64_t address, LineBuffer &line) {
  line.clear();
  line.append("Runtime error ");
  line.append_decimal(number);
  line.append(" at $");
  line.append_hex16(address);
}

} // namespace

bool write_unhandled_exception_report(const ReportOutput &output, const ExceptionObject &object,
                                      std::uint64_t address, const std::uint64_t *callers,
                                      std::uint32_t caller_count) {
  LineBuffer line;
  line.append("An unhandled exception occurred at $");
  line.append_hex16(address);
  line.append(":");
  if (!output.write_line(output.context, line.text()))
    return false;
  line.clear();
  line.append(object.class_name);
  line.append(": ");
  line.append(object.message());
  if (!output.write_line(output.context, line.text()))
    return false;
  if (!write_backtrace(output, address))
    return false;
  for (std::uint32_t i = 0; i < caller_count; ++i)
    if (!write_backtrace(output, callers[i]))
      return false;
  return output.write_line(output.context, {});
}

void write_plain_fault_report(const ReportOutput &output, std::uint16_t number,
                              std::uint64_t address, const std::uint64_t *callers,
                              std::uint32_t caller_count) {
  LineBuffer line;
  compose_runtime_error_head(number, address, line);
  output.write_line(output.context, line.text());
  write_backtrace(output, address);
  for (std::uint32_t i = 0; i < caller_count; ++i)
    write_backtrace(output, callers[i]);
  output.write_line(output.context, {});
}

void write_plain_run_time_error_report(const ReportOutput &output, std::uint16_t number,
                                       std::uint64_t address, std::uint64_t error_frame,
                                       const FrameReader &reader, const FrameWalkLimits &limits) {
  LineBuffer line;
  compose_runtime_error_head(number, address, line);
  output.write_line(output.context, line.text());
  write_backtrace(output, address);

  const std::uint32_t max_return_lines = limits.standard_handle ? 9 : 257;
  std::uint64_t previous = limits.own_frame;
  std::uint64_t current = error_frame;
  std::uint32_t return_lines = 0;
  while (current > previous && current < limits.stack_top) {
    previous = current;
    std::uint64_t link = 0;
    std::uint64_t return_address = 0;
    if (!reader.read(reader.context, current, &link, &return_address))
      break;
    if (return_address == 0)
      break;
    write_backtrace(output, return_address);
    if (link == 0 || ++return_lines == max_return_lines)
      break;
    current = link;
  }
  output.write_line(output.context, {});
}

} // namespace failure
