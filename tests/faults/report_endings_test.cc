// SPDX-License-Identifier: MIT
// Runs of the built korvenal that end while the report is being replaced:
// by each signal that ends a process while the new file is flushed (held
// there by the fault library), by SIGKILL at random moments, and with the
// report's directory moved away meanwhile. Each leaves the old report byte
// for byte or the new one whole, and no new file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Gives this process a mount namespace of its own in which /proc is an
// empty file system, as in a container without one. Needs root.
bool HideProc() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// Why a run cannot be started with /proc hidden here; empty when it can.
std::string WhyProcCannotBeHidden() {
  pid_t pid = fork();
  if (pid == 0) _exit(HideProc() && access("/proc/self", F_OK) != 0 ? 0 : 1);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return "hiding /proc takes a mount namespace and a tmpfs mount, which need root";
}

// Starts korvenal in `directory` with `environment` added, its streams in
// files there and without core dumps; `ignored` is a signal it starts with
// ignored (0: none); `proc_hidden` hides /proc from it (see HideProc).
pid_t Start(const std::string& directory, const std::vector<std::string>& environment,
            int ignored = 0, bool proc_hidden = false) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(directory.c_str()) != 0) _exit(126);
  if (proc_hidden && !HideProc()) _exit(125);
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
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

// Every signal whose default action ends a process, the real-time ones
// among them, but those that a run meets otherwise (the break key SIGINT,
// and SIGPIPE and SIGXFSZ, which it ignores); last SIGKILL, which nothing
// can catch.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,   SIGUSR2, SIGXCPU,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSEGV, SIGBUS,
                              SIGILL,    SIGFPE,  SIGTRAP, SIGABRT, SIGSYS};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  signals.push_back(SIGKILL);
  return signals;
}

// The faults that the sanitizers' runtime handles itself, to report them:
// a sanitized run keeps its handlers for these.
bool SanitizersHandle(int signal) {
  return KORVENAL_SANITIZED && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE);
}

std::string SignalName(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX)
    return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  return sigabbrev_np(signal) != nullptr ? std::string("SIG") + sigabbrev_np(signal)
                                         : std::to_string(signal);
}

// How the new file stands while its flush is held.
enum class NewFile {
  kUnnamed,          // O_TMPFILE, named through /proc only at the rename
  kNamedNoTmpfile,   // the file system refuses O_TMPFILE (the fault library says so)
  kNamedProcHidden,  // no /proc to name an unnamed file through
};

