/*
 * Holds the variables through which the phases hand on their results, from the names in the
 * configuration to the report file, and puts them back to their start. The reset also covers state
 * kept elsewhere, such as the host's, the console's and the check's, so a new program-wide
 * variable needs a line there too.
 */
#include "driver/program_state.h"

#include "collect/dir_table.h"
#include "collect/read_dir_list.h"
#include "collect/scan_counter_file.h"
#include "config/read_config.h"
#include "driver/check.h"
#include "driver/console.h"
#include "files/failure.h"
#include "files/text_file.h"
#include "host/drive_map.h"
#include "host/host.h"
#include "rank/rank_directories.h"
#include "report/write_ansi_report.h"

// Each variable is declared, with its contract, by the part of the program
// that fills it.
uint16_t PendingFailure = 0;

ShortText<kNameCapacity> DirFile;
ShortText<kNameCapacity> AnsiFile;
TextFile ConfigFile;

DirEntry DirTable[kDirTableRows];
int16_t DirCount = 0;
TextFile ListFile;
TextFile CounterFile;

int32_t TotalDownloads = 0;

TextFile ReportFile;

void ResetProgramState() {
  PendingFailure = 0;
  ResetHostState();
  ResetConsole();
  DirFile = ShortText<kNameCapacity>();
  AnsiFile = ShortText<kNameCapacity>();
  ConfigFile = TextFile{};
  // Clears every row, not just the first DirCount.
  for (DirEntry& entry : DirTable) entry = DirEntry{};
  DirCount = 0;
  ListFile = TextFile{};
  CounterFile = TextFile{};
  TotalDownloads = 0;
  ReportFile = TextFile{};
  ResetDriveMap();
  ConfigLineWatch = nullptr;
  CollectWatch = CollectWatcher{};
  LastCounterScan = CounterScanSeen{};
  ResetCheck();
}
