// SPDX-License-Identifier: MIT
#include "collect/dir_table.h"

DirEntry DirTable[kDirTableRows];
int16_t DirCount = 0;
uint32_t ListLinesRead = 0;

void RemoveRowsWithoutDownloads() {
  int16_t kept = 0;
  for (int16_t r = 1; r <= DirCount; ++r) {
    if (Row(r).Downloads == 0) continue;
    // A full table is closed up before every further list line: rows that
    // stay where they are are not copied onto themselves.
    if (++kept != r) Row(kept) = Row(r);
  }
  DirCount = kept;
}

void ResetDirTable() {
  for (DirEntry& entry : DirTable) entry = DirEntry{};
  DirCount = 0;
  ListLinesRead = 0;
}
