// SPDX-License-Identifier: MIT
#include "config/config_keys.h"

#include "config/file_names.h"

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Whether `a` becomes `b` by one change at most: a character left out,
// added or replaced.
bool OneEditApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t common = 0;
  while (common < a.size() && a[common] == b[common]) ++common;
  if (a.size() == b.size()) {
    return a.substr(common + (common < a.size())) == b.substr(common + (common < b.size()));
  }
  return a.substr(common) == b.substr(common + 1);
}

// The line's first word, upper-cased: from its first character that is no
// blank or tab to the next blank or tab.
ShortText<> FirstWord(const ShortText<>& line) {
  ShortText<> word;
  int at = 1;
  while (at <= line.length() && IsBlankOrTab(line.at(at))) ++at;
  for (; at <= line.length() && !IsBlankOrTab(line.at(at)); ++at) word.Append(line.at(at));
  UpperText(word);
  return word;
}

// Whether the word starts with something one edit away from `key`: the
// value may follow the key without a blank ("DIRFLE:AREAS.LST").
bool StartsNear(std::string_view word, std::string_view key) {
  for (size_t length = key.size() - 1; length <= key.size() + 1; ++length) {
    if (length <= word.size() && OneEditApart(word.substr(0, length), key)) return true;
  }
  return false;
}

// The keys a line may hold, the run's two first, then the views'.
constexpr std::string_view kEveryKey[] = {kDirFileKey,
                                          kAnsiFileKey,
                                          ViewKey(ViewKind::kText),
                                          ViewKey(ViewKind::kUtf8),
                                          ViewKey(ViewKind::kHtml),
                                          ViewKey(ViewKind::kJson)};

}  // namespace

bool IsSettingLine(const ShortText<>& line) {
  return !line.empty() && !TextEquals(SubText(line, 1, 1), ShortText<>("/"));
}

bool HoldsNoKey(const ShortText<>& line) {
  if (!IsSettingLine(line)) return false;
  ShortText<> upper = line;
  UpperText(upper);
  for (std::string_view key : kEveryKey) {
    if (FindText(ShortText<>(key), upper) != 0) return false;
  }
  for (char c : line.view()) {
    if (!IsBlankOrTab(c)) return true;
  }
  return false;
}

std::string_view NearestKey(const ShortText<>& line) {
  ShortText<> word = FirstWord(line);
  for (std::string_view key : kEveryKey) {
    if (StartsNear(word.view(), key)) return key;
  }
  return {};
}
