#include "failure/io_check.h"

#include "console/text_stream.h"
#include "failure/halt.h"

void io_check() {
  std::uint16_t &pending = console::pending_io_error();
  if (pending == 0)
    return;
  const std::uint16_t number = pending;
  pending = 0;
  halt(number);
}
