// SPDX-License-Identifier: MIT
#include "check/strict_run.h"

#include <string_view>

#include "config/config_keys.h"
#include "config/file_names.h"
#include "console/fail_with.h"
#include "host/host.h"
#include "watch/phase_watch.h"

namespace {

// The configuration lines that set the names, 0 where none does.
int32_t dir_file_line = 0;
int32_t ansi_file_line = 0;
uint32_t list_lines = 0;
uint32_t counter_files_found = 0;
// The first list line's counter file name (its path when the name would be
// too long), which the error names when no line leads to a counter file.
ShortText<> first_counter_file;

ShortText<> LineText(int32_t number) { return IntToText(number); }

// The start of an error about a name the configuration leaves empty:
// whether no line sets it, or a line sets it to nothing.
ShortText<> NoName(std::string_view what, std::string_view key, int32_t line) {
  if (line == 0) return JoinText("No ", what, " in KORVENAL.CFG (", key, ")");
  return JoinText("KORVENAL.CFG line ", LineText(line), " sets ", key, " empty");
}

// The list as the errors name it.
ShortText<> ListName(bool at_start) {
  if (!DirFile.empty()) return DirFile;
  return at_start ? "The standard input" : "the standard input";
}

[[noreturn]] void FailOnLineFeeds(const ShortText<>& file, int64_t line, std::string_view what) {
  FailWith(JoinText(file, " line ", IntToText(static_cast<int32_t>(line)),
                    " ends in LF without CR, so the whole ", what, " is one line"));
}

void WatchConfigLine(const ConfigLineSeen& seen) {
  if (seen.line_feed_inside) FailOnLineFeeds("KORVENAL.CFG", seen.number, "file");
  if (HoldsNoKey(seen.line)) {
    std::string_view near = NearestKey(seen.line);
    ShortText<> start = JoinText("KORVENAL.CFG line ", LineText(seen.number), " holds no key");
    if (near.empty()) FailWith(JoinText(start, " (", kDirFileKey, " or ", kAnsiFileKey, ")"));
    FailWith(JoinText(start, "; did you mean ", near, "?"));
  }
  if (seen.sets_dir_file) dir_file_line = seen.number;
  if (seen.sets_ansi_file) ansi_file_line = seen.number;
}

// A standard output that nobody chose for the report: the run would show
// it on a terminal, or lose it.
std::string_view WhyNotForTheReport() {
  if (HostStandardOutputWasClosed()) return "closed";
  HostHandle output = HostStandardOutput();
  if (HostIsTerminal(output)) return "a terminal";
  if (HostKindOf(output) == HandleKind::kDevice) return "a device, not a file or pipe";
  return {};
}

// Both streams are looked at before the list is opened: a list from a
// terminal would be waited for.
void ConfigRead() {
  if (DirFile.empty() && !HostStandardInputWasClosed() && HostIsTerminal(HostStandardInput())) {
    FailWith(JoinText(NoName("list", kDirFileKey, dir_file_line),
                      ", and the standard input is a terminal"));
  }
  if (!AnsiFile.empty()) return;
  std::string_view why = WhyNotForTheReport();
  if (!why.empty()) {
    FailWith(JoinText(NoName("report", kAnsiFileKey, ansi_file_line),
                      ", and the standard output is ", why));
  }
}

void ListLineDone(const ListLineSeen& seen) {
  if (seen.line_feed_inside) FailOnLineFeeds(ListName(true), seen.number, "list");
  if (++list_lines == 1) {
    first_counter_file = seen.counter_file_name.empty() ? seen.path : seen.counter_file_name;
  }
  if (seen.outcome == CounterFileOutcome::kScanned) ++counter_files_found;
}

}  // namespace

PhaseWatcher StartStrictRun() {
  return PhaseWatcher{.config_line_read = WatchConfigLine,
                      .config_read = ConfigRead,
                      .list_line_done = ListLineDone};
}

void FinishStrictChecks() {
  if (list_lines == 0) {
    if (DirFile.empty()) {
      FailWith(JoinText(NoName("list", kDirFileKey, dir_file_line),
                        ", and the standard input is empty"));
    }
    FailWith(JoinText(DirFile, " has no lines, so the report would have no rows"));
  }
  if (counter_files_found == 0) {
    FailWith(JoinText("No line of ", ListName(false),
                      " leads to a counter file (line 1: ", first_counter_file, ")"));
  }
}

void ResetStrictRun() {
  dir_file_line = ansi_file_line = 0;
  list_lines = counter_files_found = 0;
  first_counter_file.Clear();
}
