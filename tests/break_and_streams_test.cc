// SPDX-License-Identifier: MIT
// Runs of the built program that concern the break key and odd standard
// streams: a break during a long scan or a wait on a pipe ends the run before
// the report is touched; closed or non-blocking standard streams are no
// reason to write into the wrong file, and a closed one that the text needs
// is no success.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

constexpr char kPreviousReport[] = "\x1b[2J the report of the previous run\r\n";

// A list long enough that scanning it takes about a second: many lines that
// name one small directory.
std::string LongList() {
  std::string list;
  for (int i = 0; i < 200000; ++i) list += "D" + std::to_string(i) + " C:d x\r\n";
  return list;
}

size_t EntryCount(const std::string& directory) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(Break, DuringTheScanEndsTheRunAndLeavesTheOldReport) {
  KORVENAL_LINUX_ONLY();
  struct Row {
    const char* label;
    bool list_on_pipe;  // the list on the standard input, which stays open
  };
  for (Row row : {Row{"list file", false}, Row{"list on a pipe that stays open", true}}) {
    TempDir dir;
    dir.Write("KORVENAL.CFG", row.list_on_pipe ? "ANSIFILE: top.ans\r\n"
                                               : "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
    if (!row.list_on_pipe) dir.Write("areas.lst", LongList());
    dir.Write("d/DESCRIPT.ION", "@d1");
    dir.Write("top.ans", kPreviousReport);
    RunOptions options;
    if (row.list_on_pipe) {
      options.standard_input = LongList();
      options.keep_input_open = true;
    }
    options.interrupt_after_ms = 100;
    options.timeout_seconds = 20;
    RunResult run = RunKorvenalIn(dir.path(), options);
    EXPECT_FALSE(run.timed_out) << row.label;
    EXPECT_EQ(run.exit_status, 255) << row.label;
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "^C\n") << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), kPreviousReport) << row.label;
    EXPECT_EQ(EntryCount(dir.path()), row.list_on_pipe ? 3u : 4u) << row.label;
  }
}

// --- a run started by hand, its standard streams set up as a test needs -------

// Starts korvenal in `directory`; `prepare` runs in the child before exec.
template <typename Prepare>
pid_t Start(const std::string& directory, Prepare prepare) {
  std::vector<std::string> command = KorvenalCommand();
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// Waits for `child` to end, at most `timeout_ms`; kills it when it does not.
int WaitForExit(pid_t child, int timeout_ms, bool& timed_out) {
  int watch = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd ended = {watch, POLLIN, 0};
  timed_out = poll(&ended, 1, timeout_ms) == 0;
  if (timed_out) kill(child, SIGKILL);
  close(watch);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The break comes before the list is read from a pipe: it is held back (as
// if it had come while the program was busy elsewhere) and must still end the
// wait for the pipe, which never brings anything.
TEST(Break, ThatCameBeforeAPipeReadEndsTheWait) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  dir.Write("KORVENAL.CFG", "ANSIFILE: top.ans\r\n");
  dir.Write("top.ans", kPreviousReport);
  int input[2], console[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(console), 0);
  pid_t child = Start(dir.path(), [&] {
    dup2(input[0], STDIN_FILENO);
    dup2(console[1], STDERR_FILENO);
    sigset_t only_break;
    sigemptyset(&only_break);
    sigaddset(&only_break, SIGINT);
    sigprocmask(SIG_BLOCK, &only_break, nullptr);
    raise(SIGINT);  // pending until something lets it through
  });
  close(input[0]);
  close(console[1]);
  bool timed_out;
  int status = WaitForExit(child, 5000, timed_out);
  close(input[1]);
  std::string shown;
  char chunk[512];
  ssize_t got;
  while ((got = read(console[0], chunk, sizeof chunk)) > 0) shown.append(chunk, got);
  close(console[0]);
  EXPECT_FALSE(timed_out) << "the break was lost; the run waited on the pipe";
  EXPECT_EQ(status, 255);
  EXPECT_EQ(shown, std::string(kExpectedBanner) + "^C\n");
  EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), kPreviousReport);
}

// --- standard streams --------------------------------------------------------------

void WriteSmallTree(const TempDir& dir, const std::string& config) {
  dir.Write("KORVENAL.CFG", config);
  dir.Write("areas.lst", "DOCS C:docs Manuals\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
}

std::string ReportOfDocs() { return ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 12}})); }

