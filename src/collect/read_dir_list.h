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
// "Read error: " and the file's name.
void ReadDirList();

enum class CounterFileOutcome : uint8_t {
  kScanned,      // opened and read
  kNotOpened,    // the open failed: open_failure says why
  kNameTooLong,  // the name would not fit a text, so no file was opened
};

// One list line as ReadDirList read it and what became of it.
struct ListLineSeen {
  uint32_t number;          // from 1
  const ShortText<>& line;  // as read
  bool line_feed_inside;    // an LF of its own: the list has LF-only line ends
  const DirLine& parts;
  const ShortText<>& counter_file_name;  // as built; empty when too long
  CounterFileOutcome outcome;
  uint16_t open_failure;
  uint16_t downloads;  // the row's count, as the ranking gets it
  uint64_t counted;    // the sum of its counters before the cut to 65536
};

// Lets a caller follow the collection (the check shows every line). When
// set, list_opened runs once the list is open, before its first line is
// read; list_not_opened when it cannot be opened (or its name did not fit),
// right before the run ends for it; and line_done after each line's counter
// file is done with. A run leaves all three unset.
struct CollectWatcher {
  void (*list_opened)() = nullptr;
  void (*list_not_opened)() = nullptr;
  void (*line_done)(const ListLineSeen& seen) = nullptr;
};
extern CollectWatcher CollectWatch;

// The list file unbound and no watcher, as at the start.
void ResetDirList();

#endif  // KORVENAL_COLLECT_READ_DIR_LIST_H_
