// SPDX-License-Identifier: MIT
#include "faults/parallel_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <map>

// Runs a batch of launches as child processes, with a single loop that forks, reaps and times out.
// The parent builds each child's environment before the fork; the child then redirects its
// streams, changes directory and executes the program. A map from pid to launch index and deadline
// ties each reaped status back to its slot in the result.
extern char** environ;

namespace {

double Now() {
  // The monotonic clock keeps deadlines unaffected by changes to the wall time.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The test's environment with the launch's entries added or replacing.
std::vector<std::string> EnvironmentFor(const Launch& launch) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // Names are compared up to the "=", so an added "A=2" drops an inherited "A=1" but keeps
    // "AB=1".
    std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& added : launch.environment) {
      replaced = replaced || added.substr(0, added.find('=')) == name;
    }
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), launch.environment.begin(), launch.environment.end());
  return entries;
}

// Only async-signal-safe calls between fork and exec: everything the child
// needs is prepared by the parent.
[[noreturn]] void StartChild(const char* program, const Launch& launch, char* const* envp) {
  const char* input =
      launch.standard_input_path.empty() ? "/dev/null" : launch.standard_input_path.c_str();
  int in = open(input, O_RDONLY);
  int out = open(launch.standard_output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(launch.console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  for (int fd : {in, out, err}) {
    if (fd > STDERR_FILENO) close(fd);
  }
  // Coming after the opens, this leaves relative stream paths resolved against the parent's
  // directory, but a relative program path against the launch's.
  if (chdir(launch.directory.c_str()) != 0) _exit(126);
  // An ignored signal stays ignored across exec, so the default is restored here.
  signal(SIGPIPE, SIG_DFL);
  char* argv[] = {const_cast<char*>(program), nullptr};
  execve(program, argv, envp);
  _exit(127);
}

struct Running {
  size_t index;
  double deadline;
};

}  // namespace

std::vector<Ending> RunInParallel(const std::string& program, const std::vector<Launch>& launches,
                                  int parallel, int timeout_seconds) {
  std::vector<Ending> endings(launches.size());
  std::map<pid_t, Running> running;
  size_t next = 0;
  while (next < launches.size() || !running.empty()) {
    while (next < launches.size() && static_cast<int>(running.size()) < parallel) {
      std::vector<std::string> environment = EnvironmentFor(launches[next]);
      std::vector<char*> envp;
      // These pointers borrow from the strings in environment, which must stay unchanged until the
      // fork.
      for (std::string& entry : environment) envp.push_back(entry.data());
      envp.push_back(nullptr);
      pid_t child = fork();
      if (child == 0) StartChild(program.c_str(), launches[next], envp.data());
      if (child < 0) {
        ++next;  // its ending stays "did not exit"
        continue;
      }
      running[child] = {next, Now() + timeout_seconds};
      ++next;
    }
    int status = 0;
    pid_t done = waitpid(-1, &status, WNOHANG);
    if (done > 0 && running.count(done) != 0) {
      Ending& ending = endings[running[done].index];
      if (WIFEXITED(status)) ending.exit_status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
      running.erase(done);
      // Goes back to refill the freed slot and reap further children before any pause.
      continue;
    }
    double now = Now();
    for (auto& [pid, run] : running) {
      // The timed_out flag makes the kill happen once; the run stays in the map until waitpid
      // reaps it.
      if (now < run.deadline || endings[run.index].timed_out) continue;
      endings[run.index].timed_out = true;
      kill(pid, SIGKILL);
    }
    // 200,000 ns, or 0.2 ms, between polls.
    timespec pause = {0, 200 * 1000};
    nanosleep(&pause, nullptr);
  }
  return endings;
}
