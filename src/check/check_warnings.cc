// SPDX-License-Identifier: MIT
#include "check/check_warnings.h"

#include "console/plain_output.h"

namespace {

// Tallies the warnings of a check by kind while the files are read, then prints those of one file
// as sentences. NoteWarning only records line numbers; ShowWarnings later picks the kinds about
// the asked file, sorts them and joins each tally with its fixed text. The enum's value is the
// index into both the tallies and the texts, so a new kind needs its text at the same place, and
// kSameDirectory has to stay the last one. The tallies are static and last until
// ResetCheckWarnings.
constexpr int kKinds = static_cast<int>(CheckWarning::kSameDirectory) + 1;
// A warning names this many of its lines and counts the rest.
constexpr int kLinesShown = 8;

// The count goes on past kLinesShown, while the two arrays keep the first eight notes only, so
// index them below the smaller of both numbers. An entry of `earlier` belongs to the line at the
// same index.
struct Tally {
  uint32_t count = 0;
  uint32_t lines[kLinesShown] = {};
  uint32_t earlier[kLinesShown] = {};
};
Tally tallies[kKinds];

struct WarningText {
  WarnedFile about;
  std::string_view what;    // behind "FILE, line N: "
  std::string_view advice;  // behind it, after a blank; "%" stands for the file
};

// In the order of CheckWarning.
constexpr WarningText kTexts[kKinds] = {
    {WarnedFile::kConfig,
     "line feeds (LF) without carriage returns, so the file reads as one line and "
     "a comment or the first key swallows the rest.",
     "Convert it to CR LF line ends: unix2dos % (or sed -i 's/$/\\r/' %)."},
    {WarnedFile::kConfig, "a tab inside the line; a value keeps it as part of the name.",
     "Use blanks instead."},
    {WarnedFile::kConfig,
     "a UTF-8 byte order mark (\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90) at the start, read as part "
     "of the first line.",
     "Save the file without it, as plain text."},
    {WarnedFile::kConfig, "no key, so the line sets nothing.",
     "A comment starts with /; the keys are DIRFILE: and ANSIFILE:."},
    {WarnedFile::kConfig, "no key, so the line sets nothing.", "Did you mean DIRFILE:?"},
    {WarnedFile::kConfig, "no key, so the line sets nothing.", "Did you mean ANSIFILE:?"},
    {WarnedFile::kConfig,
     "the view's name leads to the file of the report or of a view written before it (the line "
     "in brackets), so a run refuses it and writes nothing.",
     "Give each view a file of its own."},
    {WarnedFile::kList,
     "line feeds (LF) without carriage returns, so the list reads as one line: one directory.",
     "Convert it to CR LF line ends: unix2dos % (or sed -i 's/$/\\r/' %)."},
    {WarnedFile::kList,
     "a tab inside the line; only blanks separate the name from the path, so the tab is part "
     "of the name or the path.",
     "Use blanks instead."},
    {WarnedFile::kList,
     "a UTF-8 byte order mark (\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90) at the start, which becomes "
     "part of the first name.",
     "Save the file without it, as plain text."},
    {WarnedFile::kList,
     "no drive colon, so the path is taken from the line's first character (its name).",
     "Put a drive letter before the path, also before a host path such as "
     "C:/srv/files/games; --drive maps the letter of a moved tree."},
    {WarnedFile::kList, "the name is longer than 45 characters; the report shows its first 45.",
     ""},
    {WarnedFile::kList, "the counter file name is too long to open; the directory counts 0.",
     "Shorten the path."},
    {WarnedFile::kList,
     "the downloads add up to more than 65535 and are kept modulo 65536 (the line above says "
     "how many were counted).",
     ""},
    {WarnedFile::kList,
     "no such directory on this host, so the line counts 0; the list above shows how far its "
     "path was found.",
     ""},
    {WarnedFile::kList, "no counter file (DESCRIPT.ION) in the directory, so the line counts 0.",
     ""},
    {WarnedFile::kList,
     "names the same directory as an earlier line, so it is counted and shown twice.", ""},
};

void AppendLines(const Tally& tally, bool with_earlier) {
  PlainAppend(tally.count == 1 ? "line " : "lines ");
  uint32_t shown = tally.count < kLinesShown ? tally.count : kLinesShown;
  for (uint32_t i = 0; i < shown; ++i) {
    if (i > 0) PlainAppend(i + 1 == tally.count ? " and " : ", ");
    PlainAppendNumber(tally.lines[i], 0);
    if (with_earlier) {
      PlainAppend(" (as line ");
      PlainAppendNumber(tally.earlier[i], 0);
      PlainAppend(")");
    }
  }
  if (tally.count > shown) {
    PlainAppend(" and ");
    PlainAppendNumber(tally.count - shown, 0);
    PlainAppend(" more");
  }
}

void AppendAdvice(std::string_view advice, std::string_view file) {
  // Each pass prints the text up to a mark, then the name, and drops both from the advice, so a
  // text with two marks gets the name twice. The inserted name is not searched, so a "%" in it
  // stays as it is.
  for (size_t mark; (mark = advice.find('%')) != std::string_view::npos;) {
    PlainAppend(advice.substr(0, mark));
    PlainAppendHost(file.empty() ? "FILE" : file);
    advice.remove_prefix(mark + 1);
  }
  PlainAppend(advice);
}

// The kinds noted about `about`, ordered by their first lines (stable, so
// kinds that begin on one line keep their order); returns how many. The
// lines are read in order, so a kind's first line is its first noted.
int KindsInLineOrder(WarnedFile about, int (&order)[kKinds]) {
  int noted = 0;
  for (int kind = 0; kind < kKinds; ++kind) {
    if (tallies[kind].count == 0 || kTexts[kind].about != about) continue;
    int at = noted++;
    for (; at > 0 && tallies[order[at - 1]].lines[0] > tallies[kind].lines[0]; --at) {
      order[at] = order[at - 1];
    }
    order[at] = kind;
  }
  return noted;
}

}  // namespace

