#include "collect/read_dir_list.h"

#include "collect/dir_table.h"
#include "collect/scan_counter_file.h"
#include "config/file_names.h"
#include "console/fail_with.h"
#include "files/failure.h"

CollectWatcher CollectWatch;

LineFile<16384> ListFile;

namespace {

constexpr std::string_view kCounterFileName = "\\DESCRIPT.ION";

// The part of `text` before its first blank, or all of it when it has none.
ShortText<> BeforeFirstBlank(const ShortText<>& text) {
  int blank = FindText(ShortText<>(" "), text);
  return blank == 0 ? text : SubText(text, 1, blank - 1);
}

void FailOnReadError() {
  if (TakeFailure() != 0) FailWith(JoinText("Read error: ", DirFile));
}

// With all rows in use, frees one that cannot reach the report: the rows
// without downloads if there are any (the ranking drops them), else the row
// that ranks last, which the other 99 outrank for good.
void MakeRoomForRow() {
  RemoveRowsWithoutDownloads();
  if (DirCount < kDirTableRows) return;
  int16_t last = 1;
  for (int16_t r = 2; r <= DirCount; ++r) {
    if (Row(r).Downloads <= Row(last).Downloads) last = r;
  }
  for (int16_t r = last; r < DirCount; ++r) Row(r) = Row(static_cast<int16_t>(r + 1));
  --DirCount;
}

// Hands the line and its outcome to the watcher, if there is one.
void ShowLine(uint32_t number, const ShortText<>& line, const DirLine& parts,
              const ShortText<>& counter_file_name, CounterFileOutcome outcome) {
  if (CollectWatch.line_done == nullptr) return;
  bool opened = outcome == CounterFileOutcome::kScanned;
  CollectWatch.line_done({number, line, ListFile.line_feed_in_line, parts, counter_file_name,
                          outcome, opened ? uint16_t{0} : LastCounterScan.open_failure,
                          Row(DirCount).Downloads, opened ? LastCounterScan.counted : 0});
}

void AddDirectory(uint32_t number, const ShortText<>& line) {
  DirLine parts = SplitDirLine(line);
  if (DirCount == kDirTableRows) MakeRoomForRow();
  ++DirCount;
  Row(DirCount) = DirEntry{0, parts.name};
  // A name cut short would open some other file; such a directory counts as
  // one without a description file.
  if (parts.path.length() + kCounterFileName.size() > kMaxTextLength) {
    ShowLine(number, line, parts, ShortText<>(), CounterFileOutcome::kNameTooLong);
    return;
  }
  ShortText<> counter_file_name = JoinText(parts.path, kCounterFileName);
  ScanCounterFile(counter_file_name, DirCount);
  ShowLine(number, line, parts, counter_file_name,
           LastCounterScan.open_failure == 0 ? CounterFileOutcome::kScanned
                                             : CounterFileOutcome::kNotOpened);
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
  if (DirFileTooLong) FailWith(JoinText(DirFile, " not found!"));
  OpenRead(ListFile);
  if (TakeFailure() != 0) FailWith(JoinText(DirFile, " not found!"));
  KeepFromReplacing(ListFile);  // the report never replaces it

  if (CollectWatch.list_opened != nullptr) CollectWatch.list_opened();

  for (uint32_t number = 1;; ++number) {
    bool at_end = AtEnd(ListFile);
    FailOnReadError();
    if (at_end) break;
    ShortText<> line = ReadLine(ListFile);
    FailOnReadError();
    AddDirectory(number, line);
    // A long list must not outlast the break key.
    StopIfBreakRequested();
  }
  CloseFile(ListFile);
  TakeFailure();  // the list was only read: a failed close loses nothing
}

void ResetDirList() {
  ResetFile(ListFile);
  CollectWatch = CollectWatcher{};
}
