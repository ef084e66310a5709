// SPDX-License-Identifier: MIT
// The views of the ranking, each rendered whole into a ViewOutput: the
// same bytes on every host for the same ranking and time.
#ifndef KORVENAL_REPORT_RENDER_VIEWS_H_
#define KORVENAL_REPORT_RENDER_VIEWS_H_

#include "report/screen_cells.h"
#include "report/shown_ranking.h"
#include "report/view_output.h"
#include "text/short_text.h"

// The screen as plain code page 437 text for a caller without ANSI: its
// frame's rows, each line the screen's first 79 columns (the 80th is always
// blank, and a terminal that wraps on writing column 80 would show a blank
// row) and CR LF, at most 16 lines. No other byte below 0x20, and no 0x7F:
// such a byte of a name shows as "?".
void RenderTextView(const Screen& screen, ViewOutput& out);

// The screen in UTF-8 with the report's attributes, for a UTF-8 terminal of
// any width: the screen cleared to black, then every row of the frame put
// in place by its own cursor position, so that nothing relies on a line
// wrap at column 80. A name's control bytes show as the PC's glyphs for
// them (Cp437GlyphToUnicode). Like the report, it leaves bright on blue set
// and the cursor below the bottom border.
void RenderUtf8View(const Screen& screen, ViewOutput& out);

// A standalone HTML page in UTF-8 for the web: the screen as a grid of 80
// by 25 cells in the VGA palette, names shown as in the UTF-8 view and
// escaped, and below it the time of the run (`time`, UtcTimeText). No script,
// no file of its own besides it.
void RenderHtmlView(const Screen& screen, const ShortText<>& time, ViewOutput& out);

// The ranking as JSON for scripts: the time of the run, the list's lines,
// the total the bars are scaled by and each row's rank, whole name (code
// page 437 by the standard table, so a control byte is escaped as itself),
// count and bar cells. docs/ranking.schema.json describes it.
void RenderJsonView(const ShownRanking& shown, const ShortText<>& time, ViewOutput& out);

#endif  // KORVENAL_REPORT_RENDER_VIEWS_H_
