#include "driver/check.h"

#include <cstring>
#include <string_view>

#include "collect/dir_table.h"
#include "collect/read_dir_list.h"
#include "config/read_config.h"
#include "driver/check_warnings.h"
#include "driver/plain_output.h"
#include "files/failure.h"
#include "host/host_names.h"
#include "rank/ranking.h"
#include "report/write_ansi_report.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The columns of a list line's and a ranked row's first line.
constexpr int kNumberColumns = 5;
constexpr int kCountColumn = kNumberColumns + 2 + kNameColumns;
constexpr int kCountColumns = 9;
constexpr int kBarColumns = 5;
constexpr int kDetailIndent = kNumberColumns + 2;

constinit HostName config_host{};
constinit HostName list_host{};  // empty for the standard input
uint32_t dir_file_line = 0;
uint32_t ansi_file_line = 0;
uint32_t lines_checked = 0;
bool terminal_warned = false;

// Directories named so far, by a 64-bit hash of their host path, in an open
// addressing table: a line that names one again is told by its hash. Once
// three quarters are in use, directories not seen yet are no longer added.
constexpr size_t kNamedSlots = size_t{1} << 14;
uint64_t named_hashes[kNamedSlots];
uint32_t named_lines[kNamedSlots];  // 0: the slot is free
size_t named_count = 0;

uint64_t HashOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

// The line that named the directory `key` before, or 0 when none did; then
// `line` is kept as the one that names it.
uint32_t EarlierLineNaming(std::string_view key, uint32_t line) {
  uint64_t hash = HashOf(key);
  size_t slot = hash & (kNamedSlots - 1);
  for (; named_lines[slot] != 0; slot = (slot + 1) & (kNamedSlots - 1)) {
    if (named_hashes[slot] == hash) return named_lines[slot];
  }
  if (named_count < kNamedSlots / 4 * 3) {
    named_hashes[slot] = hash;
    named_lines[slot] = line;
    ++named_count;
  }
  return 0;
}

bool StartsWithByteOrderMark(const ShortText<>& line) {
  return line.view().substr(0, kByteOrderMark.size()) == kByteOrderMark;
}

bool HoldsTab(const ShortText<>& line) { return line.view().find('\t') != std::string_view::npos; }

void WatchConfigLine(const ConfigLineSeen& seen) {
  auto number = static_cast<uint32_t>(seen.number);
  if (seen.line_feed_inside) NoteWarning(CheckWarning::kConfigLineFeeds, number);
  if (HoldsTab(seen.line)) NoteWarning(CheckWarning::kConfigTab, number);
  if (number == 1 && StartsWithByteOrderMark(seen.line)) {
    NoteWarning(CheckWarning::kConfigByteOrderMark, number);
  }
  if (seen.sets_dir_file) dir_file_line = number;
  if (seen.sets_ansi_file) ansi_file_line = number;
}

// "KEY: VALUE (line N)" and where the value is on this host, or what an
// empty one stands for.
void ShowSetting(std::string_view key, const ShortText<kNameCapacity>& value, uint32_t line,
                 std::string_view empty_means, HostName* host) {
  PlainAppend("  ");
  PlainAppend(key);
  if (line == 0) {
    PlainAppend(" not set, so ");
  } else {
    PlainAppend(" ");
    PlainAppendCp437(value.empty() ? "empty" : value.view());
    PlainAppend(" (line ");
    PlainAppendNumber(line, 0);
    PlainAppend(value.empty() ? "), so " : ")");
  }
  if (value.empty()) {
    PlainAppend(empty_means);
  } else if (ResolveHostName(value, *host) == 0) {
    PlainAppend(" is ");
    PlainAppendBoundHost(host->path);
  } else {
    host->path[0] = '\0';
    PlainAppend(": no such directory on this host");
  }
  PlainEndLine(4);
}

void ShowNameAndCount(uint32_t number, const ShortText<kNameCapacity>& name, uint16_t count) {
  PlainAppendNumber(number, kNumberColumns);
  PlainAppend("  ");
  PlainAppendCp437(SubText(name, 1, kNameColumns).view());
  PlainPadTo(kCountColumn);
  PlainAppendNumber(count, kCountColumns);
}

