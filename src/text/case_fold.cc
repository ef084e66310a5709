#include "text/case_fold.h"

#include "text/cp437.h"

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

int FoldName(std::string_view utf8, char* key) {
  int length = 0;
  while (!utf8.empty()) {
    unsigned char byte = static_cast<unsigned char>(utf8[0]);
    size_t used = 1;
    if (byte >= 0x80) {
      used = Utf8ToCp437(utf8.data(), utf8.size(), byte);
      if (used == 0) return -1;
    }
    if (length == kMaxTextLength) return -1;
    key[length++] = FoldDosChar(static_cast<char>(byte));
    utf8.remove_prefix(used);
  }
  return length;
}
