// SPDX-License-Identifier: MIT
#include "config/read_config.h"

#include "config/config_keys.h"
#include "console/fail_with.h"
#include "files/failure.h"
#include "watch/phase_watch.h"

ShortText<kNameCapacity> DirFile;
ShortText<kNameCapacity> AnsiFile;
bool DirFileTooLong = false;
bool AnsiFileTooLong = false;
ViewName ViewNames[kViewKinds];
namespace {
char config_file_buffer[4096];
}  // namespace
constinit LineFile ConfigFile{config_file_buffer};

namespace {

// The value of `key` in `line`, if the line holds it: the rest of the line
// behind the key, leading blanks removed before the cut to a name's capacity,
// so a name that fits is never shortened by the blanks in front of it.
bool TakeValue(const ShortText<>& line, const ShortText<>& key, ShortText<kNameCapacity>& value,
               bool& too_long) {
  int at = FindText(key, line);
  if (at == 0) return false;
  int from = at + key.length();
  ShortText<> rest = SubText(line, from, line.length() - from + 1);
  while (!rest.empty() && rest.at(1) == ' ') DeleteText(rest, 1, 1);
  value = rest;
  too_long = rest.length() > kNameCapacity;
  return true;
}

}  // namespace

void ReadConfig() {
  BindFile(ConfigFile, "KORVENAL.CFG");
  OpenRead(ConfigFile);
  if (TakeFailure() != 0) FailWith("KORVENAL.CFG not found!");
  KeepFromReplacing(ConfigFile);  // the report never replaces it

  for (int32_t number = 1;; ++number) {
    bool at_end = AtEnd(ConfigFile);
    StopOnFailure("ReadConfig/AtEnd");
    if (at_end) break;
    ShortText<> line = ReadLine(ConfigFile);
    StopOnFailure("ReadConfig/ReadLine");
    bool sets_dir_file = false, sets_ansi_file = false;
    uint8_t sets_views = 0;
    if (IsSettingLine(line)) {
      ShortText<> upper = line;
      UpperText(upper);
      sets_dir_file = TakeValue(upper, kDirFileKey, DirFile, DirFileTooLong);
      sets_ansi_file = TakeValue(upper, kAnsiFileKey, AnsiFile, AnsiFileTooLong);
      for (ViewKind kind : kAllViews) {
        ViewName& view = ViewNameOf(kind);
        if (TakeValue(upper, ViewKey(kind), view.name, view.too_long)) {
          sets_views |= ViewBit(kind);
        }
      }
    }
    if (PhaseWatch.config_line_read != nullptr) {
      PhaseWatch.config_line_read(
          {number, line, ConfigFile.line_feed_in_line, sets_dir_file, sets_ansi_file, sets_views});
    }
  }
  CloseFile(ConfigFile);
  StopOnFailure("ReadConfig/CloseFile");
  if (PhaseWatch.config_read != nullptr) PhaseWatch.config_read();
}

void ResetConfig() {
  DirFile = ShortText<kNameCapacity>();
  AnsiFile = ShortText<kNameCapacity>();
  DirFileTooLong = false;
  AnsiFileTooLong = false;
  for (ViewName& view : ViewNames) view = ViewName();
  ResetFile(ConfigFile);
}
