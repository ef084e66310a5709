// SPDX-License-Identifier: MIT
// The command line. Without arguments the program runs as it always has;
// the options let a sysop see what it makes of the files (--check), point DOS
// drive letters at host directories (--drive), make a scheduled run end
// with an error where it would leave an empty or stale screen (--strict) and
// ask for help or version.
// The parser only reads: what the options ask for is done by the driver. A
// new option is a field of CommandLine, a branch in the parser, a line of the
// help (help.cc) and what the driver does with the field.
#ifndef KORVENAL_DRIVER_OPTIONS_H_
#define KORVENAL_DRIVER_OPTIONS_H_

#include <cstdint>
#include <string_view>

#include "names/dos_names.h"
#include "names/drive_map.h"
#include "text/short_text.h"

enum class ProgramMode : uint8_t { kRun, kCheck, kHelp, kVersion, kUsageError };

// One --drive LETTER=DIR, as written; both views point into the argument.
struct DriveOption {
  std::string_view argument;  // "LETTER=DIR"
  char letter;
  std::string_view directory;
};

// Each letter is mapped once at most.
inline constexpr int kMaxDriveOptions = kDriveLetters;

struct CommandLine {
  ProgramMode mode = ProgramMode::kRun;
  ShortText<> problem;  // with kUsageError: what is wrong, for the console
  bool strict = false;  // with kRun: --strict
  // In the order given; with kUsageError, those before the problem, whose
  // own problems come first.
  DriveOption drives[kMaxDriveOptions] = {};
  int drive_count = 0;
};

// Reads the arguments behind the program's name: --check, --strict, --drive
// LETTER=DIR (also --drive=LETTER=DIR, repeatable, each letter once), --help
// or -h, --version or -V. Looks at no file and maps no drive. The first thing
// that is wrong makes it a usage error, and so do --check and --strict
// together (a check writes no report to keep from being stale); otherwise
// help wins over version, and version over a check or a run.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The environment variable that sets how many threads read counter files.
inline constexpr std::string_view kThreadsVariable = "KORVENAL_THREADS";

// The threads that KORVENAL_THREADS's `value` asks for: a whole number from
// 1 to `most`, in decimal digits alone. False for anything else.
bool ParseThreadCount(std::string_view value, int most, int& threads);

// The usage error of a --drive whose mapping failed with `outcome`.
ShortText<> DriveProblem(const DriveOption& drive, DriveMapping outcome);

#endif  // KORVENAL_DRIVER_OPTIONS_H_