const char* Described(NewFile new_file) {
  switch (new_file) {
    case NewFile::kUnnamed:
      return "unnamed new file";
    case NewFile::kNamedNoTmpfile:
      return "no O_TMPFILE";
    case NewFile::kNamedProcHidden:
      return "/proc hidden";
  }
  return "";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

TEST(ReportEndings, ASignalDuringTheFlushLeavesTheOldReportAndNoNewFile) {
  std::string why_not_hidden = WhyProcCannotBeHidden();
  if (!why_not_hidden.empty()) std::printf("  without /proc hidden: %s\n", why_not_hidden.c_str());
  int rows = 0;
  for (NewFile new_file :
       {NewFile::kUnnamed, NewFile::kNamedNoTmpfile, NewFile::kNamedProcHidden}) {
    if (new_file == NewFile::kNamedProcHidden && !why_not_hidden.empty()) continue;
    bool named = new_file != NewFile::kUnnamed;
    bool proc_hidden = new_file == NewFile::kNamedProcHidden;
    for (int signal : EndingSignals()) {
      if (SanitizersHandle(signal)) continue;
      std::string label = SignalName(signal) + ", " + Described(new_file);
      TempDir dir;
      WriteReportTree(dir);
      std::string mark = dir.At("held");
      pid_t pid = Start(dir.path(), HoldTheFlush(mark, new_file == NewFile::kNamedNoTmpfile), 0,
                        proc_hidden);
      ASSERT_TRUE(WaitFor(mark, 10)) << label << ": the flush was never reached";
      std::vector<std::string> during = EntriesOf(dir.At("out"));
      if (named) {
        std::sort(during.begin(), during.end());
        EXPECT_TRUE(during.size() == 2 && during[0] == ".TOP.ANS.korvenal-new" &&
                    during[1] == "TOP.ANS")
            << label << ": during the flush " << Joined(during);
      } else {
        EXPECT_EQ(during, std::vector<std::string>{"TOP.ANS"}) << label;
      }
      kill(pid, signal);
      int status = Wait(pid);
      ++rows;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
          << label << ": ended with status " << status;
      EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), kOldReport) << label;
      if (signal == SIGKILL && named) {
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
  std::printf("  %d runs ended by a signal during the flush%s\n", rows,
              KORVENAL_SANITIZED ? "; SIGSEGV, SIGBUS and SIGFPE left to the sanitizers" : "");
}

// A signal ignored when the run starts, as for a job in the background,
// stays ignored: the run completes. So does the break key, which ends a run
// only after its report is complete.
TEST(ReportEndings, ASignalIgnoredAtStartStaysIgnored) {
  for (int signal :
       {SIGTERM, SIGHUP, SIGINT, SIGXCPU, SIGPWR, SIGSYS, SIGABRT, SIGRTMIN, SIGRTMAX}) {
    std::string label = SignalName(signal);
    TempDir dir;
    WriteReportTree(dir);
    std::string mark = dir.At("held");
    pid_t pid = Start(dir.path(), HoldTheFlush(mark, true), signal);
    ASSERT_TRUE(WaitFor(mark, 10)) << label;
    kill(pid, signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::remove(mark);
    int status = Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << label << ": ended with status " << status;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs()) << label;
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"}) << label;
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

// The report and two views in out/, each holding its old file.
constexpr const char* kViewFiles[] = {"TOP.ANS", "TOP.TXT", "TOP.UTF"};
std::string OldFile(int file) { return std::string("the old ") + kViewFiles[file] + "\r\n"; }

void WriteViewsTree(const TempDir& dir) {
  WriteReportTree(dir);
  dir.Write("KORVENAL.CFG",
            "DIRFILE: areas.lst\r\nANSIFILE: out\\TOP.ANS\r\nTEXTFILE: out\\TOP.TXT\r\n"
            "UTF8FILE: out\\TOP.UTF\r\n");
  for (int file = 0; file < 3; ++file)
    dir.Write(std::string("out/") + kViewFiles[file], OldFile(file));
}

// A signal while a view's new file is flushed ends the run there as it ends
// it at the report's: that view and those after it as they were, the files
// before it whole, no new file left. The break key, which waits for the file
// being written, ends the run before the next file is touched.
TEST(ReportEndings, ASignalWhileAViewIsWrittenEndsTheRunAtThatView) {
  struct Case {
    const char* held;  // the new file whose flush is held
    int signal;
    int files_written;  // of the report and the views, in their order
  };
  const Case cases[] = {
      {"temporary2", SIGTERM, 1}, {"temporary2", SIGHUP, 1}, {"temporary3", SIGUSR1, 2},
      {"temporary3", SIGKILL, 2}, {"temporary", SIGINT, 1},  {"temporary2", SIGINT, 2},
  };
  // What a run without signals writes.
  std::vector<std::string> whole;
  {
    TempDir dir;
    WriteViewsTree(dir);
    int status = Wait(Start(dir.path(), {}));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const char* file : kViewFiles)
      whole.push_back(ReadWholeFile(dir.At(std::string("out/") + file)));
    ASSERT_NE(whole[2], OldFile(2));
  }
  for (const Case& row : cases) {
    std::string label = SignalName(row.signal) + " at " + row.held;
    TempDir dir;
    WriteViewsTree(dir);
    std::string mark = dir.At("held");
    std::vector<std::string> settings = HoldTheFlush(mark, false);
    settings.push_back(std::string("KORVENAL_FAULT_HOLD_FILE=") + row.held);
    pid_t pid = Start(dir.path(), settings);
    ASSERT_TRUE(WaitFor(mark, 10)) << label << ": the flush was never reached";
    kill(pid, row.signal);
    if (row.signal == SIGINT) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      fs::remove(mark);
    }
    int status = Wait(pid);
    if (row.signal == SIGINT) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255)
          << label << ": ended with status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal)
          << label << ": ended with status " << status;
    }
    std::string created;
    for (int file = 0; file < row.files_written; ++file) {
      created += std::string("OUT\\") + kViewFiles[file] + " created.\n";
    }
    // The break key's echo follows the files' lines.
    EXPECT_EQ(ReadWholeFile(dir.At("console")),
              kExpectedBanner + created + (row.signal == SIGINT ? "^C\n" : ""))
        << label;
    for (int file = 0; file < 3; ++file) {
      EXPECT_EQ(ReadWholeFile(dir.At(std::string("out/") + kViewFiles[file])),
                file < row.files_written ? whole[file] : OldFile(file))
          << label << ": " << kViewFiles[file];
    }
    std::vector<std::string> entries = EntriesOf(dir.At("out"));
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"TOP.ANS", "TOP.TXT", "TOP.UTF"})) << label;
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
