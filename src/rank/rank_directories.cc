// SPDX-License-Identifier: MIT
#include "rank/rank_directories.h"

#include "collect/dir_table.h"
#include "rank/ranking.h"

int32_t TotalDownloads = 0;

namespace {

constexpr int16_t kRanksShown = 10;

// Each row is moved in front of the rows with fewer downloads and behind
// all others, so equal counts keep their list order. Insertion rather than
// exchanges: a row is copied once per place it moves, not three times.
void OrderByDownloads() {
  for (int16_t j = 2; j <= DirCount; ++j) {
    if (Row(j).Downloads <= Row(static_cast<int16_t>(j - 1)).Downloads) continue;
    DirEntry moving = Row(j);
    int16_t place = j;
    while (place > 1 && Row(static_cast<int16_t>(place - 1)).Downloads < moving.Downloads) {
      Row(place) = Row(static_cast<int16_t>(place - 1));
      --place;
    }
    Row(place) = moving;
  }
}

}  // namespace

void RankDirectories() {
  RemoveRowsWithoutDownloads();
  OrderByDownloads();
  if (DirCount > kRanksShown) DirCount = kRanksShown;
  TotalDownloads = 0;
  for (int16_t r = 1; r <= DirCount; ++r) TotalDownloads += Row(r).Downloads;
}

void ResetRanking() { TotalDownloads = 0; }
