// SPDX-License-Identifier: MIT
// The name of the new file that replaces a report as a whole, the same on
// every host, beside the report: first the report's one fixed name, "." +
// the report's entry + ".korvenal-new", so that what a killed run left is
// found by one look at that name, not by reading the directory; where a
// live run holds that name, "." + the entry + ".korvenal-new-" + 8 letters
// of [0-9a-v]. The program's name in the middle is what tells a run's own
// files from a person's: a sysop's ".TOP.ANS.20240101" or ".TOP.ANS.old" is
// never one, and only the fixed name is ever swept.
#ifndef KORVENAL_REPLACEMENT_REPLACEMENT_NAME_H_
#define KORVENAL_REPLACEMENT_REPLACEMENT_NAME_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// Room for a replacement name: a file name's 255 bytes and the NUL.
inline constexpr size_t kReplacementNameSize = 256;

// The seed of a run's `attempt`th try at a name, drawn from its process and
// the time, so that runs side by side, and one run's tries, differ.
constexpr uint64_t ReplacementSeed(uint64_t process, uint64_t time, unsigned attempt) {
  return (process << 32) ^ time ^ (static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15ull);
}

// The name for the report `entry`, its letters drawn from `seed`. The entry
// is cut to its first 200 bytes, never within a UTF-8 character, so that the
// whole stays a file name.
void MakeReplacementName(std::string_view entry, uint64_t seed, char (&out)[kReplacementNameSize]);

// The fixed name for the report `entry`, cut as MakeReplacementName cuts.
void MakeFixedReplacementName(std::string_view entry, char (&out)[kReplacementNameSize]);

// True when `name` is a replacement name for the report `entry`, fixed or
// drawn.
bool IsReplacementNameOf(std::string_view name, std::string_view entry);

#endif  // KORVENAL_REPLACEMENT_REPLACEMENT_NAME_H_
