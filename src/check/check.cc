// SPDX-License-Identifier: MIT
#include "check/check.h"

#include <cstring>
#include <string_view>

#include "check/check_duplicates.h"
#include "check/check_warnings.h"
#include "collect/dir_table.h"
#include "collect/read_dir_list.h"
#include "config/config_keys.h"
#include "config/read_config.h"
#include "console/console.h"
#include "console/plain_output.h"
#include "files/failure.h"
#include "host/host.h"
#include "host/host_names.h"
#include "names/dos_names.h"
#include "names/names.h"
#include "rank/ranking.h"
#include "report/write_ansi_report.h"
#include "report/write_views.h"
#include "watch/phase_watch.h"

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
// The report's name as a run looks it up to write, for why it is refused.
constinit HostName report_host{};
uint32_t dir_file_line = 0;
uint32_t ansi_file_line = 0;
uint32_t view_lines[kViewKinds] = {};  // 0 for a view no line asks for
uint32_t lines_checked = 0;
bool terminal_warned = false;
bool list_not_opened = false;
// The downloads of every list line, each as its row kept them, before the
// ranking cuts the rows to ten.
uint64_t all_lines_downloads = 0;
// The positive counters of the line's counter file, before the cut to 16
// bits: more than 0xFFFF is a count the report shows wrapped.
uint64_t line_counted = 0;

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
  if (HoldsNoKey(seen.line)) {
    std::string_view near = NearestKey(seen.line);
    NoteWarning(near == kDirFileKey    ? CheckWarning::kConfigNearDirFile
                : near == kAnsiFileKey ? CheckWarning::kConfigNearAnsiFile
                                       : CheckWarning::kConfigNoKey,
                number);
  }
  if (seen.sets_dir_file) dir_file_line = number;
  if (seen.sets_ansi_file) ansi_file_line = number;
  for (ViewKind kind : kAllViews) {
    if ((seen.sets_views & ViewBit(kind)) != 0) view_lines[static_cast<int>(kind)] = number;
  }
}

// Why a name led to no file, in a few words: the host's own reason.
std::string_view WordsFor(NameFailure failure) {
  switch (failure) {
    case NameFailure::kNone:
    case NameFailure::kFileNotFound:
      return "not found";
    case NameFailure::kPathNotFound:
      return "path not found";
    case NameFailure::kNoAccess:
      return "no access";
    case NameFailure::kLinkLoop:
      return "not opened, a loop of symbolic links";
    case NameFailure::kNotADirectory:
      return "not opened, not a directory";
    case NameFailure::kTooLong:
      return "not opened, the host path would be too long";
    case NameFailure::kNotAFile:
      return "not a file";
    case NameFailure::kTooManyOpen:
      return "not opened, too many open files";
    case NameFailure::kOther:
      break;
  }
  return "not opened";
}

// The reason and the host path that the open or the lookup got to (a
// directory ends in its separator), when there is one to show.
void AppendNameFailure(const HostName& host) {
  PlainAppend(WordsFor(host.failure));
  if (host.failure == NameFailure::kTooLong || host.path[0] == '\0') return;
  PlainAppend(": ");
  PlainAppendBoundHost(host.path);
}

// A name whose directory is not there: where the host looks a name up a
// component at a time, the host path as far as the lookup got ends in the
// last directory found (or is empty: not even the first one is there), and
// is where to look for the misspelt component; a host that hands the whole
// name to its system gives the name.
void AppendNoSuchDirectory(const HostName& host) {
  size_t length = std::strlen(host.path);
  if (length > 0 && host.path[length - 1] != '/' && host.path[length - 1] != '\\') {
    AppendNameFailure(host);
    return;
  }
  PlainAppend("not found beyond ");
  if (host.path[0] == '\0') {
    PlainAppend("the current directory");
  } else {
    PlainAppendBoundHost(host.path);
  }
  PlainAppend(": no such directory on this host");
}

// "KEY: VALUE (line N)", or what an empty or missing value stands for; true
// when there is a name whose file the line goes on to show.
bool AppendSetting(std::string_view key, const ShortText<kNameCapacity>& value, uint32_t line,
                   std::string_view empty_means) {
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
  if (!value.empty()) return true;
  PlainAppend(empty_means);
  return false;
}

// Why a setting's name opens nothing: the value does not fit a name, so the
// name it holds is only the value's start.
void AppendValueTooLong() {
  PlainAppend("the value is longer than the ");
  PlainAppendNumber(kNameCapacity, 0);
  PlainAppend(" characters a name holds");
}

