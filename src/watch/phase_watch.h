// SPDX-License-Identifier: MIT
// What the phases tell a watcher as they go: each line of the configuration
// and of the list as read and what became of it, and the counters a scan
// adds before they are cut to a row's 16 bits. The check (--check) and a
// strict run (--strict) watch; a plain run has no watcher, and each event
// then costs a phase one test of an empty callback.
#ifndef KORVENAL_WATCH_PHASE_WATCH_H_
#define KORVENAL_WATCH_PHASE_WATCH_H_

#include <cstdint>

#include "text/short_text.h"

// One line of KORVENAL.CFG as ReadConfig read it and what it made of it.
struct ConfigLineSeen {
  int32_t number;           // from 1
  const ShortText<>& line;  // as read, before upper-casing
  bool line_feed_inside;    // an LF of its own: the file has LF-only line ends
  bool sets_dir_file;
  bool sets_ansi_file;
  uint8_t sets_views;  // a bit for each view's key the line holds (config/file_names.h)
};

enum class CounterFileOutcome : uint8_t {
  kScanned,      // opened and read
  kNotOpened,    // the open failed
  kNameTooLong,  // the name would not fit a text, so no file was opened
};

// One list line as ReadDirList read it and what became of it.
struct ListLineSeen {
  uint32_t number;                       // from 1
  const ShortText<>& line;               // as read
  bool line_feed_inside;                 // an LF of its own: the list has LF-only line ends
  const ShortText<>& name;               // the line's name, before the cut to a Name's capacity
  const ShortText<>& path;               // the line's path, with every "/" turned into "\"
  bool has_colon;                        // else the path was taken from the line's start
  const ShortText<>& counter_file_name;  // as built; empty when too long
  CounterFileOutcome outcome;
  uint16_t downloads;  // the row's count, as the ranking gets it
};

// The events of a run, in the order they come; an empty one is not told.
// config_line_read: every line ReadConfig reads, comments and empty lines
//   included, after the line has had its effect.
// config_read: once KORVENAL.CFG is read and closed, before the list is
//   opened; the configuration's open is then the last open to read made.
// list_opened: once the list is open, before its first line is read.
// list_not_opened: when the list cannot be opened (or its name did not
//   fit), right before the run ends for it.
// counters_added: while a counter file is scanned, sums of the positive
//   counters just added to the row, before their cut to 16 bits; together
//   they are the file's whole sum.
// list_line_done: after each list line's counter file is done with.
struct PhaseWatcher {
  void (*config_line_read)(const ConfigLineSeen& seen) = nullptr;
  void (*config_read)() = nullptr;
  void (*list_opened)() = nullptr;
  void (*list_not_opened)() = nullptr;
  void (*counters_added)(uint64_t sum) = nullptr;
  void (*list_line_done)(const ListLineSeen& seen) = nullptr;
};

// The driver sets it for a check and a strict run; a plain run leaves it
// empty.
extern PhaseWatcher PhaseWatch;

// Empty, as at the start.
void ResetPhaseWatch();

#endif  // KORVENAL_WATCH_PHASE_WATCH_H_
