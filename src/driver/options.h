// The command line. Without arguments the program runs as it always has;
// the options let a sysop see what it makes of the files (--check), point DOS
// drive letters at host directories (--drive) and ask for help or version.
#ifndef KORVENAL_DRIVER_OPTIONS_H_
#define KORVENAL_DRIVER_OPTIONS_H_

#include <cstdint>

#include "text/short_text.h"

// A command line that makes no sense ends with this status, which no run and
// no failure stop uses (2 is a failure stop's "file not found").
inline constexpr int kUsageExitStatus = 64;

enum class ProgramMode : uint8_t { kRun, kCheck, kHelp, kVersion, kUsageError };

struct CommandLine {
  ProgramMode mode = ProgramMode::kRun;
  ShortText<> problem;  // with kUsageError: what is wrong, for the console
};

// Reads the arguments behind the program's name: --check, --drive LETTER=DIR
// (also --drive=LETTER=DIR, repeatable, each letter once), --help or -h,
// --version or -V. Maps each drive as it is read (files/drive_map.h). The
// first thing that is wrong makes it a usage error; otherwise help wins over
// version, and version over a check or a run.
CommandLine ParseCommandLine(int argc, const char* const* argv);

#endif  // KORVENAL_DRIVER_OPTIONS_H_
