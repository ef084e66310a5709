// SPDX-License-Identifier: MIT
// The report's screen as cells: what an 80x25 terminal shows for the report,
// glyph and look of every cell, drawn from the ranking. The views that show
// the screen (the plain text, the UTF-8 screen, the HTML page) are written
// from it, so they show the cells the report shows.
#ifndef KORVENAL_REPORT_SCREEN_CELLS_H_
#define KORVENAL_REPORT_SCREEN_CELLS_H_

#include <cstdint>

#include "report/shown_ranking.h"

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// The report sets no foreground colour: bright is the terminal's default
// foreground in bold, normal that foreground without it.
enum class CellLook : uint8_t {
  kEmpty,   // below the bottom border: normal on black
  kBright,  // bright on blue
  kNormal,  // normal on blue
};

// Plain data, so that a screen kept for the run is zero-filled storage that
// costs nothing until it is drawn; DrawScreen sets every cell.
struct ScreenCell {
  char glyph;  // code page 437; a name's control bytes as they are
  CellLook look;
};

struct Screen {
  int rows_drawn;  // the frame's rows, 1 to rows_drawn; rows below are empty
  ScreenCell cell[kScreenRows][kScreenColumns];

  // Row and column counted from 1, as the report's positioning counts them.
  const ScreenCell& At(int row, int column) const { return cell[row - 1][column - 1]; }
};

// The screen that the report shows for `shown`, every cell of it: the frame
// with its title and heads, one row for each ranked directory (its name's
// first 45 characters, its bar and count) and the bottom border, and blanks
// on black below.
void DrawScreen(const ShownRanking& shown, Screen& screen);

#endif  // KORVENAL_REPORT_SCREEN_CELLS_H_
