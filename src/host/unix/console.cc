// SPDX-License-Identifier: MIT
// The console and the break key of the host seam on POSIX systems: the
// console is the standard error, shown as UTF-8 with LF line ends, coloured
// with ANSI sequences only on a terminal; the break key is SIGINT.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/end_run.h"
#include "host/host.h"
#include "host/unix/ending_signals.h"
#include "host/unix/unix_host.h"
#include "host/unix/write_target.h"
#include "text/cp437.h"

namespace {

// Set by the break key's handler, taken by HostTakeBreak.
volatile std::sig_atomic_t break_requested = 0;
bool console_is_terminal = false;

// The console's colour: the one its last statement was shown in.
uint8_t console_colour = kHostConsoleStartColour;

void OnBreak(int /*signal*/) { break_requested = 1; }

// Gathers what one console statement shows and writes it in as few calls as
// its size allows. The console never fails: what it refuses is lost.
class ConsoleWriter {
 public:
  ~ConsoleWriter() { Flush(); }

  void Add(std::string_view bytes) {
    for (char c : bytes) AddByte(c);
  }
  void AddCp437(std::string_view text) {
    for (char c : text) {
      if (length_ + 3 > sizeof buffer_) Flush();
      length_ += Cp437ToUtf8(static_cast<unsigned char>(c), buffer_ + length_);
    }
  }

 private:
  void AddByte(char c) {
    if (length_ == sizeof buffer_) Flush();
    buffer_[length_++] = c;
  }
  void Flush() {
    const char* next = buffer_;
    while (length_ > 0) {
      ssize_t put = write(STDERR_FILENO, next, length_);
      if (put < 0 && RetryAfterInterrupt(errno)) continue;
      if (put <= 0) break;
      next += put;
      length_ -= static_cast<size_t>(put);
    }
    length_ = 0;
  }

  char buffer_[1024];
  size_t length_ = 0;
};

// The ANSI foreground of a palette colour: 0-7 plain, 8-15 bright.
void AddForeground(ConsoleWriter& writer, uint8_t colour) {
  char sequence[] = "\x1b[30m";
  if (colour >= 8) sequence[2] = '9';
  sequence[3] = static_cast<char>('0' + colour % 8);
  writer.Add(sequence);
}

}  // namespace

void ArmUnlessIgnored(int signal, const struct sigaction& action) {
  struct sigaction current;
  if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  sigaction(signal, &action, nullptr);
}

void HostPrepareConsole() {
  console_is_terminal = isatty(STDERR_FILENO);
  console_colour = kHostConsoleStartColour;
  struct sigaction action = {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting on a pipe or terminal ends
  ArmUnlessIgnored(SIGINT, action);
  ArmEndingSignals();
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void HostShowOnConsole(std::string_view text, uint8_t colour, LineEnd line_end) {
  console_colour = colour;
  ConsoleWriter writer;
  // Each statement sets its colour and resets the terminal at its end, so the
  // terminal keeps its own attributes however the run ends.
  if (console_is_terminal) AddForeground(writer, colour);
  writer.AddCp437(text);
  if (console_is_terminal) writer.Add("\x1b[0m");
  if (line_end == LineEnd::kYes) writer.Add("\n");
}

bool HostTakeBreak() {
  if (!break_requested) return false;
  break_requested = 0;
  return true;
}

void HostEndRunForBreak() {
  break_requested = 0;
  HostDiscardTypeAhead();
  HostShowOnConsole("^C", console_colour, LineEnd::kYes);
  EndRun(ExitStatus::kBreak);
}

void HostDiscardTypeAhead() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void ResetHostState() {
  break_requested = 0;
  console_is_terminal = false;
  console_colour = kHostConsoleStartColour;
  ResetFileCalls();
  ResetWrittenInPlace();
}
