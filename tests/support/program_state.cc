// SPDX-License-Identifier: MIT
#include "support/program_state.h"

#include "check/check.h"
#include "check/strict_run.h"
#include "collect/dir_table.h"
#include "collect/read_dir_list.h"
#include "collect/scan_counter_file.h"
#include "config/read_config.h"
#include "console/console.h"
#include "console/plain_output.h"
#include "files/failure.h"
#include "files/text_file.h"
#include "host/host.h"
#include "names/drive_map.h"
#include "names/names.h"
#include "rank/ranking.h"
#include "replacement/replace_file.h"
#include "report/write_ansi_report.h"
#include "report/write_views.h"
#include "scan/counter_search.h"
#include "watch/phase_watch.h"

// Puts the program back to its start between test cases by calling one reset per module, the
// host's first, and holds no state itself, so a module that gains lasting state needs its reset
// called here, or one case would see what the case before left.
void ResetProgramState() {
  ResetHostState();
  ResetReplacement();
  ResetNames();
  ResetDriveMap();
  ResetFileLayer();
  ResetConsole();
  ResetConfig();
  ResetDirTable();
  ResetDirList();
  ResetCounterSearch();
  ResetCounterScan();
  ResetRanking();
  ResetReport();
  ResetViews();
  ResetCheck();
  ResetStrictRun();
  ResetPhaseWatch();
  ResetPlainOutput();
}
