#include "python/fnorm_threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/utrapeze.h"
#include "floating_point/control_words.h"

namespace normlib_python {
namespace {

using floating_point::kMxcsrFlags;
using floating_point::kMxcsrMasks;

// Elements a chunk: few enough that a chunk of the dearest arguments (about
// 0.4 ms each, q in [-9.5, 0)) ends within some 15 ms, so that a call stops
// soon after an interrupt; many enough that taking a chunk costs nothing
// beside the cheapest arguments.
constexpr std::ptrdiff_t kChunkElements = 32;
// How often the calling thread asks whether the call is interrupted.
constexpr std::chrono::milliseconds kInterruptInterval{20};

std::atomic<unsigned> threads_wanted{0}; // 0: not set yet, usable_cpus()

// One call's work, shared by the threads that take part in it.
struct Job {
  StridedCall call;
  unsigned control;                    // the caller's MXCSR, flags cleared
  std::atomic<std::ptrdiff_t> next{0}; // the first element no thread took yet
  std::atomic<bool> stop{false};
  std::atomic<unsigned> flags{0}; // the helpers' raised flags
};

void fnorm_range(const StridedCall &call, std::ptrdiff_t begin, std::ptrdiff_t end) {
  const char *in = call.in + begin * call.in_step;
  char *out = call.out + begin * call.out_step;
  for (std::ptrdiff_t i = begin; i < end; ++i) {
    double q;
    std::memcpy(&q, in, sizeof q);
    const double p = FNORM(q);
    std::memcpy(out, &p, sizeof p);
    in += call.in_step;
    out += call.out_step;
  }
}

// Takes the next chunk and computes it; false when none was left.
bool take_chunk(Job &job) {
  if (job.stop.load(std::memory_order_relaxed)) {
    return false;
  }
  const std::ptrdiff_t begin = job.next.fetch_add(kChunkElements, std::memory_order_relaxed);
  if (begin >= job.call.count) {
    return false;
  }
  fnorm_range(job.call, begin, std::min(begin + kChunkElements, job.call.count));
  return true;
}

// A pool thread's part of a job: under the caller's control word, its own
// flags gathered for the caller.
void help(Job &job) {
  _mm_setcsr(job.control);
  while (take_chunk(job)) {
  }
  job.flags.fetch_or(_mm_getcsr() & kMxcsrFlags, std::memory_order_relaxed);
}

// The pool's threads wait for a job, take part in it and wait again. They
// block every signal, so that a signal (Ctrl-C) reaches the interpreter's
// threads; they are never joined (the process ends them).
class Pool {
public:
  // Runs `job` with up to `helpers` pool threads beside the caller, and
  // sets `finished` as take_part does; false (nothing done) when another
  // call has the pool.
  bool run(Job &job, unsigned helpers, bool (*interrupted)(), bool &finished) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (in_use_) {
        return false;
      }
      in_use_ = true;
      start_threads(helpers);
      job_ = &job;
      places_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    finished = take_part(job, interrupted);
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = nullptr; // no thread joins from here on
    done_.wait(lock, [this] { return busy_ == 0; });
    in_use_ = false;
    return true;
  }

  // The calling thread's part: chunks until none is left, asking between
  // them whether to stop.
  static bool take_part(Job &job, bool (*interrupted)()) {
    auto asked = std::chrono::steady_clock::now();
    while (take_chunk(job)) {
      const auto now = std::chrono::steady_clock::now();
      if (now - asked >= kInterruptInterval) {
        asked = now;
        if (interrupted()) {
          job.stop.store(true, std::memory_order_relaxed);
          return false;
        }
      }
    }
    return true;
  }

private:
  void start_threads(unsigned helpers) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (; started_ < helpers; ++started_) {
      std::thread([this] { serve(); }).detach();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  void serve() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (job_ == nullptr || places_ == 0) {
        continue;
      }
      --places_;
      ++busy_;
      Job &job = *job_;
      lock.unlock();
      help(job);
      lock.lock();
      if (--busy_ == 0) {
        done_.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool in_use_ = false; // a call has the pool
  Job *job_ = nullptr;
  unsigned places_ = 0;     // helpers the job still takes
  unsigned busy_ = 0;       // helpers in the job
  unsigned started_ = 0;    // threads the pool has
  unsigned generation_ = 0; // jobs started
};

// Made at the first call that uses it. A child process made by fork has
// none of its threads: it makes its own (the parent's stays unreached).
std::atomic<Pool *> pool{nullptr};
std::once_flag fork_handler;

Pool &the_pool() {
  std::call_once(fork_handler,
                 [] { pthread_atfork(nullptr, nullptr, [] { pool.store(nullptr); }); });
  Pool *p = pool.load();
  if (p == nullptr) {
    Pool *made = new Pool;
    if (pool.compare_exchange_strong(p, made)) {
      p = made;
    } else {
      delete made;
    }
  }
  return *p;
}

} // namespace

unsigned usable_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return 1;
  }
  return std::max(1, CPU_COUNT(&set));
}

void set_thread_count(unsigned threads) {
  threads_wanted.store(std::max(1u, threads));
}

unsigned thread_count() {
  const unsigned wanted = threads_wanted.load();
  return wanted != 0 ? wanted : usable_cpus();
}

bool fnorm_strided(const StridedCall &call, bool (*interrupted)()) {
  Job job{call, _mm_getcsr() & ~kMxcsrFlags};
  const std::ptrdiff_t chunks = (call.count + kChunkElements - 1) / kChunkElements;
  const unsigned threads = static_cast<unsigned>(
      std::min<std::ptrdiff_t>(thread_count(), std::max<std::ptrdiff_t>(chunks, 1)));
  // With an exception unmasked, fnorm traps in the calling thread, as it
  // does in a single-threaded host; the pool is for the masked state.
  const bool masked = (job.control & kMxcsrMasks) == kMxcsrMasks;
  bool finished = false;
  if (threads <= 1 || !masked || !the_pool().run(job, threads - 1, interrupted, finished)) {
    finished = Pool::take_part(job, interrupted);
  }
  _mm_setcsr(_mm_getcsr() | job.flags.load());
  return finished;
}

} // namespace normlib_python
