// SPDX-License-Identifier: MIT
#include "support/terminal_screen.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "support/run_program.h"

namespace {

// The pane's title once the whole report has gone through it: the show
// script sets it right behind the report, in the same byte stream, so tmux
// has taken every byte of the report by the time it shows this title.
constexpr char kShownTitle[] = "korvenal-report-shown";
constexpr int kShowTimeoutMilliseconds = 15000;

enum class Background { kBlack, kBlue, kOther };

struct Attributes {
  bool bright = false;
  Background background = Background::kBlack;  // black or the terminal's own
  bool foreground_set = false;
  bool styled = false;  // faint, italic, underlined, blinking, reversed, ...

  bool Unexpected() const { return foreground_set || styled || background == Background::kOther; }
};

// Applies one SGR parameter list ("1;44", "0", "") to `attributes`.
bool ApplySgr(const std::string& parameters, Attributes& attributes, std::string& error) {
  std::vector<int> codes;
  std::stringstream list(parameters);
  std::string code;
  while (std::getline(list, code, ';')) codes.push_back(code.empty() ? 0 : std::atoi(code.c_str()));
  if (codes.empty()) codes.push_back(0);
  for (size_t i = 0; i < codes.size(); ++i) {
    int c = codes[i];
    // 38 and 48 take "5;n" or "2;r;g;b" behind them.
    size_t extended = (i + 1 < codes.size() && codes[i + 1] == 2) ? 4 : 2;
    if (c == 0) {
      attributes = Attributes{};
    } else if (c == 1) {
      attributes.bright = true;
    } else if (c == 22) {
      attributes.bright = false;
    } else if (c >= 2 && c <= 9) {
      attributes.styled = true;
    } else if (c >= 23 && c <= 29) {
      attributes.styled = false;
    } else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) {
      attributes.foreground_set = true;
    } else if (c == 38) {
      attributes.foreground_set = true;
      i += extended;
    } else if (c == 39) {
      attributes.foreground_set = false;
    } else if (c == 40 || c == 49) {
      attributes.background = Background::kBlack;
    } else if (c == 44) {
      attributes.background = Background::kBlue;
    } else if ((c >= 41 && c <= 47) || (c >= 100 && c <= 107)) {
      attributes.background = Background::kOther;
    } else if (c == 48) {
      attributes.background = Background::kOther;
      i += extended;
    } else {
      error = "unknown SGR parameter " + std::to_string(c) + " in ESC[" + parameters + "m";
      return false;
    }
  }
  return true;
}

size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

std::string FindInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

void SleepMilliseconds(int milliseconds) {
  timespec pause = {0, milliseconds * 1000000L};
  nanosleep(&pause, nullptr);
}

// One tmux server of its own, stopped when this goes out of scope.
class TmuxServer {
 public:
  TmuxServer(std::string tmux, std::string socket, std::string work_dir)
      : tmux_(std::move(tmux)), socket_(std::move(socket)), work_dir_(std::move(work_dir)) {}
  // tmux leaves its socket file behind when the server is killed.
  ~TmuxServer() {
    std::string socket_path = Display("#{socket_path}");
    Command({"kill-server"});
    if (!socket_path.empty()) unlink(socket_path.c_str());
  }

  RunResult Command(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all = {"-L", socket_, "-f", work_dir_ + "/tmux.conf"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    RunOptions options;
    // A UTF-8 locale, so that tmux reads the converted report as UTF-8, and
    // no outer tmux to be confused with.
    options.environment = {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm"}, {"TMUX", ""}};
    options.timeout_seconds = 10;
    return RunProgram(tmux_, all, work_dir_, options);
  }

  // The output of `display -p` for `format`, without its line end.
  std::string Display(const std::string& format) const {
    std::string shown =
        Command({"display-message", "-p", "-t", "korvenal", format}).standard_output;
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    return shown;
  }

 private:
  std::string tmux_;
  std::string socket_;
  std::string work_dir_;
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The server's configuration, the screen's filling and the script the pane
// runs. The script prints nothing after the report but the title sequence.
bool WriteHelperFiles(const std::string& work_dir, int columns, std::string& error) {
  const std::pair<const char*, std::string> files[] = {
      {"tmux.conf",
       "set -g status off\n"  // all 25 rows belong to the pane
       "set -g default-terminal screen\n"
       "set -g remain-on-exit on\n"},  // a failing script can still be seen
      {"fill.txt", std::string(static_cast<size_t>(kScreenRows * columns), '#')},
      {"show.sh",
       // tmux, like xterm, leaves the cursor in place on ESC[2J; the report
       // expects it at the top left, where a terminal that homes on clearing
       // puts it, so the filled screen hands over with the cursor there.
       "cat fill.txt\n"
       "printf '\\033[H'\n"
       "if [ \"$2\" = utf8 ]; then cat \"$1\"; else iconv -f CP437 -t UTF-8 \"$1\"; fi || exit 1\n"
       "printf '\\033]2;%s\\033\\\\' " +
           std::string(kShownTitle) +
           "\n"
           "exec sleep 600\n"},
  };
  for (const auto& [name, content] : files) {
    std::ofstream out(work_dir + "/" + name, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
      error = "cannot write " + work_dir + "/" + name;
      return false;
    }
  }
  return true;
}

}  // namespace

TerminalScreen ParseCapture(const std::string& capture, int columns) {
  TerminalScreen screen;
  screen.rows.assign(kScreenRows, std::vector<ScreenCell>(static_cast<size_t>(columns)));
  Attributes attributes;
  int row = 0;
  int column = 0;
  for (size_t at = 0; at < capture.size();) {
    unsigned char byte = static_cast<unsigned char>(capture[at]);
    std::string where = " in row " + std::to_string(row + 1);
    if (byte == '\n') {
      ++row;
      column = 0;
      ++at;
      continue;
    }
    if (row >= kScreenRows) {
      screen.error = "more than " + std::to_string(kScreenRows) + " rows captured";
      return screen;
    }
    if (byte == 0x1B) {
      // A control sequence: ESC "[", parameters, one final byte.
      size_t end = at + 2;
      while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7E)) ++end;
      if (at + 1 >= capture.size() || capture[at + 1] != '[' || end >= capture.size() ||
          capture[end] != 'm') {
        screen.error = "unexpected escape sequence" + where;
        return screen;
      }
      if (!ApplySgr(capture.substr(at + 2, end - at - 2), attributes, screen.error)) {
        screen.error += where;
        return screen;
      }
      at = end + 1;
      continue;
    }
    size_t length = Utf8Length(byte);
    if (byte < 0x20 || length == 0 || at + length > capture.size()) {
      screen.error = "unexpected byte " + std::to_string(byte) + where;
      return screen;
    }
    if (column >= columns) {
      screen.error = "more than " + std::to_string(columns) + " cells" + where;
      return screen;
    }
    screen.rows[row][column++] = {capture.substr(at, length), attributes.bright,
                                  attributes.background == Background::kBlue,
                                  attributes.Unexpected()};
    at += length;
  }
  return screen;
}

