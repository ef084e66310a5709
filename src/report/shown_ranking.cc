// SPDX-License-Identifier: MIT
#include "report/shown_ranking.h"

#include "collect/dir_table.h"
#include "rank/ranking.h"
#include "report/bar_length.h"

ShownRanking RankingAsShown() {
  ShownRanking shown;
  // With 12 directories ranked, only ranks 1 to 10 are taken.
  shown.rows = DirCount < kShownRows ? DirCount : kShownRows;
  shown.total = TotalDownloads;
  shown.list_lines = ListLinesRead;
  for (int16_t rank = 1; rank <= shown.rows; ++rank) {
    const DirEntry& entry = Row(rank);
    ShownRow& row = shown.row[rank - 1];
    row.rank = rank;
    row.name = entry.Name;
    row.count = entry.Downloads;
    // 7 of 8 downloads is 17.5 cells, a tie that goes to the even 18.
    row.bar_cells = BarLength(entry.Downloads, TotalDownloads);
  }
  return shown;
}
