// SPDX-License-Identifier: MIT
#include "report/write_views.h"

#include "console/fail_with.h"
#include "files/failure.h"
#include "report/render_views.h"
#include "report/screen_cells.h"
#include "report/shown_ranking.h"
#include "report/view_output.h"
#include "text/utc_time.h"

// Renders the ranking into the view files the configuration names, and can rehearse that without
// writing. WriteView opens the file, renders once to count the bytes, reserves that room, then
// renders again into the file. ProbeView and StopAsViewWould follow the same path for a check.
// Before either, StopIfViewsShareAFile can compare the places that FindViewFiles has looked up.
// ViewFile and the single screen buffer are shared state, so one view must be finished before the
// next begins.
constinit OutputFile ViewFile;
int64_t ViewTime = 0;

namespace {

// 80x25 cells: kept out of the stack of a run.
Screen view_screen;

// Where the report and each view would be written, by FindViewFiles; a few
// host paths each, so kept out of the stack too.
WritePlace report_place;
// Indexed by the numeric value of ViewKind, so the enumerators must stay within 0 to kViewKinds -
// 1.
WritePlace view_places[kViewKinds];

// Three of the kinds read view_screen, so DrawScreen must have filled it first; JSON takes its
// rows from `shown` instead.
void Render(ViewKind kind, const ShownRanking& shown, ViewOutput& out) {
  switch (kind) {
    case ViewKind::kText:
      RenderTextView(view_screen, out);
      return;
    case ViewKind::kUtf8:
      RenderUtf8View(view_screen, out);
      return;
    case ViewKind::kHtml:
      RenderHtmlView(view_screen, UtcTimeText(ViewTime), out);
      return;
    case ViewKind::kJson:
      RenderJsonView(shown, UtcTimeText(ViewTime), out);
      return;
  }
}

[[noreturn]] void FailWithBadFilename(const ViewName& view) {
  FailWith(JoinText("Bad filename: ", view.name));
}

}  // namespace

bool AnyViewNamed() {
  for (const ViewName& view : ViewNames) {
    if (!view.name.empty()) return true;
  }
  return false;
}

void WriteView(ViewKind kind) {
  const ViewName& view = ViewNameOf(kind);
  StopIfBreakRequested();
  BindFile(ViewFile, view.name);
  if (!view.too_long) OpenReplace(ViewFile);
  if (TakeFailure() != 0 || view.too_long) FailWithBadFilename(view);

  const ShownRanking shown = RankingAsShown();
  DrawScreen(shown, view_screen);
  // Counted first: written in place, the old file stays as it is unless the
  // new one fits.
  ViewOutput counted;
  Render(kind, shown, counted);
  ReserveToWrite(ViewFile, counted.length());
  StopOnFailure("WriteView/reserve");

  // The second pass must give as many bytes as were counted: `shown`, the screen and ViewTime
  // therefore stay unchanged between the two Render calls.
  ViewOutput out(ViewFile, "WriteView/write");
  Render(kind, shown, out);
  CloseFile(ViewFile);
  StopOnFailure("WriteView/CloseFile");
}

ReportProbe ProbeView(ViewKind kind) {
  ReportProbe probe;
  const ViewName& view = ViewNameOf(kind);
  if (view.name.empty()) return probe;
  if (view.too_long) {
    // Any nonzero code here makes StopAsViewWould end with the bad filename message, as WriteView
    // does for an overlong name.
    probe.open_failure = uint16_t{kPathNotFound};
    return probe;
  }
  BindFile(ViewFile, view.name);
  probe.open_failure = ProbeWrite(ViewFile, probe.in_place);
  // The length and room stay at their defaults here; StopAsViewWould looks at open_failure first
  // and does not need them.
  if (probe.open_failure != 0) return probe;
  const ShownRanking shown = RankingAsShown();
  DrawScreen(shown, view_screen);
  ViewOutput counted;
  Render(kind, shown, counted);
  probe.length = static_cast<uint32_t>(counted.length());
  probe.room_failure = ProbeReserve(probe.in_place, probe.length);
  return probe;
}

void StopAsViewWould(ViewKind kind, const ReportProbe& probe) {
  const ViewName& view = ViewNameOf(kind);
  if (view.name.empty()) return;
  if (probe.open_failure != 0) FailWithBadFilename(view);
  RaiseFailure(probe.room_failure);
  // Carries WriteView's own label, so that the check and the real run report the same stop.
  StopOnFailure("WriteView/reserve");
}

void FindViewFiles() {
  if (!AnyViewNamed()) return;
  // The standard output, or a name too long to be opened, writes no file.
  BindFile(ViewFile, AnsiFileTooLong ? ShortText<>() : ShortText<>(AnsiFile));
  FindPlaceToWrite(ViewFile, report_place);
  for (ViewKind kind : kAllViews) {
    const ViewName& view = ViewNameOf(kind);
    BindFile(ViewFile, view.too_long ? ShortText<>() : ShortText<>(view.name));
    // Unnamed views get an entry too, looked up under an empty name; SharedFileOf passes over them
    // by name.
    FindPlaceToWrite(ViewFile, view_places[static_cast<int>(kind)]);
  }
  ResetFile(ViewFile);
}

SharedFile SharedFileOf(ViewKind kind) {
  const ViewName& view = ViewNameOf(kind);
  if (view.name.empty() || view.too_long) return {};
  const WritePlace& place = view_places[static_cast<int>(kind)];
  // The report is compared first, so a view sharing with both the report and an earlier view is
  // blamed on the report.
  if (SamePlaceToWrite(place, report_place)) return {true, true};
  for (ViewKind earlier : kAllViews) {
    // Looking only at earlier kinds makes the later of two views carry the clash, and keeps a view
    // from matching itself.
    if (earlier == kind) break;
    const ViewName& other = ViewNameOf(earlier);
    if (other.name.empty() || other.too_long) continue;
    if (SamePlaceToWrite(place, view_places[static_cast<int>(earlier)])) {
      return {true, false, earlier};
    }
  }
  return {};
}

void StopIfViewsShareAFile() {
  if (!AnyViewNamed()) return;
  FindViewFiles();
  for (ViewKind kind : kAllViews) {
    SharedFile shared = SharedFileOf(kind);
    if (!shared.shared) continue;
    FailWith(JoinText(ViewKey(kind), " ", ViewNameOf(kind).name, " names the file of ",
                      shared.with_report ? std::string_view("ANSIFILE:") : ViewKey(shared.with)));
  }
}

void ResetViews() {
  ResetFile(ViewFile);
  report_place = WritePlace{};
  for (WritePlace& place : view_places) place = WritePlace{};
  ViewTime = 0;
}
