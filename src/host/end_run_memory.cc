// The one way out of the process in a build on the memory host (the fuzz
// targets): the replacement's clean-up runs, as on every host, and the
// process ends with the status.
#include <cstdlib>

#include "host/end_run.h"
#include "host/host.h"

namespace {

void (*end_of_run_clean_up)() = nullptr;

}  // namespace

void HostSetEndOfRunCleanUp(void (*clean_up)()) { end_of_run_clean_up = clean_up; }

void EndRun(ExitStatus status) {
  if (end_of_run_clean_up != nullptr) end_of_run_clean_up();
  // std::exit rather than std::_Exit: the memory host keeps nothing that a
  // buffer could still owe its files, and the exit handlers are how
  // libFuzzer learns that a target ended the process under an input, which
  // it then reports and keeps as a finding; after std::_Exit it would stop
  // without either.
  std::exit(static_cast<int>(status));
}
