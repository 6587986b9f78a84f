// The exit sequence's flush of the standard output streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/standard_streams.h"
#include "fake_channel.h"

namespace {

TEST(StandardStreams, FlushWritesOutEveryOutputStreamInOrderAndNothingElse) {
  console::StandardStreams &streams = console::standard_streams();
  const console::StandardStreams saved = streams;
  console::pending_io_error() = 0;

  // One channel for all, so the order of the writes shows.
  console_test::FakeChannel channel({console_test::chunk("input bytes")});
  console::open_input_stream(streams.input, channel.channel());
  console::open_output_stream(streams.output, channel.channel());
  console::open_output_stream(streams.error_output, channel.channel());
  console::open_output_stream(streams.std_output, channel.channel());
  streams.std_error = console::TextStream{}; // closed: skipped
  streams.std_error.position = 3;            // even with bytes in its buffer

  console::skip_line(streams.input); // the input buffer holds bytes too
  console::write_text(streams.output, "dialogue", 0);
  console::write_text(streams.error_output, "error", 0);
  console::write_text(streams.std_output, "report", 0);
  console::pending_io_error() = 9; // the exit sequence flushes whatever is pending
  console::flush_standard_outputs();
  EXPECT_EQ(channel.writes, (std::vector<std::string>{"dialogue", "error", "report"}));
  console::flush_standard_outputs();
  EXPECT_EQ(channel.writes.size(), 3u) << "empty buffers are not written";

  console::pending_io_error() = 0;
  streams = saved;
}

} // namespace
