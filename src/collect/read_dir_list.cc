#include "collect/read_dir_list.h"

#include <algorithm>

#include "collect/dir_table.h"
#include "collect/scan_counter_file.h"
#include "config/file_names.h"
#include "console/fail_with.h"
#include "files/failure.h"
#include "watch/phase_watch.h"

namespace {
char list_file_buffer[16384];
}  // namespace
constinit LineFile ListFile{list_file_buffer};

namespace {

constexpr std::string_view kCounterFileName = "\\DESCRIPT.ION";

// The part of `text` before its first blank, or all of it when it has none.
ShortText<> BeforeFirstBlank(const ShortText<>& text) {
  int blank = FindText(ShortText<>(" "), text);
  return blank == 0 ? text : SubText(text, 1, blank - 1);
}

[[noreturn]] void FailListNotFound() {
  if (PhaseWatch.list_not_opened != nullptr) PhaseWatch.list_not_opened();
  FailWith(JoinText(DirFile, " not found!"));
}

// The list from a standard input that the program was started without:
// the null device in its place would give an empty list.
[[noreturn]] void FailListFromClosedInput() {
  if (PhaseWatch.list_not_opened != nullptr) PhaseWatch.list_not_opened();
  FailForClosedStream(Transfer::kRead, "Standard input closed, so no list is read");
}

void FailOnReadError() {
  if (TakeFailure() != 0) FailWith(JoinText("Read error: ", DirFile));
}

// With all rows in use, frees one that cannot reach the report: the rows
// without downloads if there are any (the ranking drops them), else the row
// that ranks last, which the other 99 outrank for good.
// A long list comes here for every line once the table is full, so the rows
// are looked at once for both, and the rows behind the one given up move
// down in one copy.
void MakeRoomForRow() {
  bool any_without_downloads = false;
  int16_t last = 1;
  uint16_t lowest = Row(1).Downloads;
  for (int16_t r = 1; r <= DirCount; ++r) {
    uint16_t downloads = Row(r).Downloads;
    any_without_downloads |= downloads == 0;
    if (downloads <= lowest) {
      lowest = downloads;
      last = r;
    }
  }
  if (any_without_downloads) return RemoveRowsWithoutDownloads();
  std::copy(DirTable + last, DirTable + DirCount, &Row(last));
  --DirCount;
}

void TellWatcherOfLine(uint32_t number, const ShortText<>& line, const DirLine& parts,
                       const ShortText<>& counter_file_name, CounterFileOutcome outcome) {
  if (PhaseWatch.list_line_done == nullptr) return;
  PhaseWatch.list_line_done({number, line, ListFile.line_feed_in_line, parts.name, parts.path,
                             parts.has_colon, counter_file_name, outcome, Row(DirCount).Downloads});
}

void AddDirectory(uint32_t number, const ShortText<>& line) {
  DirLine parts = SplitDirLine(line);
  if (DirCount == kDirTableRows) MakeRoomForRow();
  ++DirCount;
  Row(DirCount) = DirEntry{0, parts.name};
  // A name cut short would open some other file; such a directory counts as
  // one without a description file.
  if (parts.path.length() + kCounterFileName.size() > kMaxTextLength) {
    TellWatcherOfLine(number, line, parts, ShortText<>(), CounterFileOutcome::kNameTooLong);
    return;
  }
  ShortText<> counter_file_name = JoinText(parts.path, kCounterFileName);
  uint16_t open_failure = ScanCounterFile(counter_file_name, DirCount);
  TellWatcherOfLine(
      number, line, parts, counter_file_name,
      open_failure == 0 ? CounterFileOutcome::kScanned : CounterFileOutcome::kNotOpened);
}

}  // namespace

DirLine SplitDirLine(const ShortText<>& line) {
  int first_blank = FindText(ShortText<>(" "), line);
  int first_colon = FindText(ShortText<>(":"), line);
  DirLine parts;
  parts.name = BeforeFirstBlank(line);
  parts.has_colon = first_colon != 0;
  // One character before the colon is the drive letter; a line without a
  // colon gives a path relative to the current directory.
  ShortText<> candidate = SubText(line, first_colon - 1, line.length() - first_blank + 1);
  parts.path = BeforeFirstBlank(candidate);
  for (int i = 1; i <= parts.path.length(); ++i) {
    if (parts.path.at(i) == '/') parts.path.set(i, '\\');
  }
  return parts;
}

void ReadDirList() {
  BindFile(ListFile, DirFile);
  if (DirFileTooLong) FailListNotFound();
  if (StandsForClosedStream(ListFile, FileMode::kReading)) FailListFromClosedInput();
  OpenRead(ListFile);
  if (TakeFailure() != 0) FailListNotFound();
  KeepFromReplacing(ListFile);  // the report never replaces it

  if (PhaseWatch.list_opened != nullptr) PhaseWatch.list_opened();

  for (uint32_t number = 1;; ++number) {
    bool at_end = AtEnd(ListFile);
    FailOnReadError();
    if (at_end) break;
    ShortText<> line = ReadLine(ListFile);
    FailOnReadError();
    ListLinesRead = number;
    AddDirectory(number, line);
    // A long list must not outlast the break key.
    StopIfBreakRequested();
  }
  CloseFile(ListFile);
  TakeFailure();  // the list was only read: a failed close loses nothing
}

void ResetDirList() { ResetFile(ListFile); }
