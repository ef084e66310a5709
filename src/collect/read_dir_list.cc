// SPDX-License-Identifier: MIT
#include "collect/read_dir_list.h"

#include <algorithm>

#include "collect/counter_readers.h"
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

void TellWatcherOfLine(uint32_t number, const ShortText<>& line, bool line_feed_inside,
                       const DirLine& parts, const ShortText<>& counter_file_name,
                       CounterFileOutcome outcome) {
  if (PhaseWatch.list_line_done == nullptr) return;
  PhaseWatch.list_line_done({number, line, line_feed_inside, parts.name, parts.path,
                             parts.has_colon, counter_file_name, outcome, Row(DirCount).Downloads});
}

// The row of a line, made once the lines before it have theirs.
void AddRow(const DirLine& parts) {
  if (DirCount == kDirTableRows) MakeRoomForRow();
  ++DirCount;
  Row(DirCount) = DirEntry{0, parts.name};
}

// A name cut short would open some other file; such a directory counts as
// one without a description file.
bool CounterFileNameFits(const DirLine& parts) {
  return parts.path.length() + kCounterFileName.size() <= kMaxTextLength;
}

void AddDirectory(uint32_t number, const ShortText<>& line) {
  DirLine parts = SplitDirLine(line);
  AddRow(parts);
  bool line_feed_inside = ListFile.line_feed_in_line;
  if (!CounterFileNameFits(parts)) {
    TellWatcherOfLine(number, line, line_feed_inside, parts, ShortText<>(),
                      CounterFileOutcome::kNameTooLong);
    return;
  }
  ShortText<> counter_file_name = JoinText(parts.path, kCounterFileName);
  uint16_t open_failure = ScanCounterFile(counter_file_name, DirCount);
  TellWatcherOfLine(
      number, line, line_feed_inside, parts, counter_file_name,
      open_failure == 0 ? CounterFileOutcome::kScanned : CounterFileOutcome::kNotOpened);
}

// One thread reads the list, opens each counter file and reads it at once.
void ReadListAndFiles() {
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
}

// --- reading with the counter readers ---------------------------------------
//
// The main thread reads the list ahead of the table, looks each name up and
// opens its file in list order, and reads a file of one buffer or less at
// once itself; a larger one goes to a reader. Each line is then committed in
// list order, as the single thread would have done it: its row made, its
// sum added and told, a failed read ending the run with the lines before it
// committed and none after it.

// A list line read ahead and not yet committed.
struct LineAhead {
  uint32_t number = 0;
  ShortText<> line;
  bool line_feed_inside = false;
  DirLine parts;
  ShortText<> counter_file_name;
  CounterFileOutcome outcome = CounterFileOutcome::kScanned;
  bool with_reader = false;  // else `sum` is the main thread's
  CounterSum sum;
};

LineAhead lines_ahead[kCounterReadSlots];

// The lines ahead run from `oldest` for `ahead` lines, around the ring.
struct ListAhead {
  int oldest = 0;
  int ahead = 0;
  bool ended = false;
  bool read_failed = false;  // ended by a failed read of the list
};

// A file larger than one read buffer is worth a reader's time: handing over
// a smaller one costs about what reading it does.
bool WorthAReader(const TextFile& file) {
  return file.kind == HandleKind::kRegularFile && file.size_known &&
         file.left_to_read > kReadBufferSize;
}

void OpenAndSum(LineAhead& ahead, int slot) {
  BindFile(CounterFile, ahead.counter_file_name);
  OpenRead(CounterFile);
  // Nothing else is pending on this thread now: the list's failures are
  // taken as they come.
  if (TakeFailure() != 0) {
    ahead.outcome = CounterFileOutcome::kNotOpened;
    return;
  }
  ahead.outcome = CounterFileOutcome::kScanned;
  ahead.with_reader = WorthAReader(CounterFile);
  if (!ahead.with_reader) {
    ahead.sum = SumOpenCounterFile(CounterFile);
    return;
  }
  ScanFile& handed = CounterReadSlotFile(slot);
  MoveOpenedFile(CounterFile, handed);
  if (HandToCounterReader(slot)) return;
  ahead.with_reader = false;  // no reader could be started
  ahead.sum = SumOpenCounterFile(handed);
}

// Reads the next line of the list into the ring and opens its counter file,
// or notes that the list ended there, by its end or a failed read.
void ReadLineAhead(ListAhead& list, uint32_t number) {
  bool at_end = AtEnd(ListFile);
  if (TakeFailure() != 0) {
    list.ended = list.read_failed = true;
    return;
  }
  if (at_end) {
    list.ended = true;
    return;
  }
  int slot = (list.oldest + list.ahead) % kCounterReadSlots;
  LineAhead& ahead = lines_ahead[slot];
  ahead.line = ReadLine(ListFile);
  if (TakeFailure() != 0) {
    list.ended = list.read_failed = true;
    return;
  }
  ++list.ahead;
  ahead.number = number;
  ahead.line_feed_inside = ListFile.line_feed_in_line;
  ahead.parts = SplitDirLine(ahead.line);
  ahead.with_reader = false;
  ahead.sum = CounterSum{};
  ahead.counter_file_name = ShortText<>();
  if (!CounterFileNameFits(ahead.parts)) {
    ahead.outcome = CounterFileOutcome::kNameTooLong;
    return;
  }
  ahead.counter_file_name = JoinText(ahead.parts.path, kCounterFileName);
  OpenAndSum(ahead, slot);
}

void CommitOldest(ListAhead& list) {
  int slot = list.oldest;
  LineAhead& ahead = lines_ahead[slot];
  ListLinesRead = ahead.number;
  AddRow(ahead.parts);
  if (ahead.outcome == CounterFileOutcome::kScanned) {
    if (ahead.with_reader) ahead.sum = TakeCounterReaderSum(slot);
    CommitCounterSum(ahead.sum, ahead.counter_file_name, DirCount);
  }
  TellWatcherOfLine(ahead.number, ahead.line, ahead.line_feed_inside, ahead.parts,
                    ahead.counter_file_name, ahead.outcome);
  list.oldest = (list.oldest + 1) % kCounterReadSlots;
  // With nothing ahead the ring starts over, so that a list of small files
  // keeps to its first slot.
  if (--list.ahead == 0) list.oldest = 0;
  // A long list must not outlast the break key.
  StopIfBreakRequested();
}

void ReadListAhead() {
  ListAhead list;
  // A list on a pipe or a terminal may keep the next line waiting: each line
  // is committed before the next is asked for, so that a line that fails
  // ends the run as soon as with one thread.
  int most_ahead = ListFile.kind == HandleKind::kRegularFile ? kCounterReadSlots : 1;
  for (uint32_t number = 1;;) {
    if (!list.ended && list.ahead < most_ahead) {
      ReadLineAhead(list, number++);
      // What is ready is committed at once: a list of small files goes
      // line by line, as with one thread.
      while (list.ahead > 0 && (!lines_ahead[list.oldest].with_reader ||
                                CounterReaderFinished(list.oldest))) {
        CommitOldest(list);
      }
      continue;
    }
    if (list.ahead == 0) break;
    CommitOldest(list);
  }
  StopCounterReaders();
  if (list.read_failed) FailWith(JoinText("Read error: ", DirFile));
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

  if (CounterReadingSetup.threads > 1) {
    ReadListAhead();
  } else {
    ReadListAndFiles();
  }
  CloseFile(ListFile);
  TakeFailure();  // the list was only read: a failed close loses nothing
}

void ResetDirList() { ResetFile(ListFile); }
