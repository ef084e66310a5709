// SPDX-License-Identifier: MIT
// The report: a complete 80x25 ANSI colour screen in code page 437, with a
// framed table of the ranked directories, their bars and their counts.
#ifndef KORVENAL_REPORT_WRITE_ANSI_REPORT_H_
#define KORVENAL_REPORT_WRITE_ANSI_REPORT_H_

#include <cstdint>

#include "files/text_file.h"
#include "report/bar_length.h"
#include "text/short_text.h"

// Room for the whole report (AnsiReportLength of ten rows), which goes to a
// file on a disk in one call.
inline constexpr size_t kReportBufferSize = 2048;
extern BufferedTextFile<kReportBufferSize> ReportFile;

// A name shows its first this many characters.
inline constexpr int kNameColumns = 45;

// The text of data row `rank` (1..10): positioned on screen row rank + 5,
// name (its first 45 characters), bar and right-aligned count.
ShortText<> DataRowText(int16_t rank, const ShortText<kNameCapacity>& name, uint16_t downloads,
                        int32_t total);

// Creates or empties the file named by AnsiFile (the standard output when
// empty) and writes the screen for rows 1..DirCount of DirTable. A file that
// cannot be created ends the run with "Bad filename: " and AnsiFile; a failed
// write or close is the failure stop.
void WriteAnsiReport();

// The bytes WriteAnsiReport writes for `rows` ranked directories (0..10):
// every row of the screen has a fixed width, whatever its name and count.
uint32_t AnsiReportLength(int16_t rows);

// What WriteAnsiReport would meet with the report, found without creating,
// emptying or writing anything.
struct ReportProbe {
  uint16_t open_failure = 0;  // its open's, which ends the run with "Bad filename: "
  InPlaceReason in_place = InPlaceReason::kNone;  // how it is written, when it can be
  uint32_t length = 0;                            // of the new report
  uint16_t room_failure = 0;                      // when the report written in place would not fit
};
ReportProbe ProbeAnsiReport();

// Ends the run as WriteAnsiReport ends it on the failure that `probe` found:
// "Bad filename: " and AnsiFile, or the failure stop of a report that does
// not fit. Returns when it found none.
void StopAsReportWould(const ReportProbe& probe);

// The report file unbound, as at the start.
void ResetReport();

#endif  // KORVENAL_REPORT_WRITE_ANSI_REPORT_H_
