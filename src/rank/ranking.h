// SPDX-License-Identifier: MIT
// What the ranking leaves for the report besides the ranked table.
#ifndef KORVENAL_RANK_RANKING_H_
#define KORVENAL_RANK_RANKING_H_

#include <cstdint>

// Sum of the kept rows' Downloads: 0..655350, 0 exactly when no row is kept.
extern int32_t TotalDownloads;

// TotalDownloads 0, as at the start.
void ResetRanking();

#endif  // KORVENAL_RANK_RANKING_H_
