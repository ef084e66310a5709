#include "config/read_config.h"

#include "driver/driver.h"
#include "files/failure.h"

namespace {

// The value of `key` in `line`, if the line holds it: the rest of the line
// behind the key, leading blanks removed before the cut to a name's capacity,
// so a name that fits is never shortened by the blanks in front of it.
void TakeValue(const ShortText<>& line, const ShortText<>& key, ShortText<kNameCapacity>& value) {
  int16_t at = FindText(key, line);
  if (at == 0) return;
  int16_t from = static_cast<int16_t>(at + key.length());
  ShortText<> rest = SubText(line, from, static_cast<int16_t>(line.length() - from + 1));
  while (!rest.empty() && rest.at(1) == ' ') DeleteText(rest, 1, 1);
  value = rest;
}

bool IsComment(const ShortText<>& line) {
  return TextEquals(SubText(line, 1, 1), ShortText<>("/"));
}

}  // namespace

void ReadConfig() {
  BindFile(ConfigFile, "KORVENAL.CFG");
  OpenRead(ConfigFile);
  if (TakeFailure() != 0) FailWith("KORVENAL.CFG not found!");

  for (;;) {
    bool at_end = AtEnd(ConfigFile);
    StopOnFailure("ReadConfig/AtEnd");
    if (at_end) break;
    ShortText<> line = ReadLine(ConfigFile);
    StopOnFailure("ReadConfig/ReadLine");
    if (IsComment(line) || line.empty()) continue;
    UpperText(line);
    TakeValue(line, "DIRFILE:", DirFile);
    TakeValue(line, "ANSIFILE:", AnsiFile);
  }
  CloseFile(ConfigFile);
  StopOnFailure("ReadConfig/CloseFile");
}
