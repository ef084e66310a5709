#include "rank/rank_directories.h"

#include <utility>

#include "collect/dir_table.h"
#include "rank/ranking.h"

int32_t TotalDownloads = 0;

namespace {

constexpr int16_t kRanksShown = 10;

// Adjacent exchanges of strictly greater counts only: equal counts never
// swap, so ties keep their list order.
void OrderByDownloads() {
  for (int16_t pass = 1; pass < DirCount; ++pass) {
    for (int16_t j = 2; j <= DirCount; ++j) {
      DirEntry& before = Row(static_cast<int16_t>(j - 1));
      if (Row(j).Downloads > before.Downloads) std::swap(Row(j), before);
    }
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
