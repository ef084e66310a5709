#include "collect/dir_table.h"

void RemoveRowsWithoutDownloads() {
  int16_t kept = 0;
  for (int16_t r = 1; r <= DirCount; ++r) {
    if (Row(r).Downloads != 0) Row(++kept) = Row(r);
  }
  DirCount = kept;
}
