// Configuration: KORVENAL.CFG in the current directory names the directory
// list ("DIRFILE:") and the report ("ANSIFILE:").
#ifndef KORVENAL_CONFIG_READ_CONFIG_H_
#define KORVENAL_CONFIG_READ_CONFIG_H_

#include <cstdint>

#include "config/file_names.h"
#include "files/text_file.h"

// A few lines: a small buffer holds them.
extern LineFile ConfigFile;

// Reads KORVENAL.CFG whole: lines starting with "/" and empty lines are
// skipped; in every other line, upper-cased, the first "DIRFILE:" and the first
// "ANSIFILE:" each set their value to the rest of the line, and the last line
// holding a key wins. A missing file ends the run with
// "KORVENAL.CFG not found!"; a read failure is the failure stop.
void ReadConfig();

// One line of KORVENAL.CFG as ReadConfig read it and what it made of it.
struct ConfigLineSeen {
  int32_t number;           // from 1
  const ShortText<>& line;  // as read, before upper-casing
  bool line_feed_inside;    // an LF of its own: the file has LF-only line ends
  bool sets_dir_file;
  bool sets_ansi_file;
};

// When set, ReadConfig hands it every line it reads, comments and empty
// lines included, after the line has had its effect. A run leaves it unset.
extern void (*ConfigLineWatch)(const ConfigLineSeen& seen);

// Both names empty, the configuration file unbound and no line watcher, as
// at the start.
void ResetConfig();

#endif  // KORVENAL_CONFIG_READ_CONFIG_H_
