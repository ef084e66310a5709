#include "collect/read_dir_list.h"

#include "collect/dir_table.h"
#include "collect/scan_counter_file.h"
#include "config/read_config.h"
#include "driver/driver.h"
#include "files/failure.h"

namespace {

constexpr std::string_view kCounterFileName = "\\DESCRIPT.ION";

// The part of `text` before its first blank, or all of it when it has none.
ShortText<> BeforeFirstBlank(const ShortText<>& text) {
  int16_t blank = FindText(ShortText<>(" "), text);
  return blank == 0 ? text : SubText(text, 1, static_cast<int16_t>(blank - 1));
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

void AddDirectory(const ShortText<>& line) {
  DirLine parts = SplitDirLine(line);
  if (DirCount == kDirTableRows) MakeRoomForRow();
  ++DirCount;
  Row(DirCount) = DirEntry{0, parts.name};
  // A name cut short would open some other file; such a directory counts as
  // one without a description file.
  if (parts.path.length() + kCounterFileName.size() > kMaxTextLength) return;
  ScanCounterFile(JoinText(parts.path, kCounterFileName), DirCount);
}

}  // namespace

DirLine SplitDirLine(const ShortText<>& line) {
  int16_t first_blank = FindText(ShortText<>(" "), line);
  int16_t first_colon = FindText(ShortText<>(":"), line);
  DirLine parts;
  parts.name = BeforeFirstBlank(line);
  // One character before the colon is the drive letter; a line without a
  // colon gives a path relative to the current directory.
  ShortText<> candidate = SubText(line, static_cast<int16_t>(first_colon - 1),
                                  static_cast<int16_t>(line.length() - first_blank + 1));
  parts.path = BeforeFirstBlank(candidate);
  for (int i = 1; i <= parts.path.length(); ++i) {
    if (parts.path.at(i) == '/') parts.path.set(i, '\\');
  }
  return parts;
}

void ReadDirList() {
  BindFile(ListFile, DirFile);
  OpenRead(ListFile);
  if (TakeFailure() != 0) FailWith(JoinText(DirFile, " not found!"));

  for (;;) {
    bool at_end = AtEnd(ListFile);
    FailOnReadError();
    if (at_end) break;
    ShortText<> line = ReadLine(ListFile);
    FailOnReadError();
    AddDirectory(line);
  }
  CloseFile(ListFile);
  TakeFailure();  // the list was only read: a failed close loses nothing
}
