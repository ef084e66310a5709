// SPDX-License-Identifier: MIT
#include "report/write_ansi_report.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "collect/dir_table.h"
#include "config/file_names.h"
#include "files/failure.h"
#include "gtest/gtest.h"
#include "rank/ranking.h"
#include "support/expected_report.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

std::string RowText(int16_t rank, const std::string& name, uint16_t downloads, int32_t total) {
  return std::string(DataRowText(rank, ShortText<kNameCapacity>(name), downloads, total).view());
}

// A name of `length` characters whose every position differs from its
// neighbours, so that a cut in the wrong place shows.
std::string NameOfLength(size_t length) {
  std::string name;
  for (size_t i = 0; i < length; ++i) name += static_cast<char>('A' + i % 26);
  return name;
}

TEST(BarLength, GivesTheWorkedValues) {
  struct Row {
    uint16_t downloads;
    int32_t total;
    int cells;
  };
  const Row rows[] = {
      {1, 8, 2},     // 2.5
      {3, 8, 8},     // 7.5
      {7, 8, 18},    // 17.5
      {1, 40, 0},    // 0.5
      {3, 40, 2},    // 1.5
      {39, 40, 20},  // 19.5
      {8, 8, 20},    // the whole total
      {1, 41, 0},    // under 1/40
      {65535, 65535, 20}, {65535, 655350, 2}, {1, 655350, 0},
      {32768, 65536, 10}, {1, 39, 1},  // just over a half
  };
  for (const Row& row : rows) {
    EXPECT_EQ(BarLength(row.downloads, row.total), row.cells)
        << row.downloads << " of " << row.total;
  }
}

TEST(BarLength, RoundsEveryExactHalfToEven) {
  // 20 * d / t is k + 1/2 exactly when 40 * d = (2k + 1) * t: every such pair
  // that a ranking can produce, checked against whole-number rounding.
  for (uint32_t k = 0; k < 20; ++k) {
    for (uint32_t downloads = 1; downloads <= 65535; ++downloads) {
      if (40 * downloads % (2 * k + 1) != 0) continue;
      uint32_t total = 40 * downloads / (2 * k + 1);
      if (total < downloads || total > 655350) continue;
      ASSERT_EQ(BarLength(static_cast<uint16_t>(downloads), static_cast<int32_t>(total)),
                static_cast<int>(k + k % 2))
          << downloads << " of " << total;
    }
  }
}

// The first pair on which BarLength and whole-number rounding differ, or "".
std::string FirstMismatch(uint32_t total, uint32_t step) {
  for (uint32_t downloads = 1; downloads <= total && downloads <= 65535; downloads += step) {
    if (BarLength(static_cast<uint16_t>(downloads), static_cast<int32_t>(total)) !=
        ExactBarLength(downloads, total)) {
      return std::to_string(downloads) + " of " + std::to_string(total);
    }
  }
  return "";
}

TEST(BarLength, MatchesWholeNumberRoundingAcrossTheRange) {
  for (uint32_t total = 1; total <= 2000; ++total) {
    ASSERT_EQ(FirstMismatch(total, 1), "");
  }
  for (uint32_t total = 655350; total > 655350 - 40; --total) {
    ASSERT_EQ(FirstMismatch(total, 7), "");
  }
}

// The bar as binary floating point gives it: both counts converted
// exactly, the quotient rounded, times 20 rounded, then to a whole number
// with ties to even.
int FloatingPointBarLength(uint32_t downloads, uint32_t total) {
  double cells = static_cast<double>(downloads) / static_cast<double>(total) * kBarCells;
  return static_cast<int>(std::nearbyint(cells));
}

// For a fixed total, both the floating-point bar and the whole-number bar
// grow with the count (every rounded operation is monotone), so the two are
// equal for every count once they are equal on both sides of every step the
// whole-number bar takes, and at the ends. That holds every pair of the
// domain against each other, which one by one would be some 4 * 10^10
// pairs; bar_length_exhaustive_test.cc walks them all for BarLength itself.
TEST(BarLength, EqualsTheFloatingPointQuotientRoundedToEvenForEveryPair) {
  for (uint32_t total = 1; total <= 655350; ++total) {
    const uint32_t most = total < 65535 ? total : 65535;
    auto check = [&](uint32_t downloads) {
      int exact = ExactBarLength(downloads, total);
      return FloatingPointBarLength(downloads, total) == exact &&
             BarLength(static_cast<uint16_t>(downloads), static_cast<int32_t>(total)) == exact;
    };
    ASSERT_TRUE(check(0) && check(most)) << "total " << total;
    for (uint32_t cells = 1; cells <= kBarCells; ++cells) {
      // The least count whose bar reaches `cells`: 40 * count passes
      // (2 * cells - 1) * total, or meets it when `cells` is even.
      uint64_t edge = uint64_t{2 * cells - 1} * total;
      uint64_t first = edge / 40 + 1;
      if (edge % 40 == 0 && cells % 2 == 0) --first;
      if (first > most) break;
      ASSERT_GE(ExactBarLength(static_cast<uint32_t>(first), total), static_cast<int>(cells));
      ASSERT_LT(ExactBarLength(static_cast<uint32_t>(first) - 1, total), static_cast<int>(cells));
      ASSERT_TRUE(check(static_cast<uint32_t>(first)) && check(static_cast<uint32_t>(first) - 1))
          << "total " << total << ", the step to " << cells << " cells at " << first;
    }
  }
}

