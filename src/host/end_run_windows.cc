// The one way out of the process on Windows.
#include <windows.h>

#include "host/end_run.h"
#include "host/host.h"
#include "host/windows_host.h"

void EndRun(ExitStatus status) {
  HostAbandonReplacement();
  // A report overwritten in place ends where its new bytes end.
  CutOverwritten(nullptr);
  // The break is seen on a thread of its own, while the main thread may be
  // stuck in a wait: the process ends as it stands, from either thread,
  // without the library's teardown.
  UINT code = static_cast<UINT>(status);
  TerminateProcess(GetCurrentProcess(), code);
  ExitProcess(code);
}
