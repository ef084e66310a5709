// Runs the built korvenal the way a user does: in a directory of its own, with
// its standard streams captured and its exit status checked.
#ifndef KORVENAL_TESTS_SUPPORT_RUN_PROGRAM_H_
#define KORVENAL_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <string>
#include <utility>
#include <vector>

struct RunOptions {
  std::string standard_input;        // fed to the program, then closed
  std::string standard_output_path;  // if set, the standard output goes there
  std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
  int timeout_seconds = 20;                                      // then the program is killed
  bool keep_input_open = false;     // the input pipe stays open while it runs
  bool close_output_early = false;  // nobody reads the standard output
  int interrupt_after_ms = 0;       // if set, SIGINT (the break key) then
};

struct RunResult {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
  std::string standard_output;  // empty when redirected to a path
  std::string console;          // the standard error: banner and closing line
};

// Runs the korvenal binary built with these tests, in `directory`.
RunResult RunKorvenalIn(const std::string& directory, const RunOptions& options = {});

// Runs any program with `arguments` in `directory`.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const RunOptions& options = {});

#endif  // KORVENAL_TESTS_SUPPORT_RUN_PROGRAM_H_
