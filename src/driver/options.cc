// SPDX-License-Identifier: MIT
#include "driver/options.h"

#include <string_view>

#include "names/dos_names.h"
#include "text/cp437.h"

namespace {

// An argument as the console shows it: the host's UTF-8 read back into code
// page 437, anything it has no character for as "?".
ShortText<> ConsoleForm(std::string_view argument) {
  ShortText<> text;
  // Stops at a full text as well as at the argument's end, so an argument of any length is cut
  // instead of overrunning the text.
  while (!argument.empty() && text.length() < kMaxTextLength) {
    unsigned char byte;
    // A result of 0 means nothing could be converted and `byte` is not used: one input byte is
    // dropped for one "?", which keeps the loop moving. "K\xC3\xA4se" has five bytes and gives
    // four characters, K, \x84, s and e.
    size_t used = Utf8ToCp437(argument.data(), argument.size(), byte);
    text.Append(used == 0 ? '?' : static_cast<char>(byte));
    argument.remove_prefix(used == 0 ? 1 : used);
  }
  return text;
}

// An argument's start, when all of it would push the reason that follows it
// off the console's line.
constexpr int kShownArgumentLength = 60;

// Lengths are counted after conversion, in console characters and not in UTF-8 bytes. A text of 60
// is shown whole; one of 61 becomes its first 57 characters and "...", again 60.
ShortText<> ShownStart(std::string_view argument) {
  ShortText<> shown = ConsoleForm(argument);
  if (shown.length() <= kShownArgumentLength) return shown;
  return JoinText(SubText(shown, 1, kShownArgumentLength - 3), "...");
}

// Collects what the arguments say before any mode is chosen, because the choice between modes must
// not depend on their order. A mode of kUsageError in `result` doubles as the signal to stop
// reading.
struct Parser {
  CommandLine result;
  bool check = false, strict = false, help = false, version = false;

  // Keeps the first problem and ignores later ones. The result is always false, so that Drive can
  // refuse and return in one statement.
  bool Fail(const ShortText<>& problem) {
    if (result.mode != ProgramMode::kUsageError) {
      result.mode = ProgramMode::kUsageError;
      result.problem = problem;
    }
    return false;
  }

  // "C=/srv/files": a drive letter, "=" and a directory, each letter once.
  bool Drive(std::string_view mapping) {
    // The size is tested first, which keeps both index accesses in range. It also refuses "C=",
    // whose directory would be empty.
    if (mapping.size() < 3 || !IsDriveLetter(mapping[0]) || mapping[1] != '=') {
      return Fail(JoinText("--drive ", ShownStart(mapping),
                           ": give a drive letter and a directory, C=DIR"));
    }
    // Nothing is copied: the views point into the argv strings, which must outlive the
    // CommandLine. "C=/srv/files" gives the letter C and the directory "/srv/files".
    DriveOption drive{mapping, mapping[0], mapping.substr(2)};
    for (int i = 0; i < result.drive_count; ++i) {
      // Compared by index and not by character, so "c=" after "C=" counts as the same drive.
      if (DriveIndex(result.drives[i].letter) == DriveIndex(drive.letter)) {
        return Fail(DriveProblem(drive, DriveMapping::kAlreadyMapped));
      }
    }
    // Needs no bounds check: the array has one place for each drive letter, and a repeated letter
    // has been refused above.
    result.drives[result.drive_count++] = drive;
    return true;
  }

  // Reads the argument at `index`, and the one behind it when it belongs to
  // it; returns the index of the next argument.
  int Argument(int argc, const char* const* argv, int index) {
    std::string_view argument = argv[index];
    if (argument == "--check") {
      check = true;
    } else if (argument == "--strict") {
      strict = true;
    } else if (argument == "--help" || argument == "-h") {
      help = true;
    } else if (argument == "--version" || argument == "-V") {
      version = true;
    } else if (argument.starts_with("--drive=")) {
      // Skips the 8 characters of "--drive=", so "--drive=C=/x" passes on "C=/x".
      Drive(argument.substr(8));
    } else if (argument == "--drive") {
      if (index + 1 >= argc) {
        Fail("--drive needs a drive letter and a directory, C=DIR");
      } else {
        // Takes the next argument whatever it looks like. With "--drive" at index 1 the mapping is
        // at 2, and the return below gives 3.
        Drive(argv[++index]);
      }
    } else if (argument.starts_with("-")) {
      Fail(JoinText("unknown option ", ShownStart(argument)));
    } else {
      Fail(JoinText("unexpected argument ", ShownStart(argument)));
    }
    return index + 1;
  }
};

}  // namespace

ShortText<> DriveProblem(const DriveOption& drive, DriveMapping outcome) {
  ShortText<> shown = ShownStart(drive.argument);
  // The message names the drive in upper case, however the letter was written.
  char upper = UpperChar(drive.letter);
  switch (outcome) {
    case DriveMapping::kMapped:
      break;
    case DriveMapping::kAlreadyMapped:
      return JoinText("--drive ", shown, ": drive ", ShortText<>(std::string_view(&upper, 1)),
                      ": is mapped already");
    case DriveMapping::kTooLong:
      return JoinText("--drive ", shown, ": the directory's name is too long (",
                      IntToText(static_cast<int32_t>(drive.directory.size())), " bytes, at most ",
                      IntToText(static_cast<int32_t>(kMaxDriveDirectory)), ")");
    case DriveMapping::kNotADirectory:
      // The directory again only when the whole argument was shown.
      if (ConsoleForm(drive.argument).length() > kShownArgumentLength) {
        return JoinText("--drive ", shown, ": not a directory");
      }
      return JoinText("--drive ", shown, ": ", ConsoleForm(drive.directory), " is not a directory");
  }
  return ShortText<>();
}

bool ParseThreadCount(std::string_view value, int most, int& threads) {
  // At most three digits keeps `count` at 999 or less, so it cannot overflow. It also means that
  // "08" is taken as 8 while "0004" is refused.
  if (value.empty() || value.size() > 3) return false;
  int count = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + (c - '0');
  }
  if (count < 1 || count > most) return false;
  // Written only on success; a refused value leaves the caller's number as it was.
  threads = count;
  return true;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  Parser parser;
  // Starts behind the program's name and has no increment, as Argument returns the next index.
  // Without arguments the loop does nothing and the mode stays kRun.
  for (int index = 1; index < argc && parser.result.mode != ProgramMode::kUsageError;) {
    index = parser.Argument(argc, argv, index);
  }
  // The drives read before the problem stay in the result, so that MapDrives can still put a
  // problem of theirs first.
  if (parser.result.mode == ProgramMode::kUsageError) return parser.result;
  // Tested before help and version, so "--help --strict --check" is a usage error too.
  if (parser.check && parser.strict) {
    parser.Fail("--check and --strict do not go together: a check writes no report");
    return parser.result;
  }
  parser.result.strict = parser.strict;
  // The order of these branches is the precedence: "--check -V --help" gives help.
  if (parser.help) {
    parser.result.mode = ProgramMode::kHelp;
  } else if (parser.version) {
    parser.result.mode = ProgramMode::kVersion;
  } else if (parser.check) {
    parser.result.mode = ProgramMode::kCheck;
  }
  return parser.result;
}
