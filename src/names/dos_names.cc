// SPDX-License-Identifier: MIT
#include "names/dos_names.h"

#include "text/short_text.h"

DosName SplitDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
    return {name[0], name.substr(2)};
  }
  return {'\0', name};
}

std::string_view LastDosComponent(std::string_view name) {
  size_t start = name.size();
  while (start > 0 && !IsDosSeparator(name[start - 1])) --start;
  return name.substr(start);
}

namespace {

// The code page 437 letters with both cases in the code page, lower first.
constexpr unsigned char kCasePairs[][2] = {
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0xE5, 0xE4},  // σ Σ
    {0xED, 0xE8},  // φ Φ
};

struct FoldTable {
  char folded[256];
};

constexpr FoldTable MakeFoldTable() {
  FoldTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    table.folded[byte] = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
  }
  for (const auto& pair : kCasePairs) table.folded[pair[0]] = static_cast<char>(pair[1]);
  return table;
}

constexpr FoldTable kFold = MakeFoldTable();

}  // namespace

char FoldDosChar(char byte) { return kFold.folded[static_cast<unsigned char>(byte)]; }

void FoldDosName(ShortText<>& text) {
  for (int i = 1; i <= text.length(); ++i) text.set(i, FoldDosChar(text.at(i)));
}

DosDevice DosDeviceOf(std::string_view name) {
  ShortText<> last(LastDosComponent(SplitDrive(name).rest));
  UpperText(last);
  if (last.view() == "NUL") return DosDevice::kNul;
  if (last.view() == "CON") return DosDevice::kCon;
  return DosDevice::kNone;
}
