// SPDX-License-Identifier: MIT
#include "report/screen_cells.h"

#include <string_view>

#include "console/version.h"
#include "report/write_ansi_report.h"

namespace {

constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kBarCell = '\xFE';
constexpr int kCountColumns = 7;
constexpr int kFirstDataRow = 6;
// The column of the frame's divider between the name and the count cells,
// and of its right line.
constexpr int kDividerColumn = 3 + kNameColumns + 1;
constexpr int kRightColumn = kScreenColumns - 1;

// Puts `text` on `row` from `column` on, each byte one cell in `look`.
// Returns the column behind it.
int Put(Screen& screen, int row, int column, std::string_view text, CellLook look) {
  for (char c : text) {
    if (column > kScreenColumns) break;
    screen.cell[row - 1][column - 1] = {c, look};
    ++column;
  }
  return column;
}

int PutRepeated(Screen& screen, int row, int column, char c, int count, CellLook look) {
  for (int i = 0; i < count; ++i) column = Put(screen, row, column, std::string_view(&c, 1), look);
  return column;
}

// A frame row: blank, `left`, the name cell's rule, `middle`, the count
// cell's rule, `right`, blank; all bright.
void FrameRow(Screen& screen, int row, char left, char middle, char right) {
  screen.cell[row - 1][0] = {' ', CellLook::kBright};
  screen.cell[row - 1][1] = {left, CellLook::kBright};
  PutRepeated(screen, row, 3, kHorizontal, kDividerColumn - 3, CellLook::kBright);
  screen.cell[row - 1][kDividerColumn - 1] = {middle, CellLook::kBright};
  PutRepeated(screen, row, kDividerColumn + 1, kHorizontal, kRightColumn - kDividerColumn - 1,
              CellLook::kBright);
  screen.cell[row - 1][kRightColumn - 1] = {right, CellLook::kBright};
  screen.cell[row - 1][kScreenColumns - 1] = {' ', CellLook::kBright};
}

// A row of the table: the frame's lines bright, the two cells' contents
// normal, each cell starting with a blank.
void TableRow(Screen& screen, int row, std::string_view name_cell, std::string_view count_cell) {
  FrameRow(screen, row, kVertical, kVertical, kVertical);
  screen.cell[row - 1][2] = {' ', CellLook::kBright};
  PutRepeated(screen, row, 4, ' ', kDividerColumn - 4, CellLook::kNormal);
  Put(screen, row, 4, name_cell, CellLook::kNormal);
  screen.cell[row - 1][kDividerColumn] = {' ', CellLook::kBright};
  PutRepeated(screen, row, kDividerColumn + 2, ' ', kRightColumn - kDividerColumn - 2,
              CellLook::kNormal);
  Put(screen, row, kDividerColumn + 2, count_cell, CellLook::kNormal);
}

void TitleRow(Screen& screen) {
  FrameRow(screen, 2, kVertical, ' ', kVertical);
  PutRepeated(screen, 2, 3, ' ', kRightColumn - 3, CellLook::kBright);
  int column = Put(screen, 2, 4, "Korvenal V", CellLook::kBright);
  column = Put(screen, 2, column, kVersionText, CellLook::kBright);
  Put(screen, 2, column, kCreditText, CellLook::kBright);
}

void DataRow(Screen& screen, const ShownRow& shown) {
  const int row = shown.rank + kFirstDataRow - 1;
  ShortText<> count_cell;
  for (int k = 1; k <= kBarCells; ++k) count_cell.Append(k <= shown.bar_cells ? kBarCell : ' ');
  ShortText<> count = IntToText(static_cast<int32_t>(shown.count));
  for (int i = count.length(); i < kCountColumns; ++i) count_cell.Append(' ');
  count_cell.Append(count.view());
  TableRow(screen, row, SubText(shown.name, 1, kNameColumns).view(), count_cell.view());
  // The count cell ends in a blank drawn as the frame is.
  screen.cell[row - 1][kRightColumn - 2] = {' ', CellLook::kBright};
}

}  // namespace

void DrawScreen(const ShownRanking& shown, Screen& screen) {
  for (auto& row : screen.cell) {
    for (ScreenCell& cell : row) cell = {' ', CellLook::kEmpty};
  }
  FrameRow(screen, 1, '\xDA', kHorizontal, '\xBF');
  TitleRow(screen);
  FrameRow(screen, 3, '\xC3', '\xC2', '\xB4');
  TableRow(screen, 4, "Directory", "Downloaded files:");
  FrameRow(screen, 5, '\xC3', '\xC5', '\xB4');
  for (int16_t i = 0; i < shown.rows; ++i) DataRow(screen, shown.row[i]);
  screen.rows_drawn = shown.rows + kFirstDataRow;
  FrameRow(screen, screen.rows_drawn, '\xC0', '\xC1', '\xD9');
}
