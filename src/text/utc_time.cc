// SPDX-License-Identifier: MIT
#include "text/utc_time.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 9999-12-31T23:59:59Z.
constexpr int64_t kLastSecond = 253402300799;

struct CivilDate {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// The proleptic Gregorian date of a day counted from 1970-01-01, by eras of
// 400 years that begin on March 1st, so that a leap day ends its year.
CivilDate DateOfDay(int64_t days) {
  days += 719468;  // from 0000-03-01
  const int64_t era = days / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// `value` in `digits` decimal digits, with leading zeros.
void AppendDigits(ShortText<>& text, int64_t value, int digits) {
  char out[4];
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  text.Append(out, static_cast<size_t>(digits));
}

}  // namespace

ShortText<> UtcTimeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds > kLastSecond) seconds = kLastSecond;
  const CivilDate date = DateOfDay(seconds / kSecondsPerDay);
  const int64_t of_day = seconds % kSecondsPerDay;
  ShortText<> text;
  AppendDigits(text, date.year, 4);
  text.Append('-');
  AppendDigits(text, date.month, 2);
  text.Append('-');
  AppendDigits(text, date.day, 2);
  text.Append('T');
  AppendDigits(text, of_day / 3600, 2);
  text.Append(':');
  AppendDigits(text, of_day / 60 % 60, 2);
  text.Append(':');
  AppendDigits(text, of_day % 60, 2);
  text.Append('Z');
  return text;
}
