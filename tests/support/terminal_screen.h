// SPDX-License-Identifier: MIT
// What a real terminal emulator shows for a report: the file, converted from
// code page 437 to UTF-8, is shown in an 80x25 tmux pane on a server of its
// own, and the pane's cells, their attributes and the cursor are read back.
#ifndef KORVENAL_TESTS_SUPPORT_TERMINAL_SCREEN_H_
#define KORVENAL_TESTS_SUPPORT_TERMINAL_SCREEN_H_

#include <string>
#include <vector>

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct ScreenCell {
  std::string glyph = " ";  // one character, UTF-8
  bool bright = false;
  bool blue = false;        // blue background
  bool unexpected = false;  // a foreground colour, another background, or
                            // any attribute but bright
};

struct TerminalScreen {
  // kScreenRows rows of kScreenColumns cells; an empty terminal cell is a
  // blank without attributes.
  std::vector<std::vector<ScreenCell>> rows;
  int cursor_row = 0;     // counted from 1, as the report's positioning does
  int cursor_column = 0;  // counted from 1
  std::string error;      // why the screen could not be read; empty if it was
};

// Parses what `tmux capture-pane -p -e -N` prints for a pane of
// kScreenRows x `columns`: one line per row, with SGR sequences where the
// attributes change (they carry on from one line to the next). Sets `error`
// on anything else.
TerminalScreen ParseCapture(const std::string& capture, int columns = kScreenColumns);

// Shows the code page 437 file `report` in a new detached tmux server (its own
// socket, named after `work_dir`, which also holds the few helper files), on
// a screen first filled with "#" and with the cursor at the top left, waits
// until the pane has taken the whole file, reads the screen and the cursor
// and stops the server. When tmux is missing or misbehaves, `error` says so.
TerminalScreen ShowInTmux(const std::string& report, const std::string& work_dir);

// How a file shown in tmux is encoded: code page 437, converted by iconv's
// table on its way to the pane, or UTF-8, shown as it is.
enum class ShownEncoding { kCp437, kUtf8 };

// ShowInTmux for a file of either encoding, on a pane of kScreenRows x
// `columns`.
TerminalScreen ShowFileInTmux(const std::string& file, const std::string& work_dir,
                              ShownEncoding encoding, int columns);

// A row as text: its glyphs, and one letter per cell for its attributes:
// "B" bright on blue, "b" normal on blue, "*" bright on black, "." normal on
// black, "?" anything else.
std::string GlyphRow(const TerminalScreen& screen, int row);
std::string AttributeRow(const TerminalScreen& screen, int row);

#endif  // KORVENAL_TESTS_SUPPORT_TERMINAL_SCREEN_H_
