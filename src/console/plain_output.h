// SPDX-License-Identifier: MIT
// Plain text for a person on the standard output (--help, --version and the
// check): UTF-8, LF line ends, lines folded at blanks to fit 80 columns. The
// program's own texts are code page 437 and are converted on the way.
#ifndef KORVENAL_CONSOLE_PLAIN_OUTPUT_H_
#define KORVENAL_CONSOLE_PLAIN_OUTPUT_H_

#include <cstdint>
#include <string_view>

#include "text/short_text.h"

inline constexpr int kPlainColumns = 80;

// Appends UTF-8 text to the line under construction.
void PlainAppend(std::string_view utf8);

// Appends code page 437 text, converted. Control bytes, which would move the
// cursor or break the line on a terminal, are shown by name: "<TAB>", "<LF>",
// "<ESC>", else "<0x01>" and the like.
void PlainAppendCp437(std::string_view cp437);

// Appends host text (UTF-8), control bytes shown by name as above.
void PlainAppendHost(std::string_view utf8);

// Appends host text that the line never parts from the text before it: a
// host path behind its label, which alone on a folded piece would leave the
// label looking empty. The line folds only at blanks after it, so a long one
// runs past 80 columns.
void PlainAppendBoundHost(std::string_view utf8);

// Appends blanks until the line under construction fills `columns` columns.
void PlainPadTo(int columns);

// Appends `value` right-aligned in `columns` (0: as long as it is).
void PlainAppendNumber(uint64_t value, int columns);

// Ends the line: written whole when it fits, otherwise folded at the last
// blank that keeps a piece within 80 columns (at the next blank when a word
// is longer), each later piece indented by `indent` blanks.
void PlainEndLine(int indent = 0);

// Hands what is written to the host, so that nothing is lost when the run
// ends on the spot (an "Error: " line or a failure stop). When the standard
// output does not take it (full, closed, a pipe nobody reads), ends the run
// with the failure stop, at the location last set below.
void PlainFlush();

// Names the location that a failure stop of the standard output shows, such
// as "Check/write"; `location` must outlive the run.
void SetPlainStopLocation(std::string_view location);

// Nothing under construction and nothing waiting, and the stop's location
// the default, as at the start; what waited is dropped.
void ResetPlainOutput();

#endif  // KORVENAL_CONSOLE_PLAIN_OUTPUT_H_
