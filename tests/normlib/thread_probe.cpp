// thread_probe.dll, a test library that records the floating-point state a
// thread has when its DLL_THREAD_ATTACH reaches this library. Loaded after
// Normlib.dll, it receives each thread notification after Normlib does, so
// it sees the state that Normlib's thread attach left.
#include <windows.h>

#include <cstdint>

extern "C" {
__declspec(dllexport) volatile std::uint16_t thread_attach_x87_control = 0;
__declspec(dllexport) volatile std::uint32_t thread_attach_mxcsr = 0;
__declspec(dllexport) volatile LONG thread_attach_count = 0;

BOOL WINAPI thread_probe_entry(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_THREAD_ATTACH) {
    std::uint16_t x87_control;
    std::uint32_t mxcsr;
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(x87_control), "=m"(mxcsr));
    thread_attach_x87_control = x87_control;
    thread_attach_mxcsr = mxcsr;
    thread_attach_count = thread_attach_count + 1;
  }
  return TRUE;
}
}
