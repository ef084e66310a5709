// SPDX-License-Identifier: MIT
// Ranking: the busiest ten directories, against whose total the report
// scales its bars.
#ifndef KORVENAL_RANK_RANK_DIRECTORIES_H_
#define KORVENAL_RANK_RANK_DIRECTORIES_H_

// Drops the rows without downloads, orders the rest by Downloads (unsigned,
// highest first, equal counts in list order), keeps the first ten and sums
// TotalDownloads (rank/ranking.h). Works in place; cannot fail.
void RankDirectories();

#endif  // KORVENAL_RANK_RANK_DIRECTORIES_H_
