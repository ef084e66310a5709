// SPDX-License-Identifier: MIT
// A moment of the system's clock as a text: the time of the run that the
// views of the ranking show.
#ifndef KORVENAL_TEXT_UTC_TIME_H_
#define KORVENAL_TEXT_UTC_TIME_H_

#include <cstdint>

#include "text/short_text.h"

// `seconds` since 1970-01-01 00:00:00 UTC in ISO 8601, to the second and in
// UTC: "2027-01-04T07:31:19Z", always 20 characters. A moment before 1970
// shows as 1970-01-01T00:00:00Z, one after year 9999 as the last second of
// 9999: a clock that far off shows a time of the same form.
ShortText<> UtcTimeText(int64_t seconds);

#endif  // KORVENAL_TEXT_UTC_TIME_H_
