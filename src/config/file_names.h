// The two names the configuration sets: the directory list and the report.
#ifndef KORVENAL_CONFIG_FILE_NAMES_H_
#define KORVENAL_CONFIG_FILE_NAMES_H_

#include "text/short_text.h"

// Upper case, leading blanks removed; empty when the configuration sets none,
// which stands for the standard input (list) or output (report).
extern ShortText<kNameCapacity> DirFile;
extern ShortText<kNameCapacity> AnsiFile;

#endif  // KORVENAL_CONFIG_FILE_NAMES_H_
