// SPDX-License-Identifier: MIT
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Runs a program as a child process for the tests and collects its output, its console text and
// how it ended. StartChild runs in the forked child and never returns: it sets up streams,
// directory and environment, then becomes the program, or exits with 126 for a failed setup and
// 127 for a failed exec. RunProgram stays in the parent and serves the three pipes from one poll
// loop. The Korvenal helpers read KORVENAL_TARGET on each call to choose the command.
// ConsoleOnTerminal uses a pseudo-terminal instead of pipes.
[[noreturn]] void StartChild(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& directory, const RunOptions& options, int in[2],
                             int out[2], int err[2]) {
  dup2(in[0], STDIN_FILENO);
  if (options.standard_output_path.empty()) {
    dup2(out[1], STDOUT_FILENO);
  } else {
    // Opened before the chdir below, so a relative path is taken from the test's working
    // directory, not the child's.
    int file = open(options.standard_output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) _exit(126);
    dup2(file, STDOUT_FILENO);
  }
  dup2(err[1], STDERR_FILENO);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
  if (chdir(directory.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  // An ignored signal stays ignored across exec, and RunProgram ignores SIGPIPE in the parent.
  // Without this the program would never be ended by a write to a closed pipe.
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// The monotonic clock keeps the deadlines right when the system time is changed during a run.
double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const RunOptions& options) {
  // A program that ends before it has read all of its input must not take
  // the test with it.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  RunResult result;
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return result;
  // Closed before the child starts, so that its very first write finds no
  // reader.
  if (options.close_output_early) {
    close(out[0]);
    out[0] = -1;
  }
  pid_t child = fork();
  if (child == 0) StartChild(program, arguments, directory, options, in, out, err);
  // The parent gives up the child's ends. If it kept a write end of out or err, the read end would
  // never report the end of output and the loop would run to its deadline.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Feed the input and drain both outputs together, so that no pipe fills up
  // while the other is being waited on.
  size_t fed = 0;
  const std::string& input = options.standard_input;
  if (input.empty() && !options.keep_input_open) {
    close(in[1]);
    in[1] = -1;
  } else {
    // A blocking write of more than the pipe holds would stop the parent from draining the
    // outputs, and both sides could wait for each other.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  double start = Now();
  double deadline = start + options.timeout_seconds;
  double interrupt_at = deadline;  // set once the console shows something
  bool interrupt_pending = options.interrupt_after_ms > 0;
  // Counts the outputs not yet at their end. The loop stops when both have ended, not when the
  // child exits.
  int open_outputs = options.close_output_early ? 1 : 2;
  while (open_outputs > 0) {
    if (interrupt_pending && Now() >= interrupt_at) {
      kill(child, SIGINT);
      interrupt_pending = false;
    }
    double wake = interrupt_pending ? std::min(deadline, interrupt_at) : deadline;
    // Rounded up, so that poll does not return just short of the time and spin: 12.7 ms left
    // becomes 13, and 0.4 ms becomes 1 rather than 0.
    int remaining_ms = static_cast<int>((wake - Now()) * 1000) + 1;
    if (Now() >= deadline) {
      result.timed_out = true;
      kill(child, SIGKILL);
      break;
    }
    bool feeding = in[1] >= 0 && fed < input.size();
    // poll skips a negative descriptor, so a closed output or finished input keeps its place and
    // the indexes below stay fixed.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {feeding ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 3, remaining_ms) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A pipe whose writers are gone may report POLLHUP without POLLIN. The read then gives 0,
      // which closes this end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char chunk[4096];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        (i == 0 ? result.standard_output : result.console).append(chunk, static_cast<size_t>(got));
        // While interrupt_at still equals the deadline, the delay has not begun. The first console
        // output starts it, so SIGINT reaches a program that is already running.
        if (i == 1 && interrupt_pending && interrupt_at == deadline) {
          interrupt_at = Now() + options.interrupt_after_ms / 1000.0;
        }
      } else {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open_outputs;
      }
    }
    // POLLERR tells that the child no longer reads. The write then fails, and the rest of the
    // input is given up.
    if (feeding && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in[1], input.data() + fed, input.size() - fed);
      if (put > 0) fed += static_cast<size_t>(put);
      if (put < 0 || (fed == input.size() && !options.keep_input_open)) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  for (int fd : {in[1], out[0], err[0]}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

namespace {

struct Target {
  ProgramHost host = ProgramHost::kLinux;
  std::string tree;  // the cross build's tree
};

// The setting is a host and a tree with a colon between: "aarch64:/build/x" gives kLinuxAarch64
// and "/build/x". The first colon divides, so later ones belong to the tree. Unset or without a
// colon, it means the plain Linux build.
Target TargetUnderTest() {
  Target target;
  const char* setting = std::getenv("KORVENAL_TARGET");
  if (setting == nullptr) return target;
  std::string value = setting;
  size_t colon = value.find(':');
  if (colon == std::string::npos) return target;
  std::string host = value.substr(0, colon);
  target.tree = value.substr(colon + 1);
  if (host == "windows") target.host = ProgramHost::kWindows;
  if (host == "aarch64") target.host = ProgramHost::kLinuxAarch64;
  if (host == "armhf") target.host = ProgramHost::kLinuxArmhf;
  return target;
}

std::string DriveC(const Target& target) { return target.tree + "/wine/prefix/drive_c"; }

}  // namespace

ProgramHost HostUnderTest() { return TargetUnderTest().host; }

// The first word is the program and the rest go before the test's own arguments. Paths are given
// in full because execv does not search PATH.
std::vector<std::string> KorvenalCommand() {
  Target target = TargetUnderTest();
  switch (target.host) {
    case ProgramHost::kLinuxAarch64:
      return {"/usr/bin/qemu-aarch64-static", target.tree + "/korvenal"};
    case ProgramHost::kLinuxArmhf:
      return {"/usr/bin/qemu-arm-static", target.tree + "/korvenal"};
    case ProgramHost::kWindows:
      return {target.tree + "/wine-run", target.tree + "/korvenal.exe"};
    case ProgramHost::kLinux:
      break;
  }
  return {KORVENAL_BINARY};
}

void LeaveOutTheLeakCheck(RunOptions& options) {
  const char* given = std::getenv("ASAN_OPTIONS");
  // Added at the end because the last setting of an option wins: "abort_on_error=1" becomes
  // "abort_on_error=1:detect_leaks=0".
  options.environment.push_back(
      {"ASAN_OPTIONS", std::string(given != nullptr ? given : "") + ":detect_leaks=0"});
}

std::vector<std::string> KorvenalCommandAfter(std::vector<std::string> in_front) {
  for (std::string& word : KorvenalCommand()) in_front.push_back(std::move(word));
  return in_front;
}

// On the Linux hosts "/tmp/a" becomes "C:/tmp/a". For Windows it becomes "Z:\tmp\a", while a path
// below drive_c loses that prefix and gets "C:".
std::string DosNameOf(const std::string& path) {
  Target target = TargetUnderTest();
  if (target.host != ProgramHost::kWindows) return "C:" + path;
  std::string drive_c = DriveC(target);
  std::string name = "Z:" + path;
  // The slash is part of the comparison, so a neighbour such as "drive_c2" is not taken for the
  // drive.
  if (path.compare(0, drive_c.size() + 1, drive_c + "/") == 0) {
    name = "C:" + path.substr(drive_c.size());
  }
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::string HostPathOf(const std::string& path) {
  return HostUnderTest() == ProgramHost::kWindows ? DosNameOf(path) : path;
}

RunResult RunKorvenalIn(const std::string& directory, const RunOptions& options) {
  std::vector<std::string> command = KorvenalCommand();
  std::vector<std::string> arguments(command.begin() + 1, command.end());
  return RunProgram(command.front(), arguments, directory, options);
}

RunResult RunKorvenalWith(const std::vector<std::string>& arguments, const std::string& directory,
                          const RunOptions& options) {
  std::vector<std::string> command = KorvenalCommand();
  std::vector<std::string> all(command.begin() + 1, command.end());
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunProgram(command.front(), all, directory, options);
}

std::string ConsoleOnTerminal(const std::string& directory) {
  int terminal, device;
  if (openpty(&terminal, &device, nullptr, nullptr, nullptr) != 0) return "<no pty>";
  std::vector<std::string> command = KorvenalCommand();
  std::vector<char*> argv;
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    // Only a session leader without a controlling terminal can take one, so this must come before
    // TIOCSCTTY.
    setsid();
    ioctl(device, TIOCSCTTY, 0);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(device, STDERR_FILENO);
    close(terminal);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held the device open, the read loop would not end with the child.
  close(device);
  std::string seen;
  char chunk[512];
  ssize_t got;
  // Once the last holder of the device closes it, Linux fails the read with EIO instead of
  // returning 0. Both end the loop.
  while ((got = read(terminal, chunk, sizeof chunk)) > 0)
    seen.append(chunk, static_cast<size_t>(got));
  close(terminal);
  waitpid(child, nullptr, 0);
  return seen;
}
