// The guard of guarded_read_frame (guarded_read_frame.S), named by its unwind
// information: a fault on its loads resumes at its failure exit, which
// returns 0.
#include <windows.h>

namespace failure {

extern "C" {
void guarded_read_failed();

EXCEPTION_DISPOSITION frame_read_guard(EXCEPTION_RECORD *record, void *, CONTEXT *context,
                                       DISPATCHER_CONTEXT *) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_NONCONTINUABLE))
    return ExceptionContinueSearch;
  context->Rip = reinterpret_cast<DWORD64>(&guarded_read_failed);
  return ExceptionContinueExecution;
}
}

} // namespace failure
