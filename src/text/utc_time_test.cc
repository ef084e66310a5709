// SPDX-License-Identifier: MIT
#include "text/utc_time.h"

#include <cstdint>
#include <cstdio>

#include "gtest/gtest.h"

namespace {

TEST(UtcTimeText, GivesTheCalendarDateAndTimeOfEverySecond) {
  struct Row {
    int64_t seconds;
    const char* text;
  };
  const Row rows[] = {
      {0, "1970-01-01T00:00:00Z"},
      {59, "1970-01-01T00:00:59Z"},
      {86399, "1970-01-01T23:59:59Z"},
      {86400, "1970-01-02T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},  // a leap day of a year divisible by 400
      {951868800, "2000-03-01T00:00:00Z"},
      {946684799, "1999-12-31T23:59:59Z"},
      {1709164800, "2024-02-29T00:00:00Z"},
      {4107542400, "2100-03-01T00:00:00Z"},  // 2100 has no leap day
      {4107456000, "2100-02-28T00:00:00Z"},
      {1799047879, "2027-01-04T07:31:19Z"},
      {2147483648, "2038-01-19T03:14:08Z"},  // past a 32-bit count
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "9999-12-31T23:59:59Z"},  // a clock that far off keeps the form
      {-1, "1970-01-01T00:00:00Z"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UtcTimeText(row.seconds).view(), row.text) << row.seconds;
  }
}

// Day by day over four centuries: each midnight is the day after the one
// before, by the calendar's own rule of month lengths.
TEST(UtcTimeText, CountsEveryDayOfFourHundredYears) {
  int year = 1970, month = 1, day = 1;
  for (int64_t days = 0; days < 146097; ++days) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02dT00:00:00Z", year, month, day);
    ASSERT_EQ(UtcTimeText(days * 86400).view(), expected) << days;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int month_days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (++day > month_days[month - 1]) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

}  // namespace
