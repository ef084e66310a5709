// SPDX-License-Identifier: MIT
// The names the configuration sets: the directory list, the report and the
// views of the ranking written beside the report.
#ifndef KORVENAL_CONFIG_FILE_NAMES_H_
#define KORVENAL_CONFIG_FILE_NAMES_H_

#include <cstdint>
#include <string_view>

#include "text/short_text.h"

// Upper case, leading blanks removed; empty when the configuration sets none,
// which stands for the standard input (list) or output (report).
extern ShortText<kNameCapacity> DirFile;
extern ShortText<kNameCapacity> AnsiFile;

// Whether the value that set the name was longer than the name holds: the
// name as stored is then only its start, which names some other file, so it
// is never opened.
extern bool DirFileTooLong;
extern bool AnsiFileTooLong;

// The views of the ranking, in the order they are written after the report.
enum class ViewKind : uint8_t { kText, kUtf8, kHtml, kJson };
inline constexpr int kViewKinds = 4;
inline constexpr ViewKind kAllViews[kViewKinds] = {ViewKind::kText, ViewKind::kUtf8,
                                                   ViewKind::kHtml, ViewKind::kJson};

// A view's file, named as the report is; an empty name asks for no view.
struct ViewName {
  ShortText<kNameCapacity> name;
  bool too_long = false;  // as AnsiFileTooLong
};
extern ViewName ViewNames[kViewKinds];

// The view's bit among those a configuration line sets.
constexpr uint8_t ViewBit(ViewKind kind) {
  return static_cast<uint8_t>(1u << static_cast<int>(kind));
}

inline ViewName& ViewNameOf(ViewKind kind) { return ViewNames[static_cast<int>(kind)]; }

// The key that sets the view's name. None holds "DIRFILE:" or "ANSIFILE:",
// which are found anywhere in a line, so a view's line never sets those too.
constexpr std::string_view ViewKey(ViewKind kind) {
  switch (kind) {
    case ViewKind::kText:
      return "TEXTFILE:";
    case ViewKind::kUtf8:
      return "UTF8FILE:";
    case ViewKind::kHtml:
      return "HTMLFILE:";
    case ViewKind::kJson:
      return "JSONFILE:";
  }
  return "";
}

#endif  // KORVENAL_CONFIG_FILE_NAMES_H_