TerminalScreen ShowInTmux(const std::string& report, const std::string& work_dir) {
  return ShowFileInTmux(report, work_dir, ShownEncoding::kCp437, kScreenColumns);
}

TerminalScreen ShowFileInTmux(const std::string& report, const std::string& work_dir,
                              ShownEncoding encoding, int columns) {
  TerminalScreen failed;
  std::string tmux = FindInPath("tmux");
  if (tmux.empty()) {
    failed.error =
        "tmux is not installed (not found in PATH). The screen check shows the report on a "
        "real terminal emulator and cannot run without one: install the tmux package "
        "(tools/install-deps does).";
    return failed;
  }
  if (!WriteHelperFiles(work_dir, columns, failed.error)) return failed;

  // A socket of its own for every screen shown, so parallel tests never
  // share a server.
  static int shown = 0;
  std::string socket = "korvenal-" + std::to_string(getpid()) + "-" + std::to_string(++shown);
  TmuxServer server(tmux, socket, work_dir);
  RunResult started = server.Command(
      {"new-session", "-d", "-s", "korvenal", "-x", std::to_string(columns), "-y",
       std::to_string(kScreenRows), "-c", work_dir,
       "sh show.sh " + Quoted(report) + (encoding == ShownEncoding::kUtf8 ? " utf8" : " cp437")});
  if (started.exit_status != 0) {
    failed.error = "tmux new-session failed: " + started.console;
    return failed;
  }
  std::string size =
      server.Display("#{window_width}x#{window_height} #{pane_width}x#{pane_height}");
  std::string wanted = std::to_string(columns) + "x" + std::to_string(kScreenRows);
  if (size != wanted + " " + wanted) {
    failed.error = "the tmux window and pane are not " + wanted + " but " + size;
    return failed;
  }

  for (int waited = 0;; waited += 10) {
    std::string state = server.Display("#{pane_dead} #{pane_title}");
    if (state == std::string("0 ") + kShownTitle) break;
    if (state.rfind("1 ", 0) == 0 || waited >= kShowTimeoutMilliseconds) {
      failed.error = "the pane did not show the whole report (pane dead, title: " + state +
                     "); it shows:\n" +
                     server.Command({"capture-pane", "-p", "-t", "korvenal"}).standard_output;
      return failed;
    }
    SleepMilliseconds(10);
  }

  TerminalScreen screen = ParseCapture(
      server.Command({"capture-pane", "-p", "-e", "-N", "-t", "korvenal"}).standard_output,
      columns);
  std::stringstream cursor(server.Display("#{cursor_y} #{cursor_x}"));
  if (!(cursor >> screen.cursor_row >> screen.cursor_column) && screen.error.empty()) {
    screen.error = "tmux did not report the cursor";
  }
  ++screen.cursor_row;
  ++screen.cursor_column;
  return screen;
}

std::string GlyphRow(const TerminalScreen& screen, int row) {
  std::string glyphs;
  for (const ScreenCell& cell : screen.rows.at(row - 1)) glyphs += cell.glyph;
  return glyphs;
}

std::string AttributeRow(const TerminalScreen& screen, int row) {
  std::string letters;
  for (const ScreenCell& cell : screen.rows.at(row - 1)) {
    if (cell.unexpected) {
      letters += '?';
    } else if (cell.blue) {
      letters += cell.bright ? 'B' : 'b';
    } else {
      letters += cell.bright ? '*' : '.';
    }
  }
  return letters;
}
