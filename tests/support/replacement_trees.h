// SPDX-License-Identifier: MIT
// What the runs that replace a report share: trees whose report two runs
// write, or one run replaces, the reports they write, and runs as another
// user.
#ifndef KORVENAL_TESTS_SUPPORT_REPLACEMENT_TREES_H_
#define KORVENAL_TESTS_SUPPORT_REPLACEMENT_TREES_H_

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

// Two runs that share a report: "a" counts one directory, "b" another, each
// from a working directory of its own.
inline void WriteTwoRuns(const TempDir& dir) {
  for (const char* run : {"a", "b"}) {
    std::string at = std::string(run) + "/";
    dir.Write(at + "KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: ..\\shared\\top.ans\r\n");
    dir.Write(at + "areas.lst", std::string(run) == "a" ? "ALPHA C:files Alpha\r\n"
                                                        : "BETA C:files Beta\r\nGAMMA C:none\r\n");
    dir.Write(at + "files/DESCRIPT.ION", std::string(run) == "a" ? "@d12" : "@d345");
  }
  dir.MakeDir("shared");
}

inline const std::string& ReportOfA() {
  static const std::string report = ExpectedReport(RowsScaledToTheirTotal({{"ALPHA", 12}}));
  return report;
}
inline const std::string& ReportOfB() {
  static const std::string report = ExpectedReport(RowsScaledToTheirTotal({{"BETA", 345}}));
  return report;
}

inline std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

inline constexpr uid_t kOtherUser = 4242;  // another user, with no name of its own
inline constexpr uid_t kNobody = 65534;

// Runs korvenal with `arguments` in `dir` as `user` (0: as it is).
inline RunResult RunAs(uid_t user, const TempDir& dir,
                       const std::vector<std::string>& arguments = {}) {
  if (user == 0) return RunKorvenalWith(arguments, dir.path());
  std::string id = std::to_string(user);
  std::vector<std::string> command =
      KorvenalCommandAfter({"--reuid=" + id, "--regid=" + id, "--clear-groups"});
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram("/usr/bin/setpriv", command, dir.path());
}

inline const std::string& ReportOfDocs() {
  static const std::string report = ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 12}}));
  return report;
}

inline constexpr char kOldReport[] = "\x1b[2J the old report\r\n";

// A tree whose report is out/TOP.ANS, holding the old report.
inline void WriteReportTree(const TempDir& dir) {
  chmod(dir.path().c_str(), 0755);
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: out\\TOP.ANS\r\n");
  dir.Write("areas.lst", "DOCS C:docs Manuals\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
  dir.Write("out/TOP.ANS", kOldReport);
}

#endif  // KORVENAL_TESTS_SUPPORT_REPLACEMENT_TREES_H_
