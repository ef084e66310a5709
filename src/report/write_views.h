// SPDX-License-Identifier: MIT
// The views of the ranking beside the report: a plain-text screen, a UTF-8
// screen, an HTML page and JSON, each written only when KORVENAL.CFG names
// its file (config/file_names.h), by the report's rules.
#ifndef KORVENAL_REPORT_WRITE_VIEWS_H_
#define KORVENAL_REPORT_WRITE_VIEWS_H_

#include <cstdint>

#include "config/file_names.h"
#include "files/text_file.h"
#include "report/write_ansi_report.h"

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

// What WriteView of `kind` would meet with its file, found by the same steps
// without creating, emptying or writing anything (ProbeWrite, ProbeReserve),
// as ProbeAnsiReport finds it for the report. Nothing for a view not named.
ReportProbe ProbeView(ViewKind kind);

// Ends the check as WriteView of `kind` would end the run on what `probe`
// found: "Bad filename: " and the name, or the failure stop of a view that
// does not fit. Returns when it found none, or when the view is not named.
void StopAsViewWould(ViewKind kind, const ReportProbe& probe);

// Whose file a view's name leads to besides the view itself: the report's,
// or that of a view written before it. Written one after another, the later
// would replace the earlier whole.
struct SharedFile {
  bool shared = false;
  bool with_report = false;
  ViewKind with = ViewKind::kText;  // when not with_report
};

// Looks every named view's file up, and the report's, as their opens would
// (FindPlaceToWrite), for SharedFileOf. Asks the host nothing when no view
// is named.
void FindViewFiles();

// What FindViewFiles found for the view `kind`; the first file it shares.
SharedFile SharedFileOf(ViewKind kind);

// Ends the run, before anything is written, when a view's name leads to the
// report's file or to an earlier view's: "KEY NAME names the file of KEY",
// the first such view. A name that leads to a device, or that cannot be
// looked up, shares nothing: its own open tells.
void StopIfViewsShareAFile();

// The view file unbound and the time 0, as at the start.
void ResetViews();

#endif  // KORVENAL_REPORT_WRITE_VIEWS_H_
