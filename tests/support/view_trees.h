// SPDX-License-Identifier: MIT
// What the end-to-end tests of the views of the ranking share: trees whose
// configuration asks for the report and all four views, the runs over them,
// and the programs that read what they wrote.
#ifndef KORVENAL_TESTS_SUPPORT_VIEW_TREES_H_
#define KORVENAL_TESTS_SUPPORT_VIEW_TREES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"

inline constexpr char kAllViewsConfig[] =
    "DIRFILE: AREAS.LST\r\nANSIFILE: TOP.ANS\r\ntextfile: TOP.TXT\r\nUTF8FILE: TOP.UTF\r\n"
    "HTMLFILE: TOP.HTM\r\nJSONFILE: TOP.JSN\r\n";
inline constexpr char kAllViewsCreated[] =
    "TOP.ANS created.\nTOP.TXT created.\nTOP.UTF created.\nTOP.HTM created.\nTOP.JSN created.\n";
// Debian's, with python3-jsonschema.
inline constexpr char kSystemPython[] = "/usr/bin/python3";

struct Listed {
  std::string name;  // code page 437 bytes, as the list line holds it
  uint16_t downloads;
};

struct Tree {
  const char* label;
  std::vector<Listed> listed;
};

// A list line and a description file for each directory, in list order.
void WriteViewTree(const TempDir& dir, const std::vector<Listed>& listed,
                   const std::string& config);

// Every byte from 0x01 to 0xFF that a name in a list line can hold, in six
// names of at most 45, so that the screen shows each whole: not CR (it
// ends the line), Ctrl-Z (it ends the list), the blank (it ends the name)
// and the colon (the path starts before the line's first one).
std::vector<Listed> NamesOfEveryByte();

// Trees whose names the report's own screen shows as they are (no control
// byte in them), so that it is the reference for every view.
std::vector<Tree> Trees();

// Runs korvenal with all four views on `listed` in `dir`; true when it ran
// as it should.
bool RunAllViews(const TempDir& dir, const std::vector<Listed>& listed);

// Runs another program, in a UTF-8 locale, in `directory`.
RunResult RunTool(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory);

// Rows drawn: the frame's, down to the bottom border.
int FrameRows(const TerminalScreen& screen);

// The ranking of `listed` as the report shows it: the directories with
// downloads, busiest first, ties in list order, ten at most.
std::vector<Listed> Ranked(const std::vector<Listed>& listed);

// True when every one of `paths` is there; else says which is missing.
bool ToolsThere(const std::vector<std::string>& paths);

// `view` with every time of the run in it as "<time>": a run's time differs
// from any other's.
std::string WithoutTime(const std::string& view);

#endif  // KORVENAL_TESTS_SUPPORT_VIEW_TREES_H_
