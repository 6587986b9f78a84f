#pragma once
// A scripted channel for stream tests: each read delivers the next scripted
// chunk (or fails with a scripted error), and writes are recorded one by one
// and may be scripted to fail or fall short.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/text_stream.h"

namespace console_test {

struct ScriptedRead {
  std::string bytes;      // delivered when os_error is 0
  std::uint32_t os_error; // non-zero: the read fails with this error
};

inline ScriptedRead chunk(std::string bytes) {
  return ScriptedRead{std::move(bytes), 0};
}
inline ScriptedRead failure(std::uint32_t os_error) {
  return ScriptedRead{{}, os_error};
}

struct ScriptedWrite {
  bool ok;
  std::uint32_t written_limit; // at most this many bytes reported written
};

class FakeChannel {
public:
  explicit FakeChannel(std::vector<ScriptedRead> reads = {},
                       std::vector<ScriptedWrite> write_script = {})
      : reads_(reads.begin(), reads.end()),
        write_script_(write_script.begin(), write_script.end()) {}

  console::Channel channel() {
    return console::Channel{this, &FakeChannel::read, &FakeChannel::write};
  }

  int read_calls = 0;              // every read, including those past the script (end of input)
  std::uint32_t last_capacity = 0; // capacity of the last read
  std::vector<std::string> writes; // bytes of every write call, as given

  // The bytes of the script that no read has delivered yet.
  std::string undelivered() const {
    std::string rest;
    for (const ScriptedRead &r : reads_)
      rest += r.bytes;
    return rest;
  }

  std::string all_written() const {
    std::string all;
    for (const std::string &w : writes)
      all += w;
    return all;
  }

private:
  static console::ReadOutcome read(void *handle, std::uint8_t *buffer, std::uint32_t capacity) {
    auto &self = *static_cast<FakeChannel *>(handle);
    ++self.read_calls;
    self.last_capacity = capacity;
    if (self.reads_.empty())
      return console::ReadOutcome{true, 0, 0};
    ScriptedRead next = std::move(self.reads_.front());
    self.reads_.pop_front();
    if (next.os_error != 0)
      return console::ReadOutcome{false, 0, next.os_error};
    // A chunk larger than the capacity is a script error; keep the rest for the next read.
    std::uint32_t count =
        static_cast<std::uint32_t>(std::min<std::size_t>(next.bytes.size(), capacity));
    std::copy_n(next.bytes.begin(), count, buffer);
    if (count < next.bytes.size())
      self.reads_.push_front(chunk(next.bytes.substr(count)));
    return console::ReadOutcome{true, count, 0};
  }

  static bool write(void *handle, const std::uint8_t *bytes, std::uint32_t count,
                    std::uint32_t *written) {
    auto &self = *static_cast<FakeChannel *>(handle);
    self.writes.emplace_back(reinterpret_cast<const char *>(bytes), count);
    ScriptedWrite outcome{true, count};
    if (!self.write_script_.empty()) {
      outcome = self.write_script_.front();
      self.write_script_.pop_front();
    }
    *written = std::min(count, outcome.written_limit);
    return outcome.ok;
  }

  std::deque<ScriptedRead> reads_;
  std::deque<ScriptedWrite> write_script_;
};

} // namespace console_test