TEST(DataRowText, WritesTheWholeRowByteForByte) {
  // Rank 2 with 7 of 8 downloads, spelt out without any helper.
  std::string expected =
      "\x1b[7;1H\x1b[1;44m \xB3 \x1b[0;44m"
      "GAMES                                        "
      "\x1b[1m\xB3 \x1b[0;44m"
      "\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE  "
      "      7"
      "\x1b[1m \xB3 ";
  EXPECT_EQ(RowText(2, "GAMES", 7, 8), expected);
}

TEST(DataRowText, PlacesNameBarAndCountInTheirColumns) {
  struct Row {
    int16_t rank;
    std::string name;
    uint16_t downloads;
    int32_t total;
    int bar;
  };
  const std::vector<Row> rows = {
      {1, "DOCS", 12, 12, 20},
      {1, "ONE", 1, 8, 2},
      {3, "", 1, 40, 0},  // empty name: 45 blanks
      {4, NameOfLength(44), 40000, 65535, 12},
      {5, NameOfLength(45), 65535, 131070, 10},  // no blank before the divider
      {10, "LAST", 3, 655350, 0},
      {7, NameOfLength(46), 99, 100, 20},  // longer names show their first 45
      {8, NameOfLength(60), 5, 100, 1},
      {9, NameOfLength(kNameCapacity), 10000, 20000, 10},
      {1, "A", 40000, 40000, 20},  // counts from 32768 up are unsigned
      {2, "A", 65535, 65535, 20},
      {3, "A", 32768, 65535, 10},
  };
  for (const Row& row : rows) {
    std::string expected = ExpectedDataRow(row.rank, {row.name, row.downloads, row.bar});
    expected.resize(expected.size() - 2);  // the line end is written apart
    EXPECT_EQ(RowText(row.rank, row.name, row.downloads, row.total), expected)
        << "rank " << row.rank << " name length " << row.name.size() << " count " << row.downloads;
  }
}

TEST(DataRowText, HasTheSameLengthForEveryNameAndCount) {
  // 117 bytes with the line end on screen rows 6 to 9, 118 on rows 10 to 15.
  const std::vector<std::string> names = {"", "A", NameOfLength(45), NameOfLength(46),
                                          NameOfLength(kNameCapacity)};
  for (int16_t rank = 1; rank <= 10; ++rank) {
    size_t expected = rank <= 4 ? 115 : 116;
    for (const std::string& name : names) {
      for (uint16_t downloads : {1, 999, 65535}) {
        EXPECT_EQ(RowText(rank, name, downloads, 655350).size(), expected)
            << "rank " << rank << " name length " << name.size() << " count " << downloads;
      }
    }
  }
}

class WriteAnsiReportTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }

  // Fills the table as the ranking leaves it, then writes the report into
  // the temporary directory and gives its bytes.
  std::string WriteFor(const std::vector<ReportRow>& rows) {
    int32_t total = 0;
    for (const ReportRow& row : rows) {
      ++DirCount;
      Row(DirCount) = DirEntry{row.downloads, ShortText<kNameCapacity>(row.name)};
      total += row.downloads;
    }
    TotalDownloads = total;
    AnsiFile = "TOP.ANS";
    ScopedWorkingDirectory here(dir_.path());
    WriteAnsiReport();
    EXPECT_EQ(PendingFailure, 0);
    return ReadWholeFile(dir_.At("TOP.ANS"));
  }

  TempDir dir_;
};

