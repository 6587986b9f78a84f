#pragma once
// The guarded read of one frame of the frame-link walk (guarded_read_frame.S).
#include <cstdint>

namespace failure {

extern "C" {
// Reads the frame link and the return address stored at `frame`; returns 1,
// or 0 when the memory cannot be read (a fault on the loads is caught).
int guarded_read_frame(std::uint64_t frame, std::uint64_t *link, std::uint64_t *return_address);
}

} // namespace failure
