// SPDX-License-Identifier: MIT
// Runs of the built program over trees that a hostile or careless user of a
// download service could leave: special files where files are expected, names
// that do not fit, a report named like the files it is made from, odd
// standard streams. Each row builds its tree in a directory of its own and
// must end as stated within a few seconds: a row that hangs is killed and
// fails, the rest of the table still runs.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/two_areas.h"

namespace {

constexpr int kRowTimeoutSeconds = 8;

void Replace(const std::string& path, const std::function<void(const char*)>& make) {
  std::remove(path.c_str());
  make(path.c_str());
}

void MakeFifo(const char* path) { mkfifo(path, 0644); }
void LinkToZero(const char* path) { symlink("/dev/zero", path); }
void LinkToTty(const char* path) { symlink("/dev/tty", path); }
void MakeDirectory(const char* path) { mkdir(path, 0755); }

// A listening socket bound to `path`; it stays open for the test's lifetime.
void MakeSocket(const char* path) {
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 1);
}

struct Row {
  const char* label;
  std::function<void(const TempDir&)> plant;  // turns the ordinary tree hostile
  std::string closing_line;                   // the console line after the banner
  int exit_status;
  std::function<std::string()> report;  // what top.ans holds afterwards
};

std::string Untouched() { return kPreviousReport; }

// All the bytes of a literal, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string LongName(char letter) { return std::string(85, letter); }

const std::vector<Row>& Rows() {
  auto counter = [](auto make) {
    return [make](const TempDir& dir) { Replace(dir.At("files/games/DESCRIPT.ION"), make); };
  };
  auto list = [](auto make) {
    return [make](const TempDir& dir) { Replace(dir.At("areas.lst"), make); };
  };
  auto config = [](auto make) {
    return [make](const TempDir& dir) { Replace(dir.At("KORVENAL.CFG"), make); };
  };
  auto report = [](auto make) {
    return [make](const TempDir& dir) { Replace(dir.At("top.ans"), make); };
  };
  auto with_config = [](std::string text) {
    return [text](const TempDir& dir) { dir.Write("KORVENAL.CFG", text); };
  };
  static const std::vector<Row> rows = {
      {"a description file that is a FIFO counts 0", counter(MakeFifo), "TOP.ANS created.", 0,
       GamesUncounted},
      {"a description file linked to /dev/zero counts 0", counter(LinkToZero), "TOP.ANS created.",
       0, GamesUncounted},
      {"a description file that is a directory counts 0", counter(MakeDirectory),
       "TOP.ANS created.", 0, GamesUncounted},
      {"a description file that is a socket counts 0", counter(MakeSocket), "TOP.ANS created.", 0,
       GamesUncounted},
      {"a list that is a FIFO is not found", list(MakeFifo), "Error: AREAS.LST not found!", 1,
       Untouched},
      {"a list linked to /dev/zero is not found", list(LinkToZero), "Error: AREAS.LST not found!",
       1, Untouched},
      {"a configuration that is a FIFO is not found", config(MakeFifo),
       "Error: KORVENAL.CFG not found!", 1, Untouched},
      {"a configuration linked to /dev/zero is not found", config(LinkToZero),
       "Error: KORVENAL.CFG not found!", 1, Untouched},
      {"a report that is a FIFO without a reader is a bad filename", report(MakeFifo),
       "Error: Bad filename: TOP.ANS", 1, [] { return std::string("<fifo>"); }},
      {"a report that is a directory is a bad filename", report(MakeDirectory),
       "Error: Bad filename: TOP.ANS", 1, [] { return std::string("<directory>"); }},
      {"a report that is a socket is a bad filename", report(MakeSocket),
       "Error: Bad filename: TOP.ANS", 1, [] { return std::string("<socket>"); }},
      {"a report name that does not fit is a bad filename",
       [](const TempDir& dir) {
         dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: " + LongName('r') + "\r\n");
         // The file that the name cut to its stored length would be.
         dir.Write(std::string(79, 'R'), "someone else's file");
       },
       "Error: Bad filename: " + std::string(79, 'R'), 1, Untouched},
      {"a list name that does not fit is not found",
       [](const TempDir& dir) {
         dir.Write("KORVENAL.CFG", "DIRFILE: " + LongName('l') + "\r\nANSIFILE: top.ans\r\n");
         dir.Write(std::string(79, 'L'), "DOCS C:files\\docs\r\n");
       },
       "Error: " + std::string(79, 'L') + " not found!", 1, Untouched},
      {"a report named like the list is a bad filename",
       with_config("DIRFILE: areas.lst\r\nANSIFILE: AREAS.LST\r\n"),
       "Error: Bad filename: AREAS.LST", 1, Untouched},
      {"a report named like the configuration is a bad filename",
       with_config("DIRFILE: areas.lst\r\nANSIFILE: korvenal.cfg\r\n"),
       "Error: Bad filename: KORVENAL.CFG", 1, Untouched},
      {"a report that is a hard link to the list is a bad filename",
       [](const TempDir& dir) {
         std::remove(dir.At("top.ans").c_str());
         link(dir.At("areas.lst").c_str(), dir.At("top.ans").c_str());
       },
       "Error: Bad filename: TOP.ANS", 1,
       [] { return std::string("DOCS C:files\\docs Manuals\r\nGAMES C:files\\games Games\r\n"); }},
      {"a NUL byte in a list line's path counts 0",
       [](const TempDir& dir) {
         // Cut at the NUL, the path would name the games' description file.
         dir.Write("areas.lst", Bytes("DOCS C:files\\docs Manuals\r\n"
                                      "GAMES C:files\\games\\DESCRIPT.ION\0x Games\r\n"));
       },
       "TOP.ANS created.", 0, GamesUncounted},
      {"a NUL byte in the report name is a bad filename",
       with_config(Bytes("DIRFILE: areas.lst\r\nANSIFILE: top.ans\0.old\r\n")),
       "Error: Bad filename: TOP.ANS" + Bytes("\0.OLD"), 1, Untouched},
      {"a NUL byte in the list name is not found",
       with_config(Bytes("DIRFILE: areas.lst\0x\r\nANSIFILE: top.ans\r\n")),
       "Error: AREAS.LST" + Bytes("\0X") + " not found!", 1, Untouched},
      {"an ordinary tree still gives its report", [](const TempDir&) {}, "TOP.ANS created.", 0,
       BothCounted},
  };
  return rows;
}

