// SPDX-License-Identifier: MIT
#include "driver/help.h"

#include <string_view>

#include "console/plain_output.h"
#include "console/version.h"
#include "scan/counter_search.h"

namespace {

// Each line within 80 columns; the options are the ones options.h reads.
constexpr std::string_view kHelpLines[] = {
    "Usage: korvenal [--check | --strict] [--drive LETTER=DIR]...",
    "       korvenal --help | --version",
    "",
    "Reads KORVENAL.CFG in the current directory, the directory list it names",
    "(DIRFILE:) and the DESCRIPT.ION file of every listed directory, and writes the",
    "ten busiest directories as an 80x25 ANSI screen to the report it names",
    "(ANSIFILE:). All files are code page 437 text with CR LF line ends.",
    "",
    "  --check             read and scan everything as a run does, but write no",
    "                      report: show on the standard output what every list line",
    "                      becomes, the ranking and what looks wrong",
    "  --strict            for scheduled runs: end with an \"Error: \" line and write",
    "                      nothing where the report would be empty or stale (a line",
    "                      without a key, LF line ends, no list, no counter file, a",
    "                      report on a terminal or closed standard output)",
    "  --drive LETTER=DIR  find names on drive LETTER (C:\\X and C:X) below the",
    "                      host directory DIR; once for each drive letter",
    "  -h, --help          show this help",
    "  -V, --version       show the program's name and version, and the counter",
    "                      search that this processor runs",
    "",
    "Environment: KORVENAL_THREADS=N reads description files larger than 64 KiB",
    "in N threads (1 to 8; 1 reads everything in one); by default as many as the",
    "run has processors, at most 4.",
    "",
    "Exit status: 0 done, 1 an \"Error: \" line, 64 a wrong command line, 104 or",
    "105 a closed standard input or output, 255 a break; any other is a failed",
    "file operation (\"Runtime error\").",
    "Manual page: man korvenal (in the source tree: man -l korvenal.1)",
};

}  // namespace

// Prints the help table line by line through the plain output, and returns only after the flush; a
// failed write is left to the plain output's own handling, as nothing here looks at a result.
void WriteHelp() {
  // Set ahead of the first append, in the phase and operation form that failure.h describes for a
  // stop's location.
  SetPlainStopLocation("WriteHelp/write");
  // The table's strings carry no line end, so each gets one here; an empty string becomes a blank
  // line between paragraphs.
  for (std::string_view help_line : kHelpLines) {
    PlainAppend(help_line);
    PlainEndLine();
  }
  // RunKorvenal returns kCompleted right after this call and flushes nothing itself, so text still
  // held has to go out here.
  PlainFlush();
}

void WriteVersion() {
  // A location of its own, so that a stop while writing the version is told apart from one in
  // WriteHelp.
  SetPlainStopLocation("WriteVersion/write");
  PlainAppend("korvenal ");
  // The same constant the banner in driver.cc shows, so the two cannot name different versions.
  PlainAppend(kVersionText);
  PlainEndLine();
  // The kernel is chosen from what the processor reports; a user with a
  // slow scan can see which one it got.
  PlainAppend("counter search: ");
  PlainAppend(SearchKernelName(ChosenSearchKernel()));
  PlainEndLine();
  // One flush covers both lines.
  PlainFlush();
}
