// The views of the ranking beside the report: a plain-text screen, a UTF-8
// screen, an HTML page and JSON, each written only when KORVENAL.CFG names
// its file (config/file_names.h), by the report's rules.
#ifndef KORVENAL_REPORT_WRITE_VIEWS_H_
#define KORVENAL_REPORT_WRITE_VIEWS_H_

#include <cstdint>

#include "config/file_names.h"
#include "files/text_file.h"

// One view file at a time, after the report.
extern OutputFile ViewFile;

// The time of the run that the HTML page and JSON show: seconds since 1970
// UTC, as the driver took it from the host's clock before the views.
extern int64_t ViewTime;

// True when the configuration names any view's file.
bool AnyViewNamed();

// Writes the view `kind` into the file its name gives, as the report is
// written: looked up, refused, created and replaced whole (or written in
// place, with room made first) by the file layer's OpenReplace. A file that
// cannot be created ends the run with "Bad filename: " and the name; a
// failed write or close is the failure stop at "WriteView/write",
// "WriteView/reserve" or "WriteView/CloseFile". A break pending from the
// report's writing stops the run before the file is touched. The name must
// not be empty.
void WriteView(ViewKind kind);

// Ends the check as WriteView of `kind` would end the run on its file's open,
// found by the same steps without creating, emptying or writing anything
// (ProbeWrite): "Bad filename: " and the name. Returns when the open would
// succeed, or when the view is not named.
void StopAsViewWould(ViewKind kind);

// The view file unbound and the time 0, as at the start.
void ResetViews();

#endif  // KORVENAL_REPORT_WRITE_VIEWS_H_
