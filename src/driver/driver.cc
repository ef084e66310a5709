// SPDX-License-Identifier: MIT
#include "driver/driver.h"

#include <cstdlib>

#include "check/check.h"
#include "check/strict_run.h"
#include "collect/counter_readers.h"
#include "collect/read_dir_list.h"
#include "config/read_config.h"
#include "console/console.h"
#include "console/fail_with.h"
#include "console/version.h"
#include "driver/help.h"
#include "driver/options.h"
#include "host/end_run.h"
#include "host/host.h"
#include "names/drive_map.h"
#include "rank/rank_directories.h"
#include "report/write_ansi_report.h"
#include "report/write_views.h"
#include "watch/phase_watch.h"

namespace {

void WriteBanner() {
  SetConsoleColour(ConsoleColour::kWhite);
  WriteConsoleStatement(LineEnd::kNo, "KORVENAL V", kVersionText);
  SetConsoleColour(ConsoleColour::kLightGrey);
  WriteConsoleStatement(LineEnd::kYes, kCreditText);
}

// The phases in the order data flows, for a run and a check alike: a check
// or a strict run has set their watcher, and `last_step` is where a run
// writes the report (for a check, its end).
ExitStatus RunPhases(void (*last_step)()) {
  ReadConfig();
  ReadDirList();
  RankDirectories();
  last_step();
  return ExitStatus::kCompleted;
}

// Each view the configuration names, one after another in their order, each
// named on the console once it is replaced: a failure ends the run at its
// file with the files before it written and those after it untouched.
void WriteViews() {
  if (!AnyViewNamed()) return;  // a run without views asks no clock
  ViewTime = HostSecondsNow();
  for (ViewKind kind : kAllViews) {
    const ViewName& view = ViewNameOf(kind);
    if (view.name.empty()) continue;
    WriteView(kind);
    WriteConsoleStatement(LineEnd::kYes, view.name, " created.");
  }
}

void WriteReport() {
  // A view written over the report, or over another view, would leave only
  // the last of them: refused before the first is written.
  StopIfViewsShareAFile();
  WriteAnsiReport();
  WriteConsoleStatement(LineEnd::kYes, AnsiFile, " created.");
  WriteViews();
}

// Without KORVENAL_THREADS, as many threads read counter files as the run
// has processors, up to this many: more gain little on the disks and
// machines the program serves.
constexpr int kDefaultMostThreads = 4;

// The threads that read counter files in a run: false, with `problem` set,
// when KORVENAL_THREADS asks for no number the run can take.
bool SetUpCounterReading(ShortText<>& problem) {
  const char* asked = std::getenv(kThreadsVariable.data());
  int threads = HostUsableProcessors();
  if (threads > kDefaultMostThreads) threads = kDefaultMostThreads;
  if (asked != nullptr && !ParseThreadCount(asked, kMaxCounterReaders, threads)) {
    problem = JoinText(kThreadsVariable, ": give a number of threads from 1 to ",
                       IntToText(kMaxCounterReaders));
    return false;
  }
  CounterReadingSetup =
      CounterReading{threads, HostStartThread, HostJoinThread, HostPlaceThreadOn};
  return true;
}

ExitStatus Run() {
  PrepareConsole();
  WriteBanner();
  return RunPhases(WriteReport);
}

// A run whose checks may end it before the report is written, so the last
// report stays as it was and the caller sees the failure.
void WriteReportIfNothingFailed() {
  FinishStrictChecks();
  WriteReport();
}

ExitStatus RunStrict() {
  PrepareConsole();
  WriteBanner();
  PhaseWatch = StartStrictRun();
  return RunPhases(WriteReportIfNothingFailed);
}

// What --check, --help and --version write goes to the standard output; a
// closed one would take it all and the program would end as if it had
// shown it. `what` names what is not shown.
void RefuseClosedOutput(const ShortText<>& what) {
  if (!HostStandardOutputWasClosed()) return;
  PrepareConsole();  // --help and --version show nothing on it otherwise
  FailForClosedStream(Transfer::kWrite, JoinText("Standard output closed, so ", what));
}

// The phases shown as they go; the report is only probed, opening what the
// run would open, so that a report a run could not write ends the check with
// the run's line.
ExitStatus RunCheck() {
  PrepareConsole();
  WriteBanner();
  RefuseClosedOutput("nothing is checked");
  PhaseWatch = StartCheck();
  return RunPhases(FinishCheck);
}

// Nothing has been read or written when the command line is found wrong.
ExitStatus RefuseCommandLine(const ShortText<>& problem) {
  PrepareConsole();
  WriteConsoleStatement(LineEnd::kYes, "Error: ", problem);
  WriteConsoleStatement(LineEnd::kYes, "Try \"korvenal --help\" for the options.");
  return ExitStatus::kUsageError;
}

}  // namespace

void MapDrives(CommandLine& command) {
  for (int i = 0; i < command.drive_count; ++i) {
    const DriveOption& drive = command.drives[i];
    DriveMapping outcome = MapDrive(drive.letter, drive.directory);
    if (outcome != DriveMapping::kMapped) {
      command.mode = ProgramMode::kUsageError;
      command.problem = DriveProblem(drive, outcome);
      return;
    }
  }
}

ExitStatus RunKorvenal(int argc, const char* const* argv) {
  // Before anything is opened or written: a file that took a closed standard
  // stream's number would receive what is meant for that stream.
  HostSettleStandardStreams();
  CommandLine command = ParseCommandLine(argc, argv);
  MapDrives(command);
  bool reads = command.mode == ProgramMode::kRun || command.mode == ProgramMode::kCheck;
  if (reads && !SetUpCounterReading(command.problem)) command.mode = ProgramMode::kUsageError;
  // A check shows each line as it is read, in one thread.
  if (command.mode == ProgramMode::kCheck) CounterReadingSetup = CounterReading{};
  switch (command.mode) {
    case ProgramMode::kRun:
      return command.strict ? RunStrict() : Run();
    case ProgramMode::kCheck:
      return RunCheck();
    case ProgramMode::kHelp:
      RefuseClosedOutput("no help is shown");
      WriteHelp();
      return ExitStatus::kCompleted;
    case ProgramMode::kVersion:
      RefuseClosedOutput("no version is shown");
      WriteVersion();
      return ExitStatus::kCompleted;
    case ProgramMode::kUsageError:
      break;
  }
  return RefuseCommandLine(command.problem);
}
