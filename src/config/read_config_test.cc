// SPDX-License-Identifier: MIT
#include "config/read_config.h"

#include <string>

#include "console/console.h"
#include "files/failure.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"
#include "watch/phase_watch.h"

namespace {

// One configuration file and the two names it must leave behind. The expected names are written as
// stored: upper-cased, without leading blanks and cut to 79 characters.
struct ConfigCase {
  const char* label;
  std::string file;
  std::string dir_file;
  std::string ansi_file;
};

// Runs through the alphabet again and again instead of repeating one letter, so a value that
// starts at the wrong character differs from the expected one even when its length is right.
std::string Letters(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = UpperChar(c);
  return text;
}

TEST(ReadConfig, SetsBothNamesByTheRulesOfTheFile) {
  // Ten blanks and these 75 letters make 85 characters, more than the 79 a name holds. Cutting
  // before the blanks are removed would lose the last 6 letters.
  const std::string name75 = Letters(75);
  const std::string name90 = Letters(90);
  // A string and not a char, because adding a char to a literal would move the literal's pointer
  // instead of joining text.
  const std::string ctrl_z(1, kCtrlZ);
  // The two long-line rows turn on the 255 characters kept of a line. After 250 x's only 5
  // characters of "DIRFILE:" remain, so no key is found; after 240 x's the 8-character key ends at
  // 248 and leaves 7 for the value, "ABCDEFG".
  const ConfigCase cases[] = {
      {"empty file", "", "", ""},
      {"comments only", "/ settings\r\n/ more\r\n", "", ""},
      {"example with comment and empty line",
       "/ settings\r\n\r\nDIRFILE: c:\\bbs\\areas.lst\r\nANSIFILE:c:\\bbs\\topdl.ans\r\n",
       "C:\\BBS\\AREAS.LST", "C:\\BBS\\TOPDL.ANS"},
      {"lower-case key", "dirfile:list.txt\r\n", "LIST.TXT", ""},
      {"blanks after the key removed", "DIRFILE:     X\r\n", "X", ""},
      {"blanks-only value", "DIRFILE:X\r\nDIRFILE:    \r\n", "", ""},
      {"inner and trailing blanks and tabs kept", "ANSIFILE:a b  \r\nDIRFILE: \tx\r\n", "\tX",
       "A B  "},
      {"blank then slash is a setting", " /DIRFILE:X\r\n", "X", ""},
      {"slash line with a key is a comment", "/DIRFILE:X\r\n/ANSIFILE:Y\r\n", "", ""},
      {"both keys, DIRFILE first", "DIRFILE:A ANSIFILE:B\r\n", "A ANSIFILE:B", "B"},
      {"both keys, ANSIFILE first", "ANSIFILE:B DIRFILE:A\r\n", "A", "B DIRFILE:A"},
      {"key inside other text", "XDIRFILE:Y\r\n", "Y", ""},
      {"first occurrence in a line counts", "DIRFILE:A DIRFILE:B\r\n", "A DIRFILE:B", ""},
      {"last line wins", "DIRFILE:A\r\nANSIFILE:C\r\nDIRFILE:B\r\n", "B", "C"},
      {"bare key empties again", "DIRFILE:A\r\nANSIFILE:C\r\nDIRFILE:\r\n", "", "C"},
      {"10 blanks and a 75-character name keep the whole name",
       "DIRFILE:" + std::string(10, ' ') + name75 + "\r\n", Upper(name75), ""},
      {"value longer than 79 after the blanks is cut to 79", "ANSIFILE:   " + name90 + "\r\n", "",
       Upper(name90.substr(0, 79))},
      {"key beyond the first 255 characters not found", std::string(250, 'x') + "DIRFILE:A\r\n", "",
       ""},
      {"value cut where its line is cut",
       std::string(240, 'x') + "DIRFILE:abcdefghij\r\nANSIFILE:Z\r\n", "ABCDEFG", "Z"},
      {"LF-only file is one line", "dirfile:a\nansifile:b\n", "A\nANSIFILE:B\n", "B\n"},
      {"CR-only line ends", "DIRFILE:A\rANSIFILE:B\r", "A", "B"},
      {"Ctrl-Z ends the text", "DIRFILE:A\r\n" + ctrl_z + "DIRFILE:B\r\n", "A", ""},
  };
  for (const ConfigCase& row : cases) {
    TempDir dir;
    dir.Write("KORVENAL.CFG", row.file);
    // ReadConfig opens the file by its bare name, so the row's directory must be the current one.
    // Declared after dir, this object is destroyed before it.
    ScopedWorkingDirectory in_dir(dir.path());
    // ReadConfig assigns a name only when a line holds its key, so a name left by the row before
    // would show up in rows that expect an empty one.
    ResetProgramState();
    ReadConfig();
    EXPECT_EQ(DirFile.view(), row.dir_file) << row.label;
    EXPECT_EQ(AnsiFile.view(), row.ansi_file) << row.label;
    EXPECT_EQ(PendingFailure, 0) << row.label;
    EXPECT_EQ(ConfigFile.mode, FileMode::kClosed) << row.label;
  }
}

// Each view's name as a row expects it, in the order the views are written:
// text, UTF-8, HTML, JSON; and which of them were too long.
struct ViewsCase {
  const char* label;
  std::string file;
  // Indexed by the numeric value of ViewKind, so the order of the enumerators and of each row's
  // names must agree.
  std::string names[kViewKinds];
  std::string too_long;  // the keys of the names cut to 79, one a blank
  std::string dir_file;
  std::string ansi_file;
};

// Each key is followed by a blank, the last one too, so a single cut name gives "UTF8FILE: " and
// none gives an empty string.
std::string ViewsTooLong() {
  std::string keys;
  for (ViewKind kind : kAllViews) {
    if (ViewNameOf(kind).too_long) keys += std::string(ViewKey(kind)) + " ";
  }
  return keys;
}

TEST(ReadConfig, SetsTheViewsNamesByTheRulesOfTheTwoKeys) {
  const std::string name90 = Letters(90);
  // Each key is searched for in the same whole line, so values may overlap: TEXTFILE's takes in
  // the HTMLFILE and DIRFILE keys behind it. Name and mark are set together, which is why the
  // 1-character "y" clears the mark that 90 letters had set.
  const ViewsCase cases[] = {
      {"no view key", "DIRFILE:a\r\nANSIFILE:b\r\n", {"", "", "", ""}, "", "A", "B"},
      {"all four, any case, after any text",
       "textfile: t.txt\r\nx Utf8File:u.utf\r\nHTMLFILE:  h.htm\r\n/ JSONFILE:nope\r\n"
       "--jsonfile:j.json\r\n",
       {"T.TXT", "U.UTF", "H.HTM", "J.JSON"},
       "",
       "",
       ""},
      {"last line wins, an empty value names no view",
       "TEXTFILE:a\r\nJSONFILE:b\r\nTEXTFILE:\r\nJSONFILE:   \r\nTEXTFILE:c\r\n",
       {"C", "", "", ""},
       "",
       "",
       ""},
      {"a view's line sets neither of the two names",
       "ANSIFILE:r\r\nTEXTFILE:t\r\nUTF8FILE:u\r\nHTMLFILE:h\r\nJSONFILE:j\r\n",
       {"T", "U", "H", "J"},
       "",
       "",
       "R"},
      {"keys of one line each take the rest of it",
       "TEXTFILE:a HTMLFILE:b DIRFILE:c\r\n",
       {"A HTMLFILE:B DIRFILE:C", "", "B DIRFILE:C", ""},
       "",
       "C",
       ""},
      {"a value longer than 79 is cut and marked",
       "UTF8FILE:" + name90 + "\r\nHTMLFILE:x\r\n",
       {"", Upper(name90.substr(0, 79)), "X", ""},
       "UTF8FILE: ",
       "",
       ""},
      {"a shorter value later clears the mark",
       "HTMLFILE:" + name90 + "\r\nHTMLFILE:y\r\n",
       {"", "", "Y", ""},
       "",
       "",
       ""},
  };
  for (const ViewsCase& row : cases) {
    TempDir dir;
    dir.Write("KORVENAL.CFG", row.file);
    ScopedWorkingDirectory in_dir(dir.path());
    ResetProgramState();
    ReadConfig();
    for (ViewKind kind : kAllViews) {
      EXPECT_EQ(ViewNameOf(kind).name.view(), row.names[static_cast<int>(kind)])
          << row.label << ": " << ViewKey(kind);
    }
    EXPECT_EQ(ViewsTooLong(), row.too_long) << row.label;
    EXPECT_EQ(DirFile.view(), row.dir_file) << row.label;
    EXPECT_EQ(AnsiFile.view(), row.ansi_file) << row.label;
  }
}

// What ReadConfig told its watcher, an event a line.
std::string watched;

// Empties the record as well, so each row has to call this anew before ReadConfig. The callbacks
// capture nothing and share their text through the variable above.
PhaseWatcher RecordingWatcher() {
  watched.clear();
  return PhaseWatcher{.config_line_read =
                          [](const ConfigLineSeen& seen) {
                            watched += std::to_string(seen.number) + " [" +
                                       std::string(seen.line.view()) + "]" +
                                       (seen.line_feed_inside ? " LF" : "") +
                                       (seen.sets_dir_file ? " DIRFILE" : "") +
                                       (seen.sets_ansi_file ? " ANSIFILE" : "");
                            // Views are added in the order of kAllViews, not of the line:
                            // "jsonfile:j TEXTFILE:t" is recorded as " TEXTFILE: JSONFILE:". Their
                            // keys keep the colon, unlike the two names before them.
                            for (ViewKind kind : kAllViews) {
                              if ((seen.sets_views & ViewBit(kind)) != 0) {
                                watched += " " + std::string(ViewKey(kind));
                              }
                            }
                            watched += "\n";
                          },
                      .config_read = [] { watched += "read\n"; }};
}

// Every line, as read and before the names it sets are upper-cased, then the
// end once the file is closed.
TEST(ReadConfig, TellsItsWatcherEveryLineAndThenTheEnd) {
  struct Case {
    const char* label;
    std::string file;
    std::string events;
  };
  // Comments and empty lines are reported and numbered too, only without keys. A lone LF ends no
  // line, so it stays inside the recorded text and adds the LF mark.
  const Case cases[] = {
      {"empty file", "", "read\n"},
      {"comment, empty line and both keys",
       "/ dirfile:x\r\n\r\ndirfile: a.lst ANSIFILE:b\r\nAnsiFile:c\r\n",
       "1 [/ dirfile:x]\n2 []\n3 [dirfile: a.lst ANSIFILE:b] DIRFILE ANSIFILE\n"
       "4 [AnsiFile:c] ANSIFILE\nread\n"},
      {"an LF of its own", "DIRFILE:a\nb\r\n", "1 [DIRFILE:a\nb] LF DIRFILE\nread\n"},
      {"the views' keys", "jsonfile:j TEXTFILE:t\r\n/ HTMLFILE:h\r\nUTF8FILE:\r\n",
       "1 [jsonfile:j TEXTFILE:t] TEXTFILE: JSONFILE:\n2 [/ HTMLFILE:h]\n3 [UTF8FILE:] UTF8FILE:\n"
       "read\n"},
  };
  for (const Case& row : cases) {
    TempDir dir;
    dir.Write("KORVENAL.CFG", row.file);
    ScopedWorkingDirectory in_dir(dir.path());
    ResetProgramState();
    PhaseWatch = RecordingWatcher();
    ReadConfig();
    EXPECT_EQ(watched, row.events) << row.label;
    EXPECT_EQ(ConfigFile.mode, FileMode::kClosed) << row.label;
  }
  // The watcher is global: left in place, it would go on recording in whatever test reads a
  // configuration next.
  ResetPhaseWatch();
}

TEST(ReadConfigDeathTest, ConfigurationThatCannotBeOpenedEndsTheRun) {
  struct Case {
    const char* label;
    bool as_directory;
  };
  // A directory of that name exists but cannot be read as a file, and must end in the same message
  // as a missing one.
  for (const Case& row : {Case{"missing", false}, Case{"a directory", true}}) {
    TempDir dir;
    if (row.as_directory) dir.MakeDir("KORVENAL.CFG");
    // A valid file one level down, which must not be picked up: only the current directory counts.
    dir.Write("elsewhere/KORVENAL.CFG", "DIRFILE:X\r\n");
    ScopedWorkingDirectory in_dir(dir.path());
    // The statement runs in a child process, so the exit does not end the test program. Eq
    // compares everything written to standard error, so further output would fail the row.
    EXPECT_EXIT(
        {
          ResetProgramState();
          PrepareConsole();
          ReadConfig();
        },
        testing::ExitedWithCode(1), testing::Eq("Error: KORVENAL.CFG not found!\n"))
        << row.label;
  }
}

}  // namespace
