// SPDX-License-Identifier: MIT
#include "rank/rank_directories.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "collect/dir_table.h"
#include "gtest/gtest.h"
#include "rank/ranking.h"
#include "support/program_state.h"

namespace {

struct Entry {
  std::string name;
  uint16_t downloads;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << entry.name << "=" << entry.downloads;
}

// The table as the collection would leave it for these list lines.
void FillTable(const std::vector<Entry>& entries) {
  ResetProgramState();
  for (const Entry& entry : entries) {
    ++DirCount;
    Row(DirCount) = DirEntry{entry.downloads, ShortText<kNameCapacity>(entry.name)};
  }
}

std::vector<Entry> RankedTable() {
  std::vector<Entry> ranked;
  for (int16_t r = 1; r <= DirCount; ++r) {
    ranked.push_back({std::string(Row(r).Name.view()), Row(r).Downloads});
  }
  return ranked;
}

// `count` entries named from `first_letter` on, all with `downloads`.
std::vector<Entry> Same(int count, uint16_t downloads, char first_letter = 'A') {
  std::vector<Entry> entries;
  for (int i = 0; i < count; ++i) {
    entries.push_back({std::string(1, static_cast<char>(first_letter + i)), downloads});
  }
  return entries;
}

struct RankCase {
  const char* label;
  std::vector<Entry> list;
  std::vector<Entry> ranked;
  int32_t total;
};

std::vector<RankCase> RankCases() {
  return {
      {"empty table", {}, {}, 0},
      {"all without downloads", {{"A", 0}, {"B", 0}, {"C", 0}}, {}, 0},
      {"zero first", {{"A", 0}, {"B", 3}}, {{"B", 3}}, 3},
      {"zeros around", {{"A", 0}, {"B", 5}, {"C", 0}}, {{"B", 5}}, 5},
      {"zeros between and last",
       {{"A", 0}, {"B", 0}, {"C", 7}, {"D", 0}, {"E", 2}},
       {{"C", 7}, {"E", 2}},
       9},
      {"single row", {{"ONLY", 1}}, {{"ONLY", 1}}, 1},
      {"ties keep list order", {{"A", 5}, {"B", 7}, {"C", 5}}, {{"B", 7}, {"A", 5}, {"C", 5}}, 17},
      {"ascending list is reversed",
       {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}},
       {{"D", 4}, {"C", 3}, {"B", 2}, {"A", 1}},
       10},
      {"eleven equal counts keep the first ten", Same(11, 3), Same(10, 3), 30},
      {"unsigned compare",
       {{"LOW", 32767}, {"MID", 40000}, {"TOP", 65535}, {"ONE", 1}},
       {{"TOP", 65535}, {"MID", 40000}, {"LOW", 32767}, {"ONE", 1}},
       65535 + 40000 + 32767 + 1},
      {"ten full counts", Same(10, 65535), Same(10, 65535), 655350},
      {"eleven full counts", Same(11, 65535), Same(10, 65535), 655350},
  };
}

TEST(RankDirectories, RemovesZerosOrdersStablyCutsAtTenAndTotals) {
  for (const RankCase& row : RankCases()) {
    FillTable(row.list);
    RankDirectories();
    EXPECT_EQ(RankedTable(), row.ranked) << row.label;
    EXPECT_EQ(TotalDownloads, row.total) << row.label;
  }
}

TEST(RankDirectories, CutAmongEqualCountsKeepsTheEarlierDirectories) {
  // A busy directory last, then a run of eleven equal counts of which only
  // the first nine fit behind it; the zero and the 1 at the front go too.
  std::vector<Entry> list = {{"ZERO", 0}, {"ONE", 1}};
  std::vector<Entry> fours = Same(11, 4, 'a');
  list.insert(list.end(), fours.begin(), fours.end());
  list.push_back({"BUSY", 9});

  FillTable(list);
  RankDirectories();

  std::vector<Entry> expected = {{"BUSY", 9}};
  expected.insert(expected.end(), fours.begin(), fours.begin() + 9);
  EXPECT_EQ(RankedTable(), expected);
  EXPECT_EQ(TotalDownloads, 9 + 9 * 4);
}

TEST(RankDirectories, FullTableKeepsItsTenBusiestFromTheEnd) {
  // Counts rising with the row number: the busiest ten are the last rows, and
  // each needs many passes to reach its place.
  std::vector<Entry> list;
  for (int i = 1; i <= kDirTableRows; ++i) {
    list.push_back({"DIR" + std::to_string(i), static_cast<uint16_t>(i % 7 == 0 ? 0 : i * 600)});
  }
  FillTable(list);
  RankDirectories();

  std::vector<Entry> expected;
  int32_t total = 0;
  for (int i = kDirTableRows; expected.size() < 10; --i) {
    if (i % 7 == 0) continue;
    expected.push_back({"DIR" + std::to_string(i), static_cast<uint16_t>(i * 600)});
    total += i * 600;
  }
  EXPECT_EQ(RankedTable(), expected);
  EXPECT_EQ(TotalDownloads, total);
}

TEST(RankDirectories, EntryMovesWithItsWholeName) {
  std::string long_name(kNameCapacity, 'N');
  long_name.front() = 'L';
  FillTable({{"", 2}, {long_name, 5}, {"\x8E\x99", 3}});
  RankDirectories();
  EXPECT_EQ(RankedTable(), (std::vector<Entry>{{long_name, 5}, {"\x8E\x99", 3}, {"", 2}}));
}

TEST(RankDirectories, FullTableOfManyTiesMatchesAStableSort) {
  // Few distinct counts over every row: each count is shared by many rows
  // scattered over the list, whose order among themselves must survive.
  std::vector<Entry> list;
  uint32_t seed = 12345;
  for (int i = 0; i < kDirTableRows; ++i) {
    seed = seed * 1103515245 + 12345;
    list.push_back({"D" + std::to_string(i), static_cast<uint16_t>((seed >> 16) % 6)});
  }
  FillTable(list);
  RankDirectories();

  std::vector<Entry> expected;
  std::copy_if(list.begin(), list.end(), std::back_inserter(expected),
               [](const Entry& entry) { return entry.downloads != 0; });
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Entry& a, const Entry& b) { return a.downloads > b.downloads; });
  expected.resize(10);
  EXPECT_EQ(RankedTable(), expected);
}

}  // namespace
