// Configuration: KORVENAL.CFG in the current directory names the directory
// list ("DIRFILE:") and the report ("ANSIFILE:").
#ifndef KORVENAL_CONFIG_READ_CONFIG_H_
#define KORVENAL_CONFIG_READ_CONFIG_H_

#include "files/text_file.h"
#include "text/short_text.h"

// Upper case, leading blanks removed; empty when the configuration sets none,
// which stands for the standard input (list) or output (report).
extern ShortText<kNameCapacity> DirFile;
extern ShortText<kNameCapacity> AnsiFile;
extern TextFile ConfigFile;

// Reads KORVENAL.CFG whole: lines starting with "/" and empty lines are
// skipped; in every other line, upper-cased, the first "DIRFILE:" and the first
// "ANSIFILE:" each set their value to the rest of the line, and the last line
// holding a key wins. A missing file ends the run with
// "KORVENAL.CFG not found!"; a read failure is the failure stop.
void ReadConfig();

#endif  // KORVENAL_CONFIG_READ_CONFIG_H_