// What stands at the report's name after a run: its bytes, or the kind of
// special file that is still there.
std::string ReportAfterwards(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) {
    if (S_ISFIFO(info.st_mode)) return "<fifo>";
    if (S_ISDIR(info.st_mode)) return "<directory>";
    if (S_ISSOCK(info.st_mode)) return "<socket>";
  }
  return ReadWholeFile(path);
}

TEST(HostileTrees, EveryRowEndsAsStatedWithoutWaiting) {
  KORVENAL_LINUX_ONLY();
  for (const Row& row : Rows()) {
    TempDir dir;
    WriteTwoAreas(dir);
    row.plant(dir);
    RunOptions options;
    options.timeout_seconds = kRowTimeoutSeconds;
    auto start = std::chrono::steady_clock::now();
    RunResult run = RunKorvenalIn(dir.path(), options);
    auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.timed_out) {
      ADD_FAILURE() << row.label << ": hung, killed after " << kRowTimeoutSeconds << " s";
      continue;
    }
    std::printf("  %-64s %.3f s\n", row.label, took);
    EXPECT_EQ(run.console, kExpectedBanner + row.closing_line + "\n") << row.label;
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label;
    EXPECT_EQ(ReportAfterwards(dir.At("top.ans")), row.report()) << row.label;
  }
}

// The description file, the list or the configuration linked to /dev/tty,
// in a run on a terminal: none of them is read, so nothing waits for the
// keyboard.
TEST(HostileTrees, NothingReadsTheTerminal) {
  KORVENAL_LINUX_ONLY();
  struct TerminalRow {
    const char* label;
    const char* linked;
    const char* closing_line;
  };
  const TerminalRow rows[] = {
      {"description file", "files/games/DESCRIPT.ION", "TOP.ANS created."},
      {"list", "areas.lst", "Error: AREAS.LST not found!"},
      {"configuration", "KORVENAL.CFG", "Error: KORVENAL.CFG not found!"},
  };
  for (const TerminalRow& row : rows) {
    TempDir dir;
    WriteTwoAreas(dir);
    Replace(dir.At(row.linked), LinkToTty);
    RunOptions options;
    options.timeout_seconds = kRowTimeoutSeconds;
    options.keep_input_open = true;  // the terminal gets no input and no end
    // script runs korvenal with a new pseudo-terminal as its controlling
    // terminal, so /dev/tty opens; its output is what that terminal shows.
    std::string command;
    for (const std::string& word : KorvenalCommand())
      command += (command.empty() ? "" : " ") + word;
    RunResult run =
        RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, dir.path(), options);
    EXPECT_FALSE(run.timed_out) << row.label << ": waited for the keyboard";
    EXPECT_NE(run.standard_output.find(row.closing_line), std::string::npos)
        << row.label << ": " << run.standard_output;
    if (std::string(row.linked) == "files/games/DESCRIPT.ION") {
      EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), GamesUncounted()) << row.label;
    }
  }
}

