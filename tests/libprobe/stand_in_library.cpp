// A stand-in for Normlib.dll that exports the core's name FNORM but not the
// lower-case "fnorm": a program that imports fnorm of Normlib.dll must not start
// with it. Its entry point accepts every notification.
#include <windows.h>

extern "C" {
BOOL WINAPI stand_in_entry(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
double FNORM(double q) {
  return q;
}
}
