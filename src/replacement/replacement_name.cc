// SPDX-License-Identifier: MIT
#include "replacement/replacement_name.h"

#include <cstring>

namespace {

// Builds the names of replacement files and recognises them again. Both makers start with
// StartName, which cuts the entry and leaves the closing NUL to its caller. IsReplacementNameOf
// makes the same cut before it compares, so a name made from a long entry still matches that
// entry.
constexpr size_t kEntryCut = 200;
constexpr std::string_view kFixedMark = ".korvenal-new";
constexpr std::string_view kMark = ".korvenal-new-";
constexpr size_t kSuffixLength = 8;
constexpr char kSuffixLetters[] = "0123456789abcdefghijklmnopqrstuv";
// At most 1 + 200 + 14 + 8 = 223 bytes, which leaves room for the NUL.
static_assert(1 + kEntryCut + kMark.size() + kSuffixLength < kReplacementNameSize,
              "a replacement name is one file name of at most 255 bytes");

std::string_view CutEntry(std::string_view entry) {
  if (entry.size() <= kEntryCut) return entry;
  // entry[length] is the first byte dropped; while it is a continuation byte, the cut moves back,
  // so the lead byte goes too.
  size_t length = kEntryCut;
  // Not within a UTF-8 character: back to the start of the one cut.
  while (length > 0 && (static_cast<unsigned char>(entry[length]) & 0xC0) == 0x80) --length;
  return entry.substr(0, length);
}

bool IsSuffixLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'v'); }

// "." + the cut entry + `mark`; the length written.
size_t StartName(std::string_view entry, std::string_view mark, char (&out)[kReplacementNameSize]) {
  entry = CutEntry(entry);
  size_t length = 0;
  out[length++] = '.';
  std::memcpy(out + length, entry.data(), entry.size());
  length += entry.size();
  std::memcpy(out + length, mark.data(), mark.size());
  return length + mark.size();
}

}  // namespace

void MakeReplacementName(std::string_view entry, uint64_t seed, char (&out)[kReplacementNameSize]) {
  size_t length = StartName(entry, kMark, out);
  for (size_t i = 0; i < kSuffixLength; ++i) {
    // Five bits choose one of 32 letters, lowest bits first: seed 7 gives "70000000", and bits
    // above the 40th are not used.
    out[length++] = kSuffixLetters[seed & 31];
    seed >>= 5;
  }
  out[length] = '\0';
}

void MakeFixedReplacementName(std::string_view entry, char (&out)[kReplacementNameSize]) {
  out[StartName(entry, kFixedMark, out)] = '\0';
}

bool IsReplacementNameOf(std::string_view name, std::string_view entry) {
  entry = CutEntry(entry);
  if (name.size() == 1 + entry.size() + kFixedMark.size() && name[0] == '.' &&
      name.substr(1, entry.size()) == entry && name.substr(1 + entry.size()) == kFixedMark) {
    return true;
  }
  // The length is tested first, so that no substr below starts past the end, which would throw.
  if (name.size() != 1 + entry.size() + kMark.size() + kSuffixLength || name[0] != '.' ||
      name.substr(1, entry.size()) != entry ||
      name.substr(1 + entry.size(), kMark.size()) != kMark) {
    return false;
  }
  for (char c : name.substr(1 + entry.size() + kMark.size())) {
    if (!IsSuffixLetter(c)) return false;
  }
  return true;
}
