// SPDX-License-Identifier: MIT
// The phases of a whole run, in process, over a small tree carved from the
// input. The input is split at NUL bytes into up to six sections:
//
//   0  lines put in front of KORVENAL.CFG's own two settings (Ctrl-Z dropped,
//      so the settings that follow are always read);
//   1  the directory list, C:LIST.LST;
//   2  files\Docs\DESCRIPT.ION        3  files\GAMES\descript.ion
//   4  files\games\DESCRIPT.ION       5  DESCRIPT.ION beside the list
//
// A description file whose section is missing does not exist, and
// files\broken\DESCRIPT.ION is a directory. The list may name anything; the
// settings always name the list and a report in the current directory, so
// that no phase can end the process.
//
// The tree lives in the memory store (support/memory_store.h), in a current
// directory of its own.
//
// The report must then be, byte for byte, what an independent model expects:
// the exact header, one positioned row for each of the busiest ten
// directories (independent sums, ranked apart from the program) and the
// positioned bottom border.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "collect/dir_table.h"
#include "collect/read_dir_list.h"
#include "config/read_config.h"
#include "console/version.h"
#include "files/failure.h"
#include "fuzz_support.h"
#include "host/host_names.h"
#include "names/names.h"
#include "rank/rank_directories.h"
#include "rank/ranking.h"
#include "reference.h"
#include "report/write_ansi_report.h"
#include "support/memory_store.h"
#include "support/program_state.h"

