// SPDX-License-Identifier: MIT
// The directory table: one row per listed directory, in list order, with the
// downloads its description file counts.
#ifndef KORVENAL_COLLECT_DIR_TABLE_H_
#define KORVENAL_COLLECT_DIR_TABLE_H_

#include <cstdint>

#include "text/short_text.h"

struct DirEntry {
  uint16_t Downloads = 0;  // summed modulo 65536
  ShortText<kNameCapacity> Name;
};

inline constexpr int16_t kDirTableRows = 100;

// Rows 1..DirCount are in use; nothing beyond row kDirTableRows exists.
extern DirEntry DirTable[kDirTableRows];
extern int16_t DirCount;

// The list's lines that ReadDirList read, empty lines included: each was a
// directory, whether or not the table still holds it.
extern uint32_t ListLinesRead;

// Row `number`, counted from 1 as the table is.
inline DirEntry& Row(int16_t number) { return DirTable[number - 1]; }

// Removes the rows whose Downloads is 0; the others close up in list order.
void RemoveRowsWithoutDownloads();

// An empty table of zero rows from no line, as at the start.
void ResetDirTable();

#endif  // KORVENAL_COLLECT_DIR_TABLE_H_
