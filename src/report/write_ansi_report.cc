#include "report/write_ansi_report.h"

#include <string_view>

#include "collect/dir_table.h"
#include "config/file_names.h"
#include "console/fail_with.h"
#include "console/version.h"
#include "files/failure.h"
#include "rank/ranking.h"
#include "text/line_end.h"

constinit OutputFile ReportFile;

namespace {

// Code page 437 box drawing.
constexpr char kHorizontal = '\xC4';
constexpr std::string_view kHorizontalText = "\xC4";
constexpr std::string_view kVertical = "\xB3";
constexpr std::string_view kTopLeft = "\xDA", kTopRight = "\xBF";
constexpr std::string_view kLeftTee = "\xC3", kRightTee = "\xB4";
constexpr std::string_view kTopTee = "\xC2", kCross = "\xC5", kBottomTee = "\xC1";
constexpr std::string_view kBottomLeft = "\xC0", kBottomRight = "\xD9";
constexpr char kBarCell = '\xFE';

constexpr int kScreenWidth = 80;
constexpr int kCountColumns = 7;
constexpr int kFirstDataScreenRow = 6;

// The frame's two cells between their dividers: a blank and the name; a
// blank, the bar, the count and a blank.
constexpr int kNameCellWidth = 1 + kNameColumns;
constexpr int kCountCellWidth = 1 + kBarCells + kCountColumns + 1;
// The third header row is written in two statements, split after this many
// of the count cell's lines.
constexpr int kLinesBeforeSplit = 15;
constexpr std::string_view kCountHeading = "Downloaded files:";
constexpr std::string_view kNameHeading = "Directory";
static_assert(2 + kNameCellWidth + 1 + kCountCellWidth + 2 == kScreenWidth);

#define ESC "\x1b"

ShortText<> Repeated(char c, int count) {
  ShortText<> text;
  for (int i = 0; i < count; ++i) text.Append(c);
  return text;
}

ShortText<> Blanks(int count) { return Repeated(' ', count); }

// " ", left corner or tee, the name cell's lines, middle, the count cell's
// lines, right, " ": the 80 columns of a frame row.
ShortText<> FrameRow(std::string_view left, std::string_view middle, std::string_view right) {
  return JoinText(" ", left, Repeated(kHorizontal, kNameCellWidth), middle,
                  Repeated(kHorizontal, kCountCellWidth), right, " ");
}

ShortText<> CursorToRow(int row) { return JoinText(ESC "[", IntToText(row), ";1H"); }

// Every statement is strict: the first failure stops the run after it.
void EndStatement(LineEnd line_end) {
  if (line_end == LineEnd::kYes) WriteLineEnd(ReportFile);
  StopOnFailure("WriteAnsiReport/write");
}

ShortText<> TitleRow() {
  ShortText<> row = JoinText(" ", kVertical, " Korvenal V", kVersionText, kCreditText);
  return JoinText(row, Blanks(kScreenWidth - 2 - row.length()), kVertical, " ");
}

// The header's five rows are exactly 80 columns wide, and the terminal's line
// wrap carries each into the next: only statement 3 ends a line, between
// saving and restoring the cursor, so that it shows nowhere.
void WriteHeader() {
  WriteText(ReportFile, JoinText(ESC "[?7h" ESC "[40m" ESC "[2J" ESC "[0;1;44m",
                                 FrameRow(kTopLeft, kHorizontalText, kTopRight)));
  EndStatement(LineEnd::kNo);
  WriteText(ReportFile, TitleRow());
  EndStatement(LineEnd::kNo);
  WriteText(ReportFile, JoinText(" ", kLeftTee, Repeated(kHorizontal, kNameCellWidth), kTopTee,
                                 Repeated(kHorizontal, kLinesBeforeSplit), ESC "[40m" ESC "[s"));
  EndStatement(LineEnd::kYes);
  WriteText(ReportFile, JoinText(ESC "[u" ESC "[44m",
                                 Repeated(kHorizontal, kCountCellWidth - kLinesBeforeSplit),
                                 kRightTee, "  ", kVertical, " " ESC "[0;44m", kNameHeading,
                                 Blanks(kNameColumns - static_cast<int>(kNameHeading.size())),
                                 ESC "[1m", kVertical, " "));
  EndStatement(LineEnd::kNo);
  WriteText(ReportFile,
            JoinText(ESC "[0;44m", kCountHeading,
                     Blanks(kCountCellWidth - 1 - static_cast<int>(kCountHeading.size())),
                     ESC "[1m", kVertical, " "));
  EndStatement(LineEnd::kNo);
  WriteText(ReportFile, JoinText(FrameRow(kLeftTee, kCross, kRightTee),
                                 ESC "[17B" ESC "[B" ESC "[B" ESC "[0m"));
  EndStatement(LineEnd::kNo);
}

void WriteFooter() {
  WriteText(ReportFile, JoinText(CursorToRow(DirCount + kFirstDataScreenRow), ESC "[1;44m"));
  EndStatement(LineEnd::kNo);
  WriteText(ReportFile, FrameRow(kBottomLeft, kBottomTee, kBottomRight));
  EndStatement(LineEnd::kYes);
}

[[noreturn]] void FailWithBadFilename() { FailWith(JoinText("Bad filename: ", AnsiFile)); }

}  // namespace

ShortText<> DataRowText(int16_t rank, const ShortText<kNameCapacity>& name, uint16_t downloads,
                        int32_t total) {
  // A longer name shows its first 45 characters, so the divider, the bar and
  // the count keep their columns.
  ShortText<> shown = SubText(name, 1, kNameColumns);
  int bar = BarLength(downloads, total);
  ShortText<> count = IntToText(static_cast<int32_t>(downloads));
  return JoinText(CursorToRow(rank + kFirstDataScreenRow - 1), ESC "[1;44m", " ", kVertical,
                  " " ESC "[0;44m", shown, Blanks(kNameColumns - shown.length()), ESC "[1m",
                  kVertical, " " ESC "[0;44m", Repeated(kBarCell, bar), Blanks(kBarCells - bar),
                  Blanks(kCountColumns - count.length()), count, ESC "[1m", " ", kVertical, " ");
}

void WriteAnsiReport() {
  // A break until here leaves the old report; once it is being written, a
  // break waits for the completion line, so that no report is half done.
  StopIfBreakRequested();
  BindFile(ReportFile, AnsiFile);
  if (StandsForClosedStream(ReportFile, FileMode::kWriting)) {
    FailForClosedStream(Transfer::kWrite, "Standard output closed, so no report is written");
  }
  if (!AnsiFileTooLong) OpenReplace(ReportFile);
  if (TakeFailure() != 0 || AnsiFileTooLong) FailWithBadFilename();

  WriteHeader();
  for (int16_t rank = 1; rank <= DirCount; ++rank) {
    const DirEntry& entry = Row(rank);
    WriteText(ReportFile, DataRowText(rank, entry.Name, entry.Downloads, TotalDownloads));
    EndStatement(LineEnd::kYes);
  }
  WriteFooter();
  CloseFile(ReportFile);
  StopOnFailure("WriteAnsiReport/CloseFile");
}

void ProbeAnsiReport() {
  BindFile(ReportFile, AnsiFile);
  if (ProbeWrite(ReportFile) != 0) FailWithBadFilename();
}

void ResetReport() { ResetFile(ReportFile); }

#undef ESC
