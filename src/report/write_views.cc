#include "report/write_views.h"

#include "console/fail_with.h"
#include "files/failure.h"
#include "report/render_views.h"
#include "report/screen_cells.h"
#include "report/shown_ranking.h"
#include "report/view_output.h"
#include "text/utc_time.h"

constinit OutputFile ViewFile;
int64_t ViewTime = 0;

namespace {

// 80x25 cells: kept out of the stack of a run.
Screen view_screen;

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

  ViewOutput out(ViewFile, "WriteView/write");
  Render(kind, shown, out);
  CloseFile(ViewFile);
  StopOnFailure("WriteView/CloseFile");
}

void StopAsViewWould(ViewKind kind) {
  const ViewName& view = ViewNameOf(kind);
  if (view.name.empty()) return;
  if (view.too_long) FailWithBadFilename(view);
  BindFile(ViewFile, view.name);
  InPlaceReason in_place = InPlaceReason::kNone;
  if (ProbeWrite(ViewFile, in_place) != 0) FailWithBadFilename(view);
}

void ResetViews() {
  ResetFile(ViewFile);
  ViewTime = 0;
}
