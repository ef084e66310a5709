#include "driver/driver.h"

#include <cstdlib>

#include "collect/read_dir_list.h"
#include "config/read_config.h"
#include "driver/console.h"
#include "driver/version.h"
#include "rank/rank_directories.h"
#include "report/write_ansi_report.h"

namespace {

void WriteBanner() {
  SetConsoleColour(ConsoleColour::kWhite);
  WriteConsoleStatement(LineEnd::kNo, "KORVENAL V", kVersionText);
  SetConsoleColour(ConsoleColour::kLightGrey);
  WriteConsoleStatement(LineEnd::kYes, kCreditText);
}

}  // namespace

int RunKorvenal() {
  PrepareConsole();
  WriteBanner();
  ReadConfig();
  ReadDirList();
  RankDirectories();
  WriteAnsiReport();
  WriteConsoleStatement(LineEnd::kYes, AnsiFile, " created.");
  return 0;
}

void FailWith(const ShortText<>& message) {
  WriteConsoleStatement(LineEnd::kYes, "Error: ", message);
  std::_Exit(kFailWithExitStatus);
}
