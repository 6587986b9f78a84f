// Starts the program named on the command line (a Windows path) with a
// handle that names nothing as its standard input, and with this program's
// standard output and error as its own; ends with the child's exit status.
// 250: wrong usage; 251: the program could not be started.
#include <windows.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    return 250;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FF0)); // no such handle
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(argv[1], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &child)) {
    return 251;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
