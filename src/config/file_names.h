// The two names the configuration sets: the directory list and the report.
#ifndef KORVENAL_CONFIG_FILE_NAMES_H_
#define KORVENAL_CONFIG_FILE_NAMES_H_

#include "text/short_text.h"

// Upper case, leading blanks removed; empty when the configuration sets none,
// which stands for the standard input (list) or output (report).
extern ShortText<kNameCapacity> DirFile;
extern ShortText<kNameCapacity> AnsiFile;

// Whether the value that set the name was longer than the name holds: the
// name as stored is then only its start, which names some other file, so it
// is never opened.
extern bool DirFileTooLong;
extern bool AnsiFileTooLong;

#endif  // KORVENAL_CONFIG_FILE_NAMES_H_
