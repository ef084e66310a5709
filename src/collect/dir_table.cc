#include "collect/dir_table.h"

DirEntry DirTable[kDirTableRows];
int16_t DirCount = 0;

void RemoveRowsWithoutDownloads() {
  int16_t kept = 0;
  for (int16_t r = 1; r <= DirCount; ++r) {
    if (Row(r).Downloads != 0) Row(++kept) = Row(r);
  }
  DirCount = kept;
}

void ResetDirTable() {
  for (DirEntry& entry : DirTable) entry = DirEntry{};
  DirCount = 0;
}