void ListOpened() {
  PlainEndLine();
  PlainAppend("Directory list ");
  PlainAppendBoundHost(list_host.path[0] != '\0' ? list_host.path : "from the standard input");
  PlainEndLine(2);
  if (ReadsFromTerminal(ListFile)) {
    terminal_warned = true;
    PlainAppend(
        "Warning: the list is read from the terminal, as KORVENAL.CFG names none (DIRFILE:). "
        "Type its lines and end with the end-of-file key (Ctrl-D), or stop with Ctrl-C.");
    PlainEndLine(2);
  }
  PlainAppend(" Line  Name");
  PlainPadTo(kCountColumn + kCountColumns - 9);
  PlainAppend("Downloads");
  PlainEndLine();
  PlainFlush();
}

// Why the counter file of a line was not read, in the words of its open.
std::string_view WhyNotOpened(uint16_t failure, bool resolved, const HostName& host) {
  if (!resolved) return "not found (no such directory on this host)";
  HostEntryKind kind = KindOfHostEntry(host);
  if (kind == HostEntryKind::kDirectory || kind == HostEntryKind::kOther) return "not a file:";
  switch (failure) {
    case kFileNotFound:
      return "not found:";
    case kPathNotFound:
      return "path not found:";
    case kAccessDenied:
      return "no access:";
    case kTooManyOpenFiles:
      return "not opened, too many open files:";
    default:
      return "not opened:";
  }
}

void NoteLineWarnings(const ListLineSeen& seen) {
  if (seen.line_feed_inside) NoteWarning(CheckWarning::kListLineFeeds, seen.number);
  if (HoldsTab(seen.line)) NoteWarning(CheckWarning::kListTab, seen.number);
  if (seen.number == 1 && StartsWithByteOrderMark(seen.line)) {
    NoteWarning(CheckWarning::kListByteOrderMark, seen.number);
  }
  if (!seen.parts.has_colon) NoteWarning(CheckWarning::kNoDriveColon, seen.number);
  if (seen.parts.name.length() > kNameColumns) NoteWarning(CheckWarning::kNameCut, seen.number);
  if (seen.outcome == CounterFileOutcome::kNameTooLong) {
    NoteWarning(CheckWarning::kCounterNameTooLong, seen.number);
  }
  if (seen.counted > 0xFFFF) NoteWarning(CheckWarning::kDownloadsWrapped, seen.number);
}

// A path too long to open: the path as written and why no file was opened.
void ShowCounterFileNameTooLong(const ListLineSeen& seen) {
  PlainPadTo(kDetailIndent);
  PlainAppendCp437(seen.parts.path.view());
  PlainEndLine(kDetailIndent);
  PlainPadTo(kDetailIndent);
  PlainAppend("not opened: the counter file name would be too long");
  PlainEndLine(kDetailIndent);
  PlainFlush();
}

// The counter file name as built, and where this host found the file or why
// it did not. Returns whether the name resolved, with its host path in `host`.
bool ShowWhereTheCounterFileIs(const ListLineSeen& seen, HostName& host) {
  PlainPadTo(kDetailIndent);
  PlainAppendCp437(seen.counter_file_name.view());
  PlainEndLine(kDetailIndent);

  // The open refuses a name with a NUL byte, which would name another file.
  bool holds_nul = seen.counter_file_name.view().find('\0') != std::string_view::npos;
  bool resolved = !holds_nul && ResolveHostName(seen.counter_file_name, host) == 0;
  PlainPadTo(kDetailIndent);
  if (seen.outcome == CounterFileOutcome::kScanned) {
    PlainAppend("found:");
  } else if (holds_nul) {
    PlainAppend("not opened: the name holds a NUL byte");
  } else {
    PlainAppend(WhyNotOpened(seen.open_failure, resolved, host));
  }
  if (resolved) {
    PlainAppend(" ");
    PlainAppendBoundHost(host.path);
  }
  if (seen.counted > 0xFFFF) {
    PlainAppend(" (");
    PlainAppendNumber(seen.counted, 0);
    PlainAppend(" counted, kept as ");
    PlainAppendNumber(seen.downloads, 0);
    PlainAppend(")");
  }
  PlainEndLine(kDetailIndent);
  PlainFlush();
  return resolved;
}

