// Ranking: the busiest ten directories, against whose total the report
// scales its bars.
#ifndef KORVENAL_RANK_RANK_DIRECTORIES_H_
#define KORVENAL_RANK_RANK_DIRECTORIES_H_

#include <cstdint>

// Sum of the kept rows' Downloads: 0..655350, 0 exactly when no row is kept.
extern int32_t TotalDownloads;

// Drops the rows without downloads, orders the rest by Downloads (unsigned,
// highest first, equal counts in list order), keeps the first ten and sums
// TotalDownloads. Works in place; cannot fail.
void RankDirectories();

#endif  // KORVENAL_RANK_RANK_DIRECTORIES_H_
