// SPDX-License-Identifier: MIT
#include "support/view_trees.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "gtest/gtest.h"
#include "support/expected_report.h"

// Builds small directory trees for the end-to-end tests, runs korvenal over them and works out
// what its output is compared with. A list of entries is the common input: Trees and
// NamesOfEveryByte make such lists, RunAllViews has WriteViewTree put one on disk before the run,
// and Ranked derives the expected rows from the same list. Nothing is kept between calls; the tree
// lives in the caller's TempDir.
void WriteViewTree(const TempDir& dir, const std::vector<Listed>& listed,
                   const std::string& config) {
  std::string list;
  for (size_t i = 0; i < listed.size(); ++i) {
    // The directory is named by list position, not by the entry's name, which may hold bytes such
    // as "/" that no directory name can.
    std::string area = "area" + std::to_string(i + 1);
    list += listed[i].name + " C:files\\" + area + " Files\r\n";
    dir.MakeDir("files/" + area);
    // An entry with zero downloads still gets its directory, only no description file.
    if (listed[i].downloads != 0) {
      dir.Write("files/" + area + "/DESCRIPT.ION",
                "FILE.ZIP  Some file  @d" + std::to_string(listed[i].downloads) + "\r\n");
    }
  }
  dir.Write("KORVENAL.CFG", config);
  dir.Write("AREAS.LST", list);
}

std::vector<Listed> NamesOfEveryByte() {
  std::vector<std::string> names(6);
  int next = 0;
  for (int byte = 1; byte <= 0xFF; ++byte) {
    // Four of 255 bytes are skipped, so 251 remain: five names of 42 and a last one of 41. With
    // none skipped, index 254 / 42 = 6 would run past the six names.
    if (byte == '\r' || byte == 0x1A || byte == ' ' || byte == ':') continue;
    names[static_cast<size_t>(next++ / 42)] += static_cast<char>(byte);
  }
  std::vector<Listed> listed;
  // Counts fall from 60 to 10, distinct and nonzero, so the ranking keeps all six names in list
  // order.
  uint16_t downloads = 60;
  for (const std::string& name : names) {
    listed.push_back({name, downloads});
    downloads = static_cast<uint16_t>(downloads - 10);
  }
  return listed;
}

std::vector<Tree> Trees() {
  std::vector<Listed> eleven;
  for (int i = 1; i <= 11; ++i) {
    // AREA5 holds the largest 16-bit count and ranks first; AREA11, with 29000, is the lowest and
    // drops out of the ten.
    eleven.push_back({i == 3 ? std::string(45, 'N') : "AREA" + std::to_string(i),
                      static_cast<uint16_t>(i == 5 ? 65535 : 40000 - i * 1000)});
  }
  return {
      {"no directory with downloads", {{"EMPTY", 0}}},
      {"one directory", {{"DOCS", 12}}},
      {"ten of eleven, a 45-character name, counts of five digits", eleven},
      {"a long name, markup and quotes, high bytes",
       {{"Amiga_Demoscene_Music_Disks_and_Tracker_Modules_1990-1995", 3},
        {"<b>&amp;\"x\"</b>", 5},
        {"\\\"back\\slash\"", 1},
        {"\x80\x81\xE1\xFE\xFF\xB0\xDB", 7}}},
  };
}

bool RunAllViews(const TempDir& dir, const std::vector<Listed>& listed) {
  WriteViewTree(dir, listed, kAllViewsConfig);
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.console;
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + kAllViewsCreated);
  // The expectations above only record a failure; the result lets a caller skip the rest of that
  // tree.
  return run.exit_status == 0 && run.console == std::string(kExpectedBanner) + kAllViewsCreated;
}

RunResult RunTool(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory) {
  RunOptions options;
  options.environment = {{"LC_ALL", "C.UTF-8"}};
  return RunProgram(program, arguments, directory, options);
}

int FrameRows(const TerminalScreen& screen) {
  // An empty ranking has its border at row 6, so callers take the result less 6 as the number of
  // ranked rows; 0 means no border was found.
  for (int row = 6; row <= kScreenRows; ++row) {
    if (GlyphRow(screen, row).rfind(" └", 0) == 0) return row;
  }
  return 0;
}

std::vector<Listed> Ranked(const std::vector<Listed>& listed) {
  std::vector<Listed> ranked;
  for (const Listed& entry : listed) {
    if (entry.downloads != 0) ranked.push_back(entry);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Listed& a, const Listed& b) { return a.downloads > b.downloads; });
  if (ranked.size() > 10) ranked.resize(10);
  return ranked;
}

bool ToolsThere(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!std::filesystem::exists(path)) {
      std::printf("  %s is not installed (tools/install-deps installs it)\n", path.c_str());
      return false;
    }
  }
  return true;
}

namespace {

// "2027-01-04T07:31:19Z": digits where the pattern has "9".
bool IsTimeAt(const std::string& text, size_t at) {
  static const std::string kPattern = "9999-99-99T99:99:99Z";
  // Keeps text[at + i] in range when fewer than 20 characters are left.
  if (at + kPattern.size() > text.size()) return false;
  for (size_t i = 0; i < kPattern.size(); ++i) {
    char c = text[at + i];
    bool fits = kPattern[i] == '9' ? c >= '0' && c <= '9' : c == kPattern[i];
    if (!fits) return false;
  }
  return true;
}

}  // namespace

std::string WithoutTime(const std::string& view) {
  std::string marked;
  for (size_t at = 0; at < view.size();) {
    if (IsTimeAt(view, at)) {
      marked += "<time>";
      // The length of the pattern in IsTimeAt; the two must change together.
      at += 20;
    } else {
      marked += view[at++];
    }
  }
  return marked;
}
