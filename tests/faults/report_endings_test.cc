// Runs of the built korvenal that end while the report is being replaced:
// by a signal while the new file is flushed (held there by the fault
// library), by SIGKILL at random moments, and with the report's directory
// moved away meanwhile. Each leaves the old report byte for byte or the new
// one whole, and no new file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_library.h"
#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/replacement_trees.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Starts korvenal in `directory` with `environment` added, its streams in
// files there; `ignored` is a signal it starts with ignored (0: none).
pid_t Start(const std::string& directory, const std::vector<std::string>& environment,
            int ignored = 0) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(directory.c_str()) != 0) _exit(126);
  int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open("console", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  dup2(err, 2);
  for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
  if (ignored != 0) signal(ignored, SIG_IGN);
  execl(KORVENAL_BINARY, KORVENAL_BINARY, static_cast<char*>(nullptr));
  _exit(127);
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool WaitFor(const std::string& path, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!FileExists(path)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The fault library in front of the run; `named` makes the unnamed new
// file fail first, so that the new file is created under its hidden name.
std::vector<std::string> FaultSettings(bool named) {
  std::vector<std::string> settings = {"LD_PRELOAD=" KORVENAL_FAULT_SHIM,
                                       AsanOptionsBehindTheFaultLibrary()};
  if (named) {
    for (const char* setting : {"KORVENAL_FAULT_FILE=temporary", "KORVENAL_FAULT_CALL=open",
                                "KORVENAL_FAULT_NTH=1", "KORVENAL_FAULT_ERRNO=EOPNOTSUPP"}) {
      settings.push_back(setting);
    }
  }
  return settings;
}

// The same, holding the new file's flush until `mark` is removed.
std::vector<std::string> HoldTheFlush(const std::string& mark, bool named) {
  std::vector<std::string> settings = FaultSettings(named);
  settings.push_back("KORVENAL_FAULT_HOLD=fsync");
  settings.push_back("KORVENAL_FAULT_HOLD_MARK=" + mark);
  return settings;
}

TEST(ReportEndings, ASignalDuringTheFlushLeavesTheOldReportAndNoNewFile) {
  struct Row {
    int signal;
    bool named;  // the new file has a hidden name from its creation
  };
  std::vector<Row> rows;
  for (bool named : {false, true}) {
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGKILL}) {
      rows.push_back({signal, named});
    }
  }
  for (const Row& row : rows) {
    std::string label = std::string(strsignal(row.signal)) + (row.named ? ", named new file" : "");
    TempDir dir;
    WriteReportTree(dir);
    std::string mark = dir.At("held");
    pid_t pid = Start(dir.path(), HoldTheFlush(mark, row.named));
    ASSERT_TRUE(WaitFor(mark, 10)) << label << ": the flush was never reached";
    if (row.named) {
      EXPECT_EQ(EntriesOf(dir.At("out")).size(), 2u) << label << ": no named new file";
    }
    kill(pid, row.signal);
    int status = Wait(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal)
        << label << ": ended with status " << status;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), kOldReport) << label;
    if (row.signal == SIGKILL && row.named) {
      // Nothing runs on SIGKILL: the named new file stays until the next run
      // that replaces this report removes it.
      EXPECT_EQ(EntriesOf(dir.At("out")).size(), 2u) << label;
      int next = Wait(Start(dir.path(), {}));
      EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0) << label;
      EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs()) << label;
    }
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"}) << label;
  }
}

// A signal ignored when the run starts, as for a job in the background,
// stays ignored: the run completes. So does the break key, which ends a run
// only after its report is complete.
TEST(ReportEndings, ASignalIgnoredAtStartStaysIgnored) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    TempDir dir;
    WriteReportTree(dir);
    std::string mark = dir.At("held");
    pid_t pid = Start(dir.path(), HoldTheFlush(mark, true), signal);
    ASSERT_TRUE(WaitFor(mark, 10)) << strsignal(signal);
    kill(pid, signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::remove(mark);
    int status = Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << strsignal(signal) << ": ended with status " << status;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs()) << strsignal(signal);
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"}) << strsignal(signal);
  }
}

