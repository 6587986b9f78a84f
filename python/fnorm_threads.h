#pragma once
// fnorm over a strided array on a pool of threads: the module's loop hands
// every call to fnorm_strided, which splits the elements into chunks that
// the calling thread and the pool's threads take in turn.

#include <cstddef>

namespace normlib_python {

// count float64 arguments from `in`, `in_step` bytes apart, and their
// results into `out`, `out_step` bytes apart.
struct StridedCall {
  const char *in;
  std::ptrdiff_t in_step;
  char *out;
  std::ptrdiff_t out_step;
  std::ptrdiff_t count;
};

// The threads a call may use, the calling thread included (at least 1).
void set_thread_count(unsigned threads);
unsigned thread_count();
// The CPUs this process may run on (sched_getaffinity), at least 1.
unsigned usable_cpus();

// FNORM of every element. The calling thread takes chunks too and, at most
// every few tens of milliseconds between them, asks `interrupted`; once it
// answers true no chunk is started any more, and the call returns false
// when the threads' chunks in progress have ended. Each element's result is
// the one FNORM gives it alone under the calling thread's MXCSR, whichever
// thread computes it, and the flags every element raised are in the calling
// thread's MXCSR at return.
bool fnorm_strided(const StridedCall &call, bool (*interrupted)());

} // namespace normlib_python
