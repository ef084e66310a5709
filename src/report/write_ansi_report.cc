// SPDX-License-Identifier: MIT
#include "report/write_ansi_report.h"

#include <string_view>

#include "collect/dir_table.h"
#include "config/file_names.h"
#include "console/fail_with.h"
#include "console/version.h"
#include "files/failure.h"
#include "rank/ranking.h"
#include "report/shown_ranking.h"
#include "text/line_end.h"

constinit BufferedTextFile<kReportBufferSize> ReportFile;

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
// The third header row is written in two statements: the first ends, with
// the header's one line end, after this many of the count cell's rule
// characters, and the second draws the rest of that rule.
constexpr int kCountRuleBeforeLineEnd = 15;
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
  WriteText(ReportFile,
            JoinText(" ", kLeftTee, Repeated(kHorizontal, kNameCellWidth), kTopTee,
                     Repeated(kHorizontal, kCountRuleBeforeLineEnd), ESC "[40m" ESC "[s"));
  EndStatement(LineEnd::kYes);
  WriteText(ReportFile, JoinText(ESC "[u" ESC "[44m",
                                 Repeated(kHorizontal, kCountCellWidth - kCountRuleBeforeLineEnd),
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

constexpr char kReserveLocation[] = "WriteAnsiReport/reserve";

constexpr uint32_t BytesOf(std::string_view text) { return static_cast<uint32_t>(text.size()); }

constexpr uint32_t DigitsOf(int value) { return value < 10 ? 1 : 1 + DigitsOf(value / 10); }

// The header's five rows of 80 columns, the sequences that set the screen up
// and carry the third row across two statements, and its one line end.
constexpr uint32_t kHeaderBytes =
    5 * kScreenWidth + BytesOf(ESC "[?7h" ESC "[40m" ESC "[2J" ESC "[0;1;44m") +
    BytesOf(ESC "[40m" ESC "[s") + 2 + BytesOf(ESC "[u" ESC "[44m" ESC "[0;44m" ESC "[1m") +
    BytesOf(ESC "[0;44m" ESC "[1m") + BytesOf(ESC "[17B" ESC "[B" ESC "[B" ESC "[0m");

// A row put on screen row `row`: its positioning, its 80 columns with their
// attributes, a line end.
constexpr uint32_t PositionedRowBytes(int row, uint32_t attribute_bytes) {
  return BytesOf(ESC "[;1H") + DigitsOf(row) + attribute_bytes + kScreenWidth + 2;
}

constexpr uint32_t kDataRowAttributeBytes =
    BytesOf(ESC "[1;44m" ESC "[0;44m" ESC "[1m" ESC "[0;44m" ESC "[1m");
constexpr uint32_t kFooterAttributeBytes = BytesOf(ESC "[1;44m");

}  // namespace

uint32_t AnsiReportLength(int16_t rows) {
  uint32_t length = kHeaderBytes;
  for (int rank = 1; rank <= rows; ++rank) {
    length += PositionedRowBytes(rank + kFirstDataScreenRow - 1, kDataRowAttributeBytes);
  }
  return length + PositionedRowBytes(rows + kFirstDataScreenRow, kFooterAttributeBytes);
}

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
  // Written in place, the old report stays as it is unless the new one fits.
  ReserveToWrite(ReportFile, AnsiReportLength(DirCount));
  StopOnFailure(kReserveLocation);

  // On a disk the statements only gather the report, which then goes out in
  // one call; a failure is the statement's that would have handed over the
  // block it met, and every statement stops at the same place.
  GatherWrites(ReportFile, AnsiReportLength(DirCount));
  const ShownRanking shown = RankingAsShown();
  WriteHeader();
  for (int16_t i = 0; i < shown.rows; ++i) {
    const ShownRow& row = shown.row[i];
    WriteText(ReportFile, DataRowText(row.rank, row.name, row.count, shown.total));
    EndStatement(LineEnd::kYes);
  }
  WriteFooter();
  if (HandOverGathered(ReportFile)) StopOnFailure("WriteAnsiReport/write");
  CloseFile(ReportFile);
  StopOnFailure("WriteAnsiReport/CloseFile");
}

ReportProbe ProbeAnsiReport() {
  ReportProbe probe;
  probe.length = AnsiReportLength(DirCount);
  BindFile(ReportFile, AnsiFile);
  probe.open_failure =
      AnsiFileTooLong ? uint16_t{kPathNotFound} : ProbeWrite(ReportFile, probe.in_place);
  if (probe.open_failure == 0) probe.room_failure = ProbeReserve(probe.in_place, probe.length);
  return probe;
}

void StopAsReportWould(const ReportProbe& probe) {
  if (probe.open_failure != 0) FailWithBadFilename();
  RaiseFailure(probe.room_failure);
  StopOnFailure(kReserveLocation);
}

void ResetReport() { ResetFile(ReportFile); }

#undef ESC