void NoteWarning(CheckWarning kind, uint32_t line, uint32_t earlier) {
  Tally& tally = tallies[static_cast<int>(kind)];
  // The count is also the next free index, so it rises only after the stores. From the ninth note
  // on nothing but the count changes. A line noted twice for one kind is counted and listed twice.
  if (tally.count < kLinesShown) {
    tally.lines[tally.count] = line;
    tally.earlier[tally.count] = earlier;
  }
  ++tally.count;
}

int WarningCount() {
  int count = 0;
  // The comparison adds 1 or 0, so a kind noted for twenty lines still adds 1. Kinds about both
  // files are included.
  for (const Tally& tally : tallies) count += tally.count > 0;
  return count;
}

void ShowWarnings(WarnedFile about, std::string_view file) {
  int order[kKinds];
  int shown = KindsInLineOrder(about, order);
  bool any = false;
  for (int i = 0; i < shown; ++i) {
    int kind = order[i];
    const Tally& tally = tallies[kind];
    const WarningText& text = kTexts[kind];
    // Printed with the first warning rather than before the loop, so that a file without warnings
    // gets no heading.
    if (!any) {
      PlainEndLine();
      PlainAppend("Warnings:");
      PlainEndLine();
      any = true;
    }
    PlainAppend("  ");
    PlainAppend(file.empty() ? "the standard input" : file);
    PlainAppend(", ");
    AppendLines(tally, kind == static_cast<int>(CheckWarning::kSameDirectory) ||
                           kind == static_cast<int>(CheckWarning::kConfigSameFile));
    PlainAppend(": ");
    PlainAppend(text.what);
    if (!text.advice.empty()) {
      PlainAppend(" ");
      AppendAdvice(text.advice, file);
    }
    PlainEndLine(4);
  }
}

void ResetCheckWarnings() {
  for (Tally& tally : tallies) tally = Tally{};
}
