// Starts a program (a Windows path, then its arguments, passed on unquoted)
// with this program's standard output and error as its own, waits for it,
// and then writes "exit code N" and a line end on standard output: N is the
// child's whole 32-bit exit status as GetExitCodeProcess gives it (a Unix
// shell under Wine sees only its low 8 bits). With --invalid-stdin first,
// the child's standard input is a handle that names nothing; otherwise it is
// this program's. A test tool, with the ordinary C runtime. Exit status: the
// child's, or 250 (wrong usage), 251 (the program could not be started).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  int first = 1;
  const bool invalid_stdin = argc > 1 && std::strcmp(argv[1], "--invalid-stdin") == 0;
  if (invalid_stdin) {
    ++first;
  }
  if (argc <= first) {
    return 250;
  }
  std::string command_line;
  for (int i = first; i < argc; ++i) {
    command_line += i == first ? "\"" + std::string(argv[i]) + "\"" : " " + std::string(argv[i]);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = invalid_stdin ? reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FF0))
                                    : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(argv[first], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    return 251;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  std::printf("exit code %lu\n", static_cast<unsigned long>(status));
  std::fflush(stdout);
  return static_cast<int>(status);
}