TEST(StandardStreams, ClosedOnesAreNoFilesOfTheRun) {
  KORVENAL_LINUX_ONLY();
  constexpr char kNamedReport[] = "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n";
  struct Row {
    const char* label;
    const char* config;
    const char* closing;  // the shell's redirection that closes the stream
    int exit_status;
    const char* console;  // after the banner; none when the console is closed
    std::string report;   // top.ans afterwards
  };
  const Row rows[] = {
      {"standard output, named report", kNamedReport, ">&-", 0, "TOP.ANS created.\n",
       ReportOfDocs()},
      {"standard input, named list", kNamedReport, "<&-", 0, "TOP.ANS created.\n",
       ReportOfDocs()},
      {"standard error", kNamedReport, "2>&-", 0, nullptr, ReportOfDocs()},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteSmallTree(dir, row.config);
    std::vector<std::string> shell =
        KorvenalCommandAfter({"-c", std::string("exec \"$0\" \"$@\" ") + row.closing});
    RunResult run = RunProgram("/bin/sh", shell, dir.path());
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label;
    if (row.console != nullptr) {
      EXPECT_EQ(run.console, std::string(kExpectedBanner) + row.console) << row.label;
    }
    EXPECT_EQ(ReadWholeFile(dir.At("TOP.ANS")), row.report) << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("KORVENAL.CFG")), row.config) << row.label;
  }
}

// Where the text is to go to a standard output that the program was started
// without, or the list is to come from such a standard input, the null device
// that stands in for the stream would swallow the text or give an empty list:
// the run fails with a line of its own and the code of a file not open for
// that way (105 writing, 104 reading), and writes nothing anywhere.
TEST(StandardStreams, ClosedOneThatTheTextNeedsIsAFailure) {
  KORVENAL_LINUX_ONLY();
  constexpr char kReportOnOutput[] = "DIRFILE: areas.lst\r\n";
  constexpr char kListOnInput[] = "ANSIFILE: top.ans\r\n";
  constexpr char kOutputLine[] = "Error: Standard output closed, so ";
  struct Row {
    const char* label;
    const char* config;
    std::vector<std::string> arguments;
    const char* closing;  // the shell's redirection that closes the stream
    int exit_status;
    std::string console;  // the whole console
  };
  const std::string banner = kExpectedBanner;
  const Row rows[] = {
      {"report on the standard output", kReportOnOutput, {}, ">&-", 105,
       banner + kOutputLine + "no report is written\n"},
      {"check", kReportOnOutput, {"--check"}, ">&-", 105,
       banner + kOutputLine + "nothing is checked\n"},
      {"check of a report on a named file", kListOnInput, {"--check"}, ">&-", 105,
       banner + kOutputLine + "nothing is checked\n"},
      {"help", kReportOnOutput, {"--help"}, ">&-", 105,
       std::string(kOutputLine) + "no help is shown\n"},
      {"version", kReportOnOutput, {"-V"}, ">&-", 105,
       std::string(kOutputLine) + "no version is shown\n"},
      {"list on the standard input", kListOnInput, {}, "<&-", 104,
       banner + "Error: Standard input closed, so no list is read\n"},
      {"check of a list on the standard input", kListOnInput, {"--check"}, "<&- >/dev/null", 104,
       banner + "Error: Standard input closed, so no list is read\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteSmallTree(dir, row.config);
    std::string before = TreeListing(dir.path());
    std::vector<std::string> shell =
        KorvenalCommandAfter({"-c", std::string("exec \"$0\" \"$@\" ") + row.closing});
    shell.insert(shell.end(), row.arguments.begin(), row.arguments.end());
    RunResult run = RunProgram("/bin/sh", shell, dir.path());
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label;
    EXPECT_EQ(run.console, row.console) << row.label;
    EXPECT_EQ(TreeListing(dir.path()), before) << row.label << ": a file was made or changed";
  }
}

// A non-blocking standard output whose pipe is nearly full: the report is
// waited through, not lost to EAGAIN, and reaches the reader whole.
TEST(StandardStreams, NonBlockingOutputIsWaitedOn) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  WriteSmallTree(dir, "DIRFILE: areas.lst\r\n");
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  fcntl(output[1], F_SETPIPE_SZ, 4096);
  int capacity = fcntl(output[1], F_GETPIPE_SZ);
  std::string already(static_cast<size_t>(capacity) - 100, 'x');
  ASSERT_EQ(write(output[1], already.data(), already.size()), static_cast<ssize_t>(already.size()));
  fcntl(output[1], F_SETFL, O_NONBLOCK);
  int null = open("/dev/null", O_RDWR);
  pid_t child = Start(dir.path(), [&] {
    dup2(output[1], STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  });
  close(output[1]);
  close(null);
  // The pipe cannot take the report: the run must still be waiting when the
  // reader starts, a moment later.
  int watch = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd ended = {watch, POLLIN, 0};
  bool ended_while_full = poll(&ended, 1, 200) > 0;
  close(watch);
  std::string received;
  char chunk[4096];
  ssize_t got;
  while ((got = read(output[0], chunk, sizeof chunk)) > 0) received.append(chunk, got);
  close(output[0]);
  bool timed_out;
  int status = WaitForExit(child, 5000, timed_out);
  EXPECT_FALSE(ended_while_full) << "the run gave up on the full pipe";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(received, already + ReportOfDocs());
}

}  // namespace
