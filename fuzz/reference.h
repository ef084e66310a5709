// SPDX-License-Identifier: MIT
// A second, deliberately plain model of how Korvenal reads its inputs: lines,
// the configuration, directory-list lines, number tokens and the counter
// scan. It is written apart from the program's own code, on std::string and
// whole files in memory, so that a fuzz target can hold the two against each
// other on any input.
#ifndef KORVENAL_FUZZ_REFERENCE_H_
#define KORVENAL_FUZZ_REFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline constexpr size_t kLineCapacity = 255;
inline constexpr size_t kNameCapacity = 79;

// The lines a reader gets that tests for the end before each line: each is
// cut at `capacity` bytes, ends at CR (with an LF right behind it), and the
// text ends at the physical end or in front of the first Ctrl-Z.
std::vector<std::string> Lines(std::string_view bytes, size_t capacity = kLineCapacity);

// a..z as A..Z, and the code page 437 a-ring, a-umlaut and o-umlaut as their
// capitals; every other byte unchanged.
std::string Upper(std::string text);

struct ConfigValues {
  std::string dir_file;
  std::string ansi_file;
};

// The two names that a configuration file of these bytes sets.
ConfigValues Config(std::string_view bytes);

struct DirLineParts {
  std::string name;  // not yet cut to a name's capacity
  std::string path;  // with "/" turned into "\"
};

// One directory-list line of at most 255 bytes taken apart.
DirLineParts SplitLine(std::string_view line);

// The value of a whole number token, or nothing when it is not a number.
std::optional<int32_t> NumberToken(std::string_view token);

// The download count that a description file of these bytes adds to its
// directory, modulo 65536.
uint16_t CounterSum(std::string_view bytes);

}  // namespace reference

#endif  // KORVENAL_FUZZ_REFERENCE_H_
