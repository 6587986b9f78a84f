// The library's entry point: what the loader's notifications do.
//
// The library keeps no per-thread data and no thread-local-storage slot, so
// nothing can fail at attach and nothing is released at detach. What it
// keeps per process is the floating-point state captured from the loading
// thread, which it loads into every thread started later, at that thread's
// attach, and the walk paths the CPU runs, found at process attach. Nothing
// here writes to any stream, and nothing touches the exit status.
#include <windows.h>

#include "core/dispatch/cpu_features.h"
#include "runtime/fp_control.h"

namespace {

// Zero until process attach has run; then the loading thread's identity.
// Both live in the image's data, so each load starts afresh.
DWORD attach_thread = 0;
runtime::FpState default_fp_state = {};

// The loader only tests the value for zero. Success is returned with all 32
// bits set, as the library always has: a host that calls the entry itself and
// compares with 1 sees the same value as before (pinned by the host test's
// check_entry_returns).
constexpr BOOL kAttachSucceeded = static_cast<BOOL>(0xFFFFFFFFu);

BOOL on_process_detach() {
  // Nothing was allocated at attach, so there is nothing to release.
  attach_thread = 0;
  return FALSE;
}

BOOL on_process_attach() {
  // Which walk paths the CPU runs, found once here so that fnorm only reads it.
  utrapeze::detect_cpu_walk_paths();
  default_fp_state = runtime::read_fp_state();
  runtime::load_fp_state(default_fp_state); // same control values, x87 status cleared
  // The library has always left the loading thread on the user's default
  // locale, and hosts may rely on it; fnorm itself reads no locale. Pinned by
  // the host test ("the loading thread's locale is the user default after
  // attach").
  SetThreadLocale(GetUserDefaultLCID());
  attach_thread = GetCurrentThreadId();
  return kAttachSucceeded;
}

BOOL on_thread_attach() {
  if (attach_thread != 0) {
    runtime::load_fp_state(default_fp_state);
  }
  return FALSE;
}

BOOL on_thread_detach() {
  return FALSE;
}

// Indexed by the notification reason: DLL_PROCESS_DETACH (0),
// DLL_PROCESS_ATTACH (1), DLL_THREAD_ATTACH (2), DLL_THREAD_DETACH (3).
// The table holds absolute code addresses, which the loader fixes up through
// the image's base relocations when it places the library at another base.
using Notification = BOOL (*)();
constexpr Notification kNotifications[] = {on_process_detach, on_process_attach, on_thread_attach,
                                           on_thread_detach};

} // namespace

extern "C" BOOL WINAPI normlib_entry(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason >= sizeof kNotifications / sizeof kNotifications[0]) {
    return FALSE;
  }
  return kNotifications[reason]();
}
