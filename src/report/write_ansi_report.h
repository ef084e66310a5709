// The report: a complete 80x25 ANSI colour screen in code page 437, with a
// framed table of the ranked directories, their bars and their counts.
#ifndef KORVENAL_REPORT_WRITE_ANSI_REPORT_H_
#define KORVENAL_REPORT_WRITE_ANSI_REPORT_H_

#include <cstdint>

#include "files/text_file.h"
#include "text/short_text.h"

extern OutputFile ReportFile;

inline constexpr int kBarCells = 20;
// A name shows its first this many characters.
inline constexpr int kNameColumns = 45;

// Filled cells of a row's bar: 20 * downloads / total, rounded to nearest
// with ties to even. `total` is at least `downloads` and at least 1.
int BarLength(uint16_t downloads, int32_t total);

// The text of data row `rank` (1..10): positioned on screen row rank + 5,
// name (its first 45 characters), bar and right-aligned count.
ShortText<> DataRowText(int16_t rank, const ShortText<kNameCapacity>& name, uint16_t downloads,
                        int32_t total);

// Creates or empties the file named by AnsiFile (the standard output when
// empty) and writes the screen for rows 1..DirCount of DirTable. A file that
// cannot be created ends the run with "Bad filename: " and AnsiFile; a failed
// write or close is the failure stop.
void WriteAnsiReport();

// Ends the run with the line WriteAnsiReport would end it with when the
// report could not be created; creates, empties and writes nothing.
void ProbeAnsiReport();

// The report file unbound, as at the start.
void ResetReport();

#endif  // KORVENAL_REPORT_WRITE_ANSI_REPORT_H_