// All that the writers of the FIFO behind `reader` write, until the last of
// them closes it.
std::string ReadUntilNoWriterIsLeft(int reader) {
  std::string received;
  char chunk[4096];
  ssize_t got;
  while ((got = read(reader, chunk, sizeof chunk)) > 0) received.append(chunk, got);
  return received;
}

// A FIFO that someone reads is written like a device: the whole report goes
// through it, and it stays a FIFO.
TEST(HostileTrees, ReportFifoWithAReaderGetsTheWholeReport) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  WriteTwoAreas(dir);
  Replace(dir.At("top.ans"), MakeFifo);
  // Opened without waiting for a writer; the report fits the pipe's buffer,
  // so it is read once the run is over.
  int reader = open(dir.At("top.ans").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunOptions options;
  options.timeout_seconds = kRowTimeoutSeconds;
  RunResult run = RunKorvenalIn(dir.path(), options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n");
  std::string received = ReadUntilNoWriterIsLeft(reader);
  close(reader);
  EXPECT_EQ(received, BothCounted());
  EXPECT_EQ(ReportAfterwards(dir.At("top.ans")), "<fifo>");
}

// Whether a process other than this one has `fifo` open and waits, as a
// writer does on a full FIFO (in poll, or in the pipe's own write); looked at
// until the row's time is up.
bool AProcessWaitsWritingTo(const std::string& fifo) {
  namespace fs = std::filesystem;
  struct stat wanted;
  if (stat(fifo.c_str(), &wanted) != 0) return false;
  auto is_the_fifo = [&wanted](const fs::path& fd) {
    struct stat info;
    return stat(fd.c_str(), &info) == 0 && info.st_dev == wanted.st_dev &&
           info.st_ino == wanted.st_ino;
  };
  const std::string self = std::to_string(getpid());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRowTimeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
      const std::string pid = process.path().filename();
      if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", error)) {
        if (!is_the_fifo(fd.path())) continue;
        std::string waits_in = ReadWholeFile(process.path() / "wchan");
        if (waits_in.find("poll") != std::string::npos ||
            waits_in.find("pipe") != std::string::npos) {
          return true;
        }
      }
    }
    pollfd none = {-1, 0, 0};
    poll(&none, 1, 1);
  }
  return false;
}

// A FIFO is written like a device, a statement at a time; when it takes only
// part of one, the rest follows once the reader makes room, and nothing is
// dropped.
TEST(HostileTrees, ReportFifoThatTakesPartOfAStatementGetsTheRest) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  WriteTwoAreas(dir);
  Replace(dir.At("top.ans"), MakeFifo);
  int reader = open(dir.At("top.ans").c_str(), O_RDONLY | O_NONBLOCK);
  int filler = open(dir.At("top.ans").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GE(filler, 0);
  fcntl(filler, F_SETPIPE_SZ, 4096);
  // Room for less than the report's first statement.
  std::string already(static_cast<size_t>(fcntl(filler, F_GETPIPE_SZ)) - 60, 'x');
  ASSERT_EQ(write(filler, already.data(), already.size()), static_cast<ssize_t>(already.size()));
  close(filler);
  RunResult run;
  std::thread korvenal([&] {
    RunOptions options;
    options.timeout_seconds = kRowTimeoutSeconds;
    run = RunKorvenalIn(dir.path(), options);
  });
  // Drain only once the run waits on the full FIFO, then to its end.
  EXPECT_TRUE(AProcessWaitsWritingTo(dir.At("top.ans"))) << "the run never waited on the FIFO";
  fcntl(reader, F_SETFL, 0);
  std::string received = ReadUntilNoWriterIsLeft(reader);
  korvenal.join();
  close(reader);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n");
  EXPECT_EQ(received, already + BothCounted());
}

}  // namespace