namespace {

constexpr std::string_view kSettings = "\r\nDIRFILE:  c:list.lst\r\n ansifile: Report.ans\r\n";
constexpr std::string_view kListFile = "list.lst";
constexpr std::string_view kReportFile = "REPORT.ANS";
constexpr const char* kDescriptionFiles[] = {"files/Docs/DESCRIPT.ION", "files/GAMES/descript.ion",
                                             "files/games/DESCRIPT.ION", "DESCRIPT.ION"};
constexpr size_t kRowsShown = 10;
constexpr size_t kTableRows = 100;

struct Directory {
  std::string name;  // cut to a name's capacity
  uint16_t downloads = 0;
};

std::vector<std::string_view> Sections(std::string_view input) {
  std::vector<std::string_view> sections;
  for (;;) {
    size_t nul = input.find('\0');
    sections.push_back(input.substr(0, nul));
    if (nul == std::string_view::npos) return sections;
    input.remove_prefix(nul + 1);
  }
}

MemoryStore& Host() { return InstalledMemoryStore(); }

void WriteTree(const std::vector<std::string_view>& sections) {
  std::string config(sections[0]);
  config.erase(std::remove(config.begin(), config.end(), '\x1A'), config.end());
  FUZZ_CHECK(Host().WriteFile("KORVENAL.CFG", config + std::string(kSettings)));
  FUZZ_CHECK(Host().WriteFile(kListFile, sections.size() > 1 ? sections[1] : ""));
  for (size_t i = 0; i < std::size(kDescriptionFiles); ++i) {
    if (i + 2 < sections.size()) {
      FUZZ_CHECK(Host().WriteFile(kDescriptionFiles[i], sections[i + 2]));
    } else {
      Host().Remove(kDescriptionFiles[i]);
    }
  }
  Host().Remove(kReportFile);
}

// The downloads of one list line. Which host file a DOS name stands for is
// the program's own rule, taken from it; what the file counts is modelled.
Directory ModelDirectory(const std::string& line) {
  reference::DirLineParts parts = reference::SplitLine(line);
  Directory directory{parts.name.substr(0, reference::kNameCapacity), 0};
  std::string counter_file = parts.path + "\\DESCRIPT.ION";
  if (counter_file.size() > reference::kLineCapacity) return directory;
  HostName host;
  if (ResolveHostName(ShortText<>(counter_file), host) != 0) return directory;
  std::string bytes;
  if (Host().ReadFile(host.path, bytes)) directory.downloads = reference::CounterSum(bytes);
  return directory;
}

// Zero rows dropped, busiest first with ties in list order, ten kept.
std::vector<Directory> Ranked(std::vector<Directory> directories) {
  std::erase_if(directories, [](const Directory& d) { return d.downloads == 0; });
  auto busier = [](const Directory& a, const Directory& b) { return a.downloads > b.downloads; };
  std::stable_sort(directories.begin(), directories.end(), busier);
  if (directories.size() > kRowsShown) directories.resize(kRowsShown);
  return directories;
}

// --- the expected report ----------------------------------------------------

// An escape sequence: ESC and the rest.
std::string Esc(std::string_view sequence) { return "\x1b" + std::string(sequence); }

std::string Times(std::string_view piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

std::string Frame(std::string_view left, std::string_view middle, std::string_view right) {
  return " " + std::string(left) + Times("\xC4", 46) + std::string(middle) + Times("\xC4", 29) +
         std::string(right) + " ";
}

std::string CursorTo(size_t row) { return Esc("[") + std::to_string(row) + ";1H"; }

std::vector<std::string> HeaderStatements() {
  std::string title = " \xB3 Korvenal V" + std::string(kVersionText) + std::string(kCreditText);
  title += std::string(78 - std::min<size_t>(title.size(), 78), ' ') + "\xB3 ";
  return {
      Esc("[?7h") + Esc("[40m") + Esc("[2J") + Esc("[0;1;44m") + Frame("\xDA", "\xC4", "\xBF"),
      title,
      " \xC3" + Times("\xC4", 46) + "\xC2" + Times("\xC4", 15) + Esc("[40m") + Esc("[s") + "\r\n",
      Esc("[u") + Esc("[44m") + Times("\xC4", 14) + "\xB4  \xB3 " + Esc("[0;44m") + "Directory" +
          std::string(36, ' ') + Esc("[1m") + "\xB3 ",
      Esc("[0;44m") + "Downloaded files:" + std::string(11, ' ') + Esc("[1m") + "\xB3 ",
      Frame("\xC3", "\xC5", "\xB4") + Esc("[17B") + Esc("[B") + Esc("[B") + Esc("[0m"),
  };
}

std::string BuildExpectedHeader() {
  std::vector<std::string> statements = HeaderStatements();
  constexpr size_t kStatementBytes[] = {103, 80, 74, 85, 41, 95};
  std::string header;
  for (size_t i = 0; i < statements.size(); ++i) {
    FUZZ_CHECK(statements[i].size() == kStatementBytes[i]);
    header += statements[i];
  }
  return header;
}

// Built once: nothing in an input changes it.
const std::string& ExpectedHeader() {
  static const std::string header = BuildExpectedHeader();
  return header;
}

// 20 * downloads / total to the nearest whole number, a half to the even one.
size_t Cells(uint32_t downloads, uint32_t total) {
  uint32_t scaled = 20 * downloads;
  uint32_t whole = scaled / total;
  uint32_t twice_rest = 2 * (scaled % total);
  if (twice_rest > total || (twice_rest == total && whole % 2 == 1)) ++whole;
  return whole;
}

std::string ExpectedRow(size_t rank, const Directory& directory, uint32_t total) {
  std::string shown = directory.name.substr(0, 45);
  size_t cells = Cells(directory.downloads, total);
  std::string count = std::to_string(directory.downloads);
  return CursorTo(rank + 5) + Esc("[1;44m") + " \xB3 " + Esc("[0;44m") + shown +
         std::string(45 - shown.size(), ' ') + Esc("[1m") + "\xB3 " + Esc("[0;44m") +
         Times("\xFE", cells) + std::string(20 - cells, ' ') + std::string(7 - count.size(), ' ') +
         count + Esc("[1m") + " \xB3 \r\n";
}

std::string ExpectedReport(const std::vector<Directory>& ranked, uint32_t total) {
  std::string report = ExpectedHeader();
  for (size_t i = 0; i < ranked.size(); ++i) report += ExpectedRow(i + 1, ranked[i], total);
  report += CursorTo(ranked.size() + 6) + Esc("[1;44m") + Frame("\xC0", "\xC1", "\xD9") + "\r\n";
  return report;
}

// The pieces of the report after the header, each ended by CR LF. A name can
// hold any byte but CR, so CR LF only ever ends a row.
std::vector<std::string_view> RowsAfterHeader(std::string_view rest) {
  std::vector<std::string_view> rows;
  for (size_t end = rest.find("\r\n"); end != std::string_view::npos; end = rest.find("\r\n")) {
    rows.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  FUZZ_CHECK(rest.empty());
  return rows;
}

void CheckTableAfterCollection(const std::vector<Directory>& listed) {
  FUZZ_CHECK(DirCount >= 0 && static_cast<size_t>(DirCount) <= kTableRows);
  for (int16_t r = 1; r <= DirCount; ++r) FUZZ_CHECK(Row(r).Name.length() <= kNameCapacity);
  if (listed.size() > kTableRows) return;  // the table had to give up rows
  FUZZ_CHECK(static_cast<size_t>(DirCount) == listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    const DirEntry& row = Row(static_cast<int16_t>(i + 1));
    FUZZ_CHECK(row.Name.view() == listed[i].name);
    FUZZ_CHECK(row.Downloads == listed[i].downloads);
  }
}

void CheckReport(const std::vector<Directory>& ranked, uint32_t total) {
  std::string report;
  FUZZ_CHECK(Host().ReadFile(kReportFile, report));
  const std::string& header = ExpectedHeader();
  FUZZ_CHECK(report.compare(0, header.size(), header) == 0);
  // DirCount data rows and the bottom border, each placed on its screen row.
  std::vector<std::string_view> rows =
      RowsAfterHeader(std::string_view(report).substr(header.size()));
  FUZZ_CHECK(rows.size() == static_cast<size_t>(DirCount) + 1);
  for (size_t i = 0; i < rows.size(); ++i) FUZZ_CHECK(rows[i].starts_with(CursorTo(i + 6)));
  FUZZ_CHECK(report == ExpectedReport(ranked, total));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_CHECK(Host().MakeDirectory("/bbs") && Host().ChangeDirectory("/bbs"));
  for (const char* directory : {"files/Docs", "files/GAMES", "files/games",
                                "files/broken/DESCRIPT.ION"}) {
    FUZZ_CHECK(Host().MakeDirectory(directory));
  }
  ExpectedHeader();  // checks its own statement lengths once
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> sections = Sections({reinterpret_cast<const char*>(data), size});
  WriteTree(sections);

  std::vector<Directory> listed;
  std::map<std::string, Directory> seen;  // lists tend to repeat their lines
  for (const std::string& line : reference::Lines(sections.size() > 1 ? sections[1] : "")) {
    auto [at, added] = seen.try_emplace(line);
    if (added) at->second = ModelDirectory(line);
    listed.push_back(at->second);
  }
  std::vector<Directory> ranked = Ranked(listed);
  uint32_t total = 0;
  for (const Directory& directory : ranked) total += directory.downloads;

  ResetProgramState();
  ReadConfig();
  FUZZ_CHECK(DirFile.view() == "C:LIST.LST" && AnsiFile.view() == kReportFile);
  ReadDirList();
  FUZZ_CHECK(PendingFailure == 0);
  CheckTableAfterCollection(listed);
  RankDirectories();
  FUZZ_CHECK(static_cast<size_t>(DirCount) == ranked.size());
  FUZZ_CHECK(TotalDownloads >= 0 && static_cast<uint32_t>(TotalDownloads) == total);
  WriteAnsiReport();
  FUZZ_CHECK(PendingFailure == 0);
  CheckReport(ranked, total);
  FUZZ_CHECK(Host().open_handles() == 0);
  FUZZ_CHECK(Host().console().empty() && Host().standard_output().empty());
  return 0;
}