TEST_F(WriteAnsiReportTest, WritesEachStatementWithItsByteCount) {
  std::string report = WriteFor({{"GAMES", 7, 18}, {"DOCS", 1, 2}});

  std::vector<std::string> header = ExpectedHeaderStatements();
  struct Statement {
    const char* label;
    std::string bytes;
    size_t size;
  };
  const Statement statements[] = {
      {"1 top border", header[0], 103},
      {"2 title row", header[1], 80},
      {"3 heads, first part", header[2], 72 + 2},
      {"4 heads, second part", header[3], 85},
      {"5 heads, third part", header[4], 41},
      {"6 divider and cursor move", header[5], 95},
      {"7 first data row", ExpectedDataRow(1, {"GAMES", 7, 18}), 117},
      {"7 second data row", ExpectedDataRow(2, {"DOCS", 1, 2}), 117},
      {"8 border position", ExpectedBorderPosition(2), 13},
      {"9 bottom border", ExpectedBottomBorder(), 80 + 2},
  };
  size_t at = 0;
  for (const Statement& statement : statements) {
    EXPECT_EQ(statement.bytes.size(), statement.size) << statement.label;
    EXPECT_EQ(report.substr(at, statement.bytes.size()), statement.bytes) << statement.label;
    at += statement.bytes.size();
  }
  EXPECT_EQ(report.size(), at);
}

TEST_F(WriteAnsiReportTest, WritesTheWholeReportForSmallTables) {
  struct Case {
    const char* label;
    std::vector<ReportRow> rows;
  };
  std::vector<ReportRow> ten;
  for (int i = 1; i <= 10; ++i) {
    ten.push_back({"AREA" + std::to_string(i), static_cast<uint16_t>(11 - i), 0});
  }
  // 10, 9, ..., 1 of 55.
  const int ten_bars[] = {4, 3, 3, 3, 2, 2, 1, 1, 1, 0};
  for (int i = 0; i < 10; ++i) ten[i].bar_cells = ten_bars[i];
  const Case cases[] = {
      {"no directories", {}},
      {"one directory", {{"DOCS", 12, 20}}},
      {"exact halves", {{"GAMES", 7, 18}, {"DOCS", 1, 2}}},
      {"long name and large counts",
       {{NameOfLength(60), 65535, 12}, {"", 40000, 8}, {NameOfLength(45), 1, 0}}},
      {"ten directories", ten},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    EXPECT_EQ(WriteFor(c.rows), ExpectedReport(c.rows)) << c.label;
  }
}

TEST_F(WriteAnsiReportTest, PutsTheBorderBelowTheLastDataRow) {
  std::string empty = WriteFor({});
  EXPECT_NE(empty.find("\x1b[0m\x1b[6;1H\x1b[1;44m \xC0"), std::string::npos);

  std::vector<ReportRow> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({"D", 1, 2});
  ResetProgramState();
  std::string full = WriteFor(ten);
  EXPECT_NE(full.find("\r\n\x1b[15;1H"), std::string::npos);
  EXPECT_NE(full.find("\r\n\x1b[16;1H\x1b[1;44m \xC0"), std::string::npos);
  EXPECT_EQ(full.find("\x1b[17;1H"), std::string::npos);
}

// The length the report is reserved for before it is written is the length
// it is written with, whatever the names, counts and number of rows.
TEST_F(WriteAnsiReportTest, LengthIsThatOfTheBytesWritten) {
  struct Case {
    const char* label;
    std::vector<ReportRow> rows;
  };
  std::vector<ReportRow> nine, ten;
  for (int i = 1; i <= 10; ++i) {
    ReportRow row{NameOfLength(static_cast<size_t>(i * 8)), static_cast<uint16_t>(6554 * i), 0};
    if (i < 10) nine.push_back(row);
    ten.push_back(row);
  }
  const Case cases[] = {
      {"no directories", {}},
      {"one directory, an empty name and one digit", {{"", 1, 0}}},
      {"a name of 45 and one of 79, five digits",
       {{NameOfLength(45), 65535, 0}, {NameOfLength(79), 40000, 0}}},
      {"bytes with meanings of their own in a name", {{"\x1b[2J\r\n\x1a\xFE", 7, 0}}},
      {"nine directories, the last on screen row 14", nine},
      {"ten directories, two-digit rows and border", ten},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    std::string written = WriteFor(c.rows);
    EXPECT_EQ(AnsiReportLength(DirCount), written.size()) << c.label;
    EXPECT_EQ(AnsiReportLength(static_cast<int16_t>(c.rows.size())), ExpectedReport(c.rows).size())
        << c.label;
    // All of it is gathered to go out in one call.
    EXPECT_LE(written.size(), kReportBufferSize) << c.label;
  }
}

TEST_F(WriteAnsiReportTest, ReplacesAnExistingReport) {
  dir_.Write("TOP.ANS", std::string(5000, 'x'));
  EXPECT_EQ(WriteFor({{"DOCS", 12, 20}}), ExpectedReport({{"DOCS", 12, 20}}));
}

}  // namespace