void LineDone(const ListLineSeen& seen) {
  ++lines_checked;
  NoteLineWarnings(seen);
  ShowNameAndCount(seen.number, seen.parts.name, seen.downloads);
  PlainEndLine();
  if (seen.outcome == CounterFileOutcome::kNameTooLong) {
    ShowCounterFileNameTooLong(seen);
    return;
  }
  HostName host;
  bool resolved = ShowWhereTheCounterFileIs(seen, host);
  ShortText<> key = seen.counter_file_name;
  UpperText(key);
  uint32_t earlier =
      EarlierLineNaming(resolved ? std::string_view(host.path) : key.view(), seen.number);
  if (earlier != 0) NoteWarning(CheckWarning::kSameDirectory, seen.number, earlier);
}

void ShowRanking() {
  PlainEndLine();
  if (DirCount == 0) {
    PlainAppend("Ranking: no directory has downloads, so the report's table would be empty.");
    PlainEndLine();
    return;
  }
  PlainAppend("Ranking as the report shows it, ");
  PlainAppendNumber(static_cast<uint64_t>(TotalDownloads), 0);
  PlainAppend(" downloads in all:");
  PlainEndLine();
  PlainAppend(" Rank  Name");
  PlainPadTo(kCountColumn + kCountColumns - 9);
  PlainAppend("Downloads  Bar");
  PlainEndLine();
  for (int16_t rank = 1; rank <= DirCount; ++rank) {
    const DirEntry& entry = Row(rank);
    ShowNameAndCount(static_cast<uint32_t>(rank), entry.Name, entry.Downloads);
    PlainAppendNumber(static_cast<uint64_t>(BarLength(entry.Downloads, TotalDownloads)),
                      kBarColumns);
    PlainEndLine();
  }
}

}  // namespace

void StartCheck() {
  ConfigLineWatch = WatchConfigLine;
  CollectWatch = CollectWatcher{ListOpened, LineDone};
  PlainAppend("Checking as a run reads the files; no report is written.");
  PlainEndLine();
  PlainEndLine();
  PlainFlush();  // the configuration may end the check at once
}

void ShowConfiguration() {
  PlainAppend("Configuration ");
  if (ResolveHostName("KORVENAL.CFG", config_host) != 0) {
    std::strcpy(config_host.path, "KORVENAL.CFG");
  }
  PlainAppendBoundHost(config_host.path);
  PlainEndLine(2);
  ShowSetting("DIRFILE:", DirFile, dir_file_line, "the list is read from the standard input",
              &list_host);
  HostName report_host;
  ShowSetting("ANSIFILE:", AnsiFile, ansi_file_line, "the report would go to the standard output",
              &report_host);
  // Here, before the list is opened: a mistake in the configuration is often
  // why the list is not found.
  ShowWarnings(WarnedFile::kConfig, config_host.path);
  PlainFlush();
}

void ShowRankingAndWarnings() {
  ShowRanking();
  ShowWarnings(WarnedFile::kList, list_host.path);
  if (WarningCount() == 0 && !terminal_warned) {
    PlainEndLine();
    PlainAppend("No warnings.");
    PlainEndLine();
  }
  PlainFlush();
}

ShortText<> CheckClosingLine() {
  int warnings = WarningCount() + (terminal_warned ? 1 : 0);
  return JoinText("Checked ", IntToText(static_cast<int32_t>(lines_checked)),
                  lines_checked == 1 ? " list line, " : " list lines, ", IntToText(warnings),
                  warnings == 1 ? " warning" : " warnings", "; no report written.");
}

void ResetCheck() {
  config_host.path[0] = list_host.path[0] = '\0';
  dir_file_line = ansi_file_line = lines_checked = 0;
  terminal_warned = false;
  for (uint32_t& line : named_lines) line = 0;
  named_count = 0;
  ResetCheckWarnings();
}