// Where a setting's name led on this host: " is PATH", or why to no file.
void AppendWhereItLeads(bool found, const HostName& host) {
  if (found) {
    PlainAppend(" is ");
    PlainAppendBoundHost(host.path);
    return;
  }
  PlainAppend(": ");
  if (host.failure == NameFailure::kPathNotFound) {
    AppendNoSuchDirectory(host);
  } else {
    AppendNameFailure(host);
  }
}

// The list's line, from the run's own open of it: the name as that open
// found it, or why it found no file and the host path it looked for, ahead
// of the run's "not found!" line.
void ShowListSetting() {
  if (AppendSetting("DIRFILE:", DirFile, dir_file_line,
                    "the list is read from the standard input")) {
    if (DirFileTooLong) {
      // The run opens no list then: the name it holds is only the start.
      PlainAppend(": not opened, ");
      AppendValueTooLong();
    } else if (DirFile.view().find('\0') != std::string_view::npos) {
      // The open refuses a name with a NUL byte, which would name another file.
      PlainAppend(": not opened: the name holds a NUL byte");
    } else {
      AppendWhereItLeads(LastReadOpen.resolved && !list_not_opened, LastReadOpen);
    }
  }
  PlainEndLine(4);
}

// The report's line. The report is opened only after the list is read, so
// its name is looked up here as a run would write it.
void ShowReportSetting() {
  if (AppendSetting("ANSIFILE:", AnsiFile, ansi_file_line,
                    "the report would go to the standard output")) {
    AppendWhereItLeads(ResolveHostName(AnsiFile, report_host, NameUse::kWrite) == 0, report_host);
  }
  PlainEndLine(4);
}

// A view's line, for a view that a line of the configuration names or
// empties: its name as a run writes it, as for the report.
void ShowViewSetting(ViewKind kind) {
  uint32_t line = view_lines[static_cast<int>(kind)];
  if (line == 0) return;  // a configuration without views reads as before
  const ViewName& view = ViewNameOf(kind);
  if (AppendSetting(ViewKey(kind), view.name, line, "this view is not written")) {
    if (view.too_long) {
      PlainAppend(": not written, ");
      AppendValueTooLong();
    } else {
      HostName view_host;
      AppendWhereItLeads(ResolveHostName(view.name, view_host, NameUse::kWrite) == 0, view_host);
    }
  }
  PlainEndLine(4);
}

// A view whose name leads to the report's file or an earlier view's, which a
// run refuses before it writes anything.
void NoteViewsSharingAFile() {
  FindViewFiles();
  for (ViewKind kind : kAllViews) {
    SharedFile shared = SharedFileOf(kind);
    if (!shared.shared) continue;
    uint32_t with = shared.with_report ? ansi_file_line : view_lines[static_cast<int>(shared.with)];
    NoteWarning(CheckWarning::kConfigSameFile, view_lines[static_cast<int>(kind)], with);
  }
}

// The configuration's section, once the list's open has been tried: its
// line shows what that open found.
void ShowConfigurationSection() {
  PlainAppend("Configuration ");
  PlainAppendBoundHost(config_host.path);
  PlainEndLine(2);
  ShowListSetting();
  ShowReportSetting();
  for (ViewKind kind : kAllViews) ShowViewSetting(kind);
  NoteViewsSharingAFile();
  // Before the list's lines: a mistake in the configuration is often why the
  // list is not found.
  ShowWarnings(WarnedFile::kConfig, config_host.path);
  PlainFlush();
}

void ShowNameAndCount(uint32_t number, const ShortText<kNameCapacity>& name, uint16_t count) {
  PlainAppendNumber(number, kNumberColumns);
  PlainAppend("  ");
  PlainAppendCp437(SubText(name, 1, kNameColumns).view());
  PlainPadTo(kCountColumn);
  PlainAppendNumber(count, kCountColumns);
}

void ListNotOpened() {
  list_not_opened = true;
  ShowConfigurationSection();
}

