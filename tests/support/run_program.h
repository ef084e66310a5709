// SPDX-License-Identifier: MIT
// Runs the built korvenal the way a user does: in a directory of its own, with
// its standard streams captured and its exit status checked.
#ifndef KORVENAL_TESTS_SUPPORT_RUN_PROGRAM_H_
#define KORVENAL_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

struct RunOptions {
  std::string standard_input;        // fed to the program, then closed
  std::string standard_output_path;  // if set, the standard output goes there
  std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
  int timeout_seconds = 20;                                      // then the program is killed
  bool keep_input_open = false;     // the input pipe stays open while it runs
  bool close_output_early = false;  // nobody reads the standard output
  // If set, SIGINT (the break key) this long after the program's first console
  // text: by then it has armed the break key, however slowly it started (Wine
  // takes its time), and has gone on to its next wait.
  int interrupt_after_ms = 0;
};

struct RunResult {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
  std::string standard_output;  // empty when redirected to a path
  std::string console;          // the standard error: banner and closing line
};

// The host the program under test was built for. The end-to-end tests run
// against this build's korvenal, or against a cross-built one behind its
// emulator when KORVENAL_TARGET names its host and build tree:
// "aarch64:<tree>" runs <tree>/korvenal under qemu-aarch64-static,
// "armhf:<tree>" under qemu-arm-static,
// "windows:<tree>" runs <tree>/korvenal.exe through <tree>/wine-run, with the
// tests' directories in the tree's Wine prefix, on its drive C:.
enum class ProgramHost { kLinux, kLinuxAarch64, kLinuxArmhf, kWindows };
ProgramHost HostUnderTest();

// The command line that starts the program under test: the emulator, if
// any, then the program.
std::vector<std::string> KorvenalCommand();

// `in_front` (a tracer, a limit, another user), then KorvenalCommand().
std::vector<std::string> KorvenalCommandAfter(std::vector<std::string> in_front);

// The DOS name under which the program under test finds `path`, an absolute
// path of this machine: "C:" in front on Linux; under Wine a name on drive
// C: when the path lies in the prefix's drive_c, else on drive Z:.
std::string DosNameOf(const std::string& path);

// `path`, an absolute path of this machine, as the program under test names
// it on its command line: itself on Linux, a Windows name under Wine.
std::string HostPathOf(const std::string& path);

// For tests of what only Linux has: rlimits, /proc, preloaded libraries,
// pseudo-terminals.
#define KORVENAL_LINUX_ONLY()                                                   \
  do {                                                                          \
    if (HostUnderTest() == ProgramHost::kWindows) GTEST_SKIP() << "Linux only"; \
  } while (false)

// For tests of what only Windows has, run under Wine.
#define KORVENAL_WINDOWS_ONLY()                                                   \
  do {                                                                            \
    if (HostUnderTest() != ProgramHost::kWindows) GTEST_SKIP() << "Windows only"; \
  } while (false)

// For tests of this machine's own build only: behind an emulator, the
// emulator's own memory, system calls and speed would be measured.
#define KORVENAL_THIS_MACHINE_ONLY()                                               \
  do {                                                                             \
    if (HostUnderTest() != ProgramHost::kLinux) GTEST_SKIP() << "this build only"; \
  } while (false)

// Runs the program under test in `directory`.
RunResult RunKorvenalIn(const std::string& directory, const RunOptions& options = {});

// The same with `arguments` on its command line.
RunResult RunKorvenalWith(const std::vector<std::string>& arguments, const std::string& directory,
                          const RunOptions& options = {});

// Runs the program under test in `directory` with its standard error on a
// pseudo-terminal of a session of its own, as from a terminal window, and
// its other streams on /dev/null. Returns what the terminal received.
std::string ConsoleOnTerminal(const std::string& directory);

// Turns off the leak check of a sanitized build for a run under a tracer
// such as strace, where it cannot work.
void LeaveOutTheLeakCheck(RunOptions& options);

// Runs any program with `arguments` in `directory`.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const RunOptions& options = {});

#endif  // KORVENAL_TESTS_SUPPORT_RUN_PROGRAM_H_
