// SPDX-License-Identifier: MIT
// Collection: the directory list names one directory per line; each line
// becomes a row of DirTable and has its DESCRIPT.ION scanned at once.
#ifndef KORVENAL_COLLECT_READ_DIR_LIST_H_
#define KORVENAL_COLLECT_READ_DIR_LIST_H_

#include <cstdint>

#include "files/text_file.h"
#include "text/short_text.h"

// Read line by line, as long as it may be: 16 KiB a read is plenty.
extern LineFile ListFile;

struct DirLine {
  ShortText<> name;        // before the cut to a Name's capacity
  ShortText<> path;        // with every "/" turned into "\"
  bool has_colon = false;  // else the path was taken from the line's start
};

// Splits "NAME PATH REST": the name runs to the first blank (the whole line if
// it has none); the path starts one character before the first ":" and runs
// to the next blank (to the end of the line if none follows). The path is
// never longer than the line's length less the first blank's position plus
// one, so a colon within the name cuts it short: "X:LONGERPATH Y" gives "X:".
DirLine SplitDirLine(const ShortText<>& line);

// Reads the list named by DirFile (the standard input when empty) to its end.
// Every line read is one directory, empty lines included. A table that is
// full gives up a row that cannot reach the report, so the report shows the
// top ten of the whole list however long it is. A list that cannot be opened
// ends the run with DirFile and " not found!", a failed read with
// "Read error: " and the file's name. Tells the phases' watcher
// (watch/phase_watch.h) of the list's open and of each line.
void ReadDirList();

// The list file unbound, as at the start.
void ResetDirList();

#endif  // KORVENAL_COLLECT_READ_DIR_LIST_H_