void ListOpened() {
  ShowConfigurationSection();
  // The run's own answer: the name as the open found it.
  if (!DirFile.empty()) list_host = LastReadOpen;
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

void NoteLineWarnings(const ListLineSeen& seen) {
  if (seen.line_feed_inside) NoteWarning(CheckWarning::kListLineFeeds, seen.number);
  if (HoldsTab(seen.line)) NoteWarning(CheckWarning::kListTab, seen.number);
  if (seen.number == 1 && StartsWithByteOrderMark(seen.line)) {
    NoteWarning(CheckWarning::kListByteOrderMark, seen.number);
  }
  if (!seen.has_colon) NoteWarning(CheckWarning::kNoDriveColon, seen.number);
  if (seen.name.length() > kNameColumns) NoteWarning(CheckWarning::kNameCut, seen.number);
  if (seen.outcome == CounterFileOutcome::kNameTooLong) {
    NoteWarning(CheckWarning::kCounterNameTooLong, seen.number);
  }
  if (line_counted > 0xFFFF) NoteWarning(CheckWarning::kDownloadsWrapped, seen.number);
}

// A counter file the open did not find, or whose directory it did not: the
// line's detail says how far the lookup got.
void NoteNotFound(const ListLineSeen& seen, const HostName& opened) {
  if (seen.outcome != CounterFileOutcome::kNotOpened) return;
  if (opened.failure == NameFailure::kPathNotFound) {
    NoteWarning(CheckWarning::kDirectoryNotFound, seen.number);
  } else if (opened.failure == NameFailure::kFileNotFound) {
    NoteWarning(CheckWarning::kCounterFileNotFound, seen.number);
  }
}

// A path too long to open: the path as written and why no file was opened.
void ShowCounterFileNameTooLong(const ListLineSeen& seen) {
  PlainPadTo(kDetailIndent);
  PlainAppendCp437(seen.path.view());
  PlainEndLine(kDetailIndent);
  PlainPadTo(kDetailIndent);
  PlainAppend("not opened: the counter file name would be too long");
  PlainEndLine(kDetailIndent);
  PlainFlush();
}

// The counter file name as built, and where the run's open found the file
// (`opened`) or why it did not; `holds_nul`: the name has a NUL byte.
void ShowWhereTheCounterFileIs(const ListLineSeen& seen, bool holds_nul, const HostName& opened) {
  PlainPadTo(kDetailIndent);
  PlainAppendCp437(seen.counter_file_name.view());
  PlainEndLine(kDetailIndent);

  PlainPadTo(kDetailIndent);
  if (seen.outcome == CounterFileOutcome::kScanned) {
    PlainAppend("found: ");
    PlainAppendBoundHost(opened.path);
  } else if (holds_nul) {
    // The open refuses a name with a NUL byte, which would name another file.
    PlainAppend("not opened: the name holds a NUL byte");
  } else if (!opened.resolved && opened.failure == NameFailure::kPathNotFound) {
    AppendNoSuchDirectory(opened);
  } else {
    AppendNameFailure(opened);
  }
  if (line_counted > 0xFFFF) {
    PlainAppend(" (");
    PlainAppendNumber(line_counted, 0);
    PlainAppend(" counted, kept as ");
    PlainAppendNumber(seen.downloads, 0);
    PlainAppend(")");
  }
  PlainEndLine(kDetailIndent);
  PlainFlush();
}

// The directory a line names, as the host tells names apart: the file the
// open found, else the name as written, folded as a DOS name is.
void NoteSameDirectory(const ListLineSeen& seen, const HostName& opened) {
  HostName key;
  std::string_view compared;
  if (opened.resolved && NameComparisonKey(opened.path, key)) {
    compared = key.path;
  } else {
    ShortText<> upper = seen.counter_file_name;
    FoldDosName(upper);
    std::memcpy(key.path, upper.data(), static_cast<size_t>(upper.length()));
    compared = std::string_view(key.path, static_cast<size_t>(upper.length()));
  }
  uint32_t earlier = EarlierLineNaming(compared, seen.number);
  if (earlier != 0) NoteWarning(CheckWarning::kSameDirectory, seen.number, earlier);
}

// Where the run's open found the counter file and whether another line
// named its directory before.
void ShowOpenedCounterFile(const ListLineSeen& seen) {
  // The counter file's open is the last one the run made: no name with a
  // NUL byte reaches the host, so for it the record is another file's.
  bool holds_nul = seen.counter_file_name.view().find('\0') != std::string_view::npos;
  HostName unopened;
  unopened.path[0] = '\0';
  const HostName& opened = holds_nul ? unopened : LastReadOpen;
  ShowWhereTheCounterFileIs(seen, holds_nul, opened);
  if (!holds_nul) NoteNotFound(seen, opened);
  NoteSameDirectory(seen, opened);
}

void AddCounted(uint64_t sum) { line_counted += sum; }

void LineDone(const ListLineSeen& seen) {
  ++lines_checked;
  all_lines_downloads += seen.downloads;
  NoteLineWarnings(seen);
  ShowNameAndCount(seen.number, seen.name, seen.downloads);
  PlainEndLine();
  if (seen.outcome == CounterFileOutcome::kNameTooLong) {
    ShowCounterFileNameTooLong(seen);
  } else {
    ShowOpenedCounterFile(seen);
  }
  line_counted = 0;  // the next line's scan counts from none
}

// The downloads of the whole list, as its rows kept them, beside the
// ranking's, which counts only the rows the report shows.
void ShowAllLinesTotal() {
  PlainEndLine();
  if (lines_checked == 1) {
    PlainAppend("The list's one line: ");
  } else {
    PlainAppend("All ");
    PlainAppendNumber(lines_checked, 0);
    PlainAppend(" list lines: ");
  }
  PlainAppendNumber(all_lines_downloads, 0);
  PlainAppend(all_lines_downloads == 1 ? " download." : " downloads.");
  PlainEndLine();
}

void ShowRanking() {
  PlainEndLine();
  if (DirCount == 0) {
    PlainAppend("Ranking: no directory has downloads, so the report's table would be empty.");
    PlainEndLine();
    return;
  }
  // The report's bars are scaled against the rows it shows, not the list.
  PlainAppend("Ranking as the report shows it, ");
  PlainAppendNumber(static_cast<uint64_t>(TotalDownloads), 0);
  if (DirCount == 1) {
    PlainAppend(" downloads in the one shown:");
  } else {
    PlainAppend(" downloads in the ");
    PlainAppendNumber(static_cast<uint64_t>(DirCount), 0);
    PlainAppend(" shown:");
  }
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
  ShowAllLinesTotal();
}

// The configuration's open was the last one: its name as the run found it.
void KeepWhereConfigurationWasFound() {
  config_host = LastReadOpen;
  if (!config_host.resolved) std::strcpy(config_host.path, "KORVENAL.CFG");
}

void ShowRankingAndWarnings() {
  ShowRanking();
  ShowWarnings(WarnedFile::kList, list_host.path);
  if (WarningCount() == 0 && !terminal_warned) {
    PlainEndLine();
    PlainAppend("No warnings.");
    PlainEndLine();
  }
  if (uint32_t line = FirstLineNotKept()) {
    PlainEndLine();
    PlainAppend("Not looked for: lines naming again a directory first named on line ");
    PlainAppendNumber(line, 0);
    PlainAppend(" or later, as the memory for the list's directories ran out.");
    PlainEndLine(2);
  }
  PlainFlush();
}

// How the report would be written, after "Report PATH: ".
std::string_view WordsFor(InPlaceReason reason) {
  switch (reason) {
    case InPlaceReason::kNone:
      return "replaced whole: a new file is written beside it and renamed over it.";
    case InPlaceReason::kDevice:
      return "written in place: a device.";
    case InPlaceReason::kFifo:
      return "written in place if a reader has the FIFO open when the run opens it.";
    case InPlaceReason::kLinked:
      return "written in place: it has more than one hard link, and a new file renamed over it "
             "would leave the other names with the old report.";
    case InPlaceReason::kMountPoint:
      return "written in place: it is a mount point, which a rename cannot replace.";
    case InPlaceReason::kDirectoryRefuses:
      return "written in place: its directory takes no new file from this user.";
    case InPlaceReason::kAttributesNotKept:
      return "written in place: its owner, permission bits or attributes cannot be given to a "
             "new file.";
  }
  return "written in place.";
}

// Why this user may not write the report, where the host can tell.
std::string_view WordsFor(WriteRefusal refusal) {
  switch (refusal) {
    case WriteRefusal::kReadOnlyFileSystem:
      return "the file system is read-only";
    case WriteRefusal::kImmutable:
      return "the file is immutable (chattr -i lifts that)";
    case WriteRefusal::kAppendOnly:
      return "the file is append-only (chattr -a lifts that)";
    case WriteRefusal::kFileNotWritable:
      return "this user may not write the file (its permission bits, owner or ACL)";
    case WriteRefusal::kDirectoryNotWritable:
      return "there is no such file yet, and its directory takes no new file from this user";
    case WriteRefusal::kUnknown:
      break;
  }
  return "access denied";
}

// Why a file could not be written, from the failure code the run would
// meet on `host_path`, the host path its name leads to.
std::string_view WordsForFailure(uint16_t code, const char* host_path) {
  switch (code) {
    case kFileNotFound:
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return WordsFor(HostWhyNotWritable(host_path));
    case kDiskFull:
      return "no room for it";
    default:
      break;
  }
  return "the host refuses it";
}

constexpr std::string_view kLinkedViewWords =
    "written in place: it has more than one hard link, and a new file renamed over it would "
    "leave the other names with the old view.";

// "LABEL NAME: " and how the run would write the file, or why not.
void ShowWayOfWriting(std::string_view label, const ShortText<kNameCapacity>& name, bool too_long,
                      const ReportProbe& probe, const char* host_path) {
  PlainAppend(label);
  PlainAppendCp437(name.view());
  PlainAppend(": ");
  if (probe.open_failure != 0) {
    PlainAppend("refused, not written: ");
    if (too_long) {
      // The run opens nothing then, as for the list's name.
      AppendValueTooLong();
    } else {
      PlainAppend(WordsForFailure(probe.open_failure, host_path));
    }
    PlainAppend(".");
  } else if (probe.room_failure != 0) {
    PlainAppend("not written: to be written in place, its ");
    PlainAppendNumber(probe.length, 0);
    PlainAppend(" bytes would have to fit the file size limit, and do not.");
  } else {
    // A view's other names would keep the old view, not the old report.
    bool linked_view = probe.in_place == InPlaceReason::kLinked && label != "Report ";
    PlainAppend(linked_view ? kLinkedViewWords : WordsFor(probe.in_place));
  }
  PlainEndLine(4);
}

std::string_view ViewLabel(ViewKind kind) {
  switch (kind) {
    case ViewKind::kText:
      return "Text view ";
    case ViewKind::kUtf8:
      return "UTF-8 view ";
    case ViewKind::kHtml:
      return "HTML view ";
    case ViewKind::kJson:
      return "JSON view ";
  }
  return "View ";
}

// The report's way of being written, then each named view's in the order a
// run writes them; the check ends where the run would.
void ShowReportProbe() {
  ReportProbe probe = ProbeAnsiReport();
  ReportProbe view_probes[kViewKinds];
  bool any_shown = !AnsiFile.empty();
  if (any_shown) {
    // Named as the run's closing line names it.
    PlainEndLine();
    ShowWayOfWriting("Report ", AnsiFile, AnsiFileTooLong, probe, report_host.path);
  }
  for (ViewKind kind : kAllViews) {
    const ViewName& view = ViewNameOf(kind);
    if (view.name.empty()) continue;
    if (!any_shown) PlainEndLine();
    any_shown = true;
    ReportProbe& view_probe = view_probes[static_cast<int>(kind)];
    view_probe = ProbeView(kind);
    HostName view_host{};
    if (view_probe.open_failure != 0 && !view.too_long) {
      ResolveHostName(view.name, view_host, NameUse::kWrite);
    }
    ShowWayOfWriting(ViewLabel(kind), view.name, view.too_long, view_probe, view_host.path);
  }
  PlainFlush();
  StopAsReportWould(probe);
  // A run writes the views after the report: the first it could not create
  // ends the check as it would end the run.
  for (ViewKind kind : kAllViews) StopAsViewWould(kind, view_probes[static_cast<int>(kind)]);
}

ShortText<> CheckClosingLine() {
  int warnings = WarningCount() + (terminal_warned ? 1 : 0);
  return JoinText("Checked ", IntToText(static_cast<int32_t>(lines_checked)),
                  lines_checked == 1 ? " list line, " : " list lines, ", IntToText(warnings),
                  warnings == 1 ? " warning" : " warnings", "; no report written.");
}

}  // namespace

PhaseWatcher StartCheck() {
  SetPlainStopLocation("Check/write");
  PlainAppend("Checking as a run reads the files; no report is written.");
  PlainEndLine();
  PlainEndLine();
  PlainFlush();  // the configuration may end the check at once
  return PhaseWatcher{.config_line_read = WatchConfigLine,
                      .config_read = KeepWhereConfigurationWasFound,
                      .list_opened = ListOpened,
                      .list_not_opened = ListNotOpened,
                      .counters_added = AddCounted,
                      .list_line_done = LineDone};
}

void FinishCheck() {
  ShowRankingAndWarnings();
  StopIfViewsShareAFile();
  ShowReportProbe();
  WriteConsoleStatement(LineEnd::kYes, CheckClosingLine());
}

void ResetCheck() {
  config_host.path[0] = list_host.path[0] = report_host.path[0] = '\0';
  dir_file_line = ansi_file_line = lines_checked = 0;
  for (uint32_t& line : view_lines) line = 0;
  terminal_warned = list_not_opened = false;
  line_counted = all_lines_downloads = 0;
  ResetCheckDuplicates();
  ResetCheckWarnings();
}