// Where the new file has a hidden name from its creation, a kill leaves it,
// and the next run removes it.
TEST(ReportEndings, SigkillAtRandomMomentsLeavesAWholeReportAndNothingAfterTheNextRun) {
  for (bool named : {false, true}) {
    const char* label = named ? "named new files" : "unnamed new files";
    std::vector<std::string> environment;
    if (named) environment = FaultSettings(true);
    TempDir dir;
    WriteReportTree(dir);
    // How long a run takes here, where the kills' moments start from.
    auto begin = std::chrono::steady_clock::now();
    constexpr int kTimedRuns = 10;
    for (int i = 0; i < kTimedRuns; ++i) Wait(Start(dir.path(), environment));
    auto run_time = (std::chrono::steady_clock::now() - begin) / kTimedRuns;
    dir.Write("out/TOP.ANS", kOldReport);

    // The moments are drawn up to a bound that then follows the runs as
    // they come: a little longer after a run that the kill cut short, a
    // little shorter after one that ended first. About half of the runs are
    // cut short, at moments spread over the whole of a run, however fast
    // this machine is and however its load changes while the test runs.
    std::mt19937 random(20261226);
    double bound = std::chrono::duration<double, std::micro>(run_time).count() * 3 / 2;
    constexpr int kKills = 200;
    int killed = 0, killed_running = 0, partial = 0, most_left = 0;
    for (int i = 0; i < kKills; ++i) {
      fs::remove(dir.At("console"));
      pid_t pid = Start(dir.path(), environment);
      std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(
          std::uniform_real_distribution<double>(0, bound)(random)));
      kill(pid, SIGKILL);
      int status = Wait(pid);
      bool cut_short = WIFSIGNALED(status);
      bound *= cut_short ? 1.05 : 0.95;
      killed += cut_short;
      // Its banner shows that the run was under way, past its start.
      killed_running += cut_short && ReadWholeFile(dir.At("console")).starts_with("KORVENAL V");
      std::string report = ReadWholeFile(dir.At("out/TOP.ANS"));
      if (report != kOldReport && report != ReportOfDocs()) ++partial;
      most_left = std::max(most_left, static_cast<int>(EntriesOf(dir.At("out")).size()) - 1);
    }
    int status = Wait(Start(dir.path(), environment));
    std::printf(
        "  %s: %d runs, %d killed before their end, %d of them under way; at most %d "
        "new files left at once\n",
        label, kKills, killed, killed_running, most_left);
    EXPECT_GE(killed_running, kKills / 10)
        << label << ": too few kills came while a run was under way";
    EXPECT_EQ(partial, 0) << label;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs()) << label;
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"}) << label;
  }
}

// The report's directory renamed while the new file is flushed: the report
// follows its directory, whole, and nothing strays.
TEST(ReportEndings, ADirectoryMovedDuringTheFlushGetsItsWholeReport) {
  for (bool named : {false, true}) {
    for (bool moved_back : {false, true}) {
      std::string label = std::string(named ? "named" : "unnamed") + " new file, " +
                          (moved_back ? "moved away and back" : "moved away");
      TempDir dir;
      WriteReportTree(dir);
      std::string mark = dir.At("held");
      pid_t pid = Start(dir.path(), HoldTheFlush(mark, named));
      ASSERT_TRUE(WaitFor(mark, 10)) << label;
      fs::rename(dir.At("out"), dir.At("moved"));
      if (moved_back) fs::rename(dir.At("moved"), dir.At("out"));
      fs::remove(mark);
      int status = Wait(pid);
      std::string now = dir.At(moved_back ? "out" : "moved");
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << label << ": status " << status << ", " << ReadWholeFile(dir.At("stdout"));
      EXPECT_EQ(ReadWholeFile(now + "/TOP.ANS"), ReportOfDocs()) << label;
      EXPECT_EQ(EntriesOf(now), std::vector<std::string>{"TOP.ANS"}) << label;
      EXPECT_EQ(FileExists(dir.At(moved_back ? "moved" : "out")), false) << label;
    }
  }
}

}  // namespace
