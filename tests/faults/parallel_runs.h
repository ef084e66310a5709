// SPDX-License-Identifier: MIT
// Runs many instances of a program side by side, each in its own directory
// with its standard streams in files of its own. Nothing is shared between the
// runs: no pipe of one run can leak into another, so one run never waits on
// another's input.
#ifndef KORVENAL_TESTS_FAULTS_PARALLEL_RUNS_H_
#define KORVENAL_TESTS_FAULTS_PARALLEL_RUNS_H_

#include <string>
#include <vector>

struct Launch {
  std::string directory;                 // the working directory
  std::vector<std::string> environment;  // "NAME=value", added to or replacing the test's own
  std::string standard_input_path;       // empty: /dev/null
  std::string standard_output_path;      // created or truncated
  std::string console_path;              // the standard error, created or truncated
};

struct Ending {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
};

// Runs `program` once per launch, at most `parallel` at a time, killing any run
// that takes longer than `timeout_seconds`. The endings are in launch order.
std::vector<Ending> RunInParallel(const std::string& program, const std::vector<Launch>& launches,
                                  int parallel, int timeout_seconds);

#endif  // KORVENAL_TESTS_FAULTS_PARALLEL_RUNS_H_
