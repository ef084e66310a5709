#include "driver/console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "files/failure.h"

namespace {

// The driver's only state besides the program-wide one.
ConsoleColour current_colour = ConsoleColour::kLightGrey;
bool use_colours = false;

void OnBreak(int /*signal*/) { BreakRequested = 1; }

ShortText<> ColourSequence(ConsoleColour colour) {
  // Foreground only: the background stays as the terminal has it.
  return colour == ConsoleColour::kWhite ? ShortText<>("\x1b[97m") : ShortText<>("\x1b[37m");
}

void EndRunIfBreakRequested() {
  if (!BreakRequested) return;
  BreakRequested = 0;
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
  WriteText(Console, "^C");
  WriteLineEnd(Console);
  std::_Exit(kBreakExitStatus);
}

}  // namespace

void PrepareConsole() {
  OpenConsole(Console);
  use_colours = isatty(STDERR_FILENO);
  current_colour = ConsoleColour::kLightGrey;

  struct sigaction action = {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting on a pipe or terminal ends
  sigaction(SIGINT, &action, nullptr);
  // A closed pipe and a file size limit are write failures to report, not
  // reasons to die silently.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void SetConsoleColour(ConsoleColour colour) { current_colour = colour; }

void WriteConsoleStatement(LineEnd line_end, const ShortText<>& first, const ShortText<>& second) {
  // Each statement sets its colour and resets the terminal at its end, so the
  // terminal keeps its own attributes however the run ends.
  if (use_colours) WriteText(Console, ColourSequence(current_colour));
  WriteText(Console, first);
  WriteText(Console, second);
  if (use_colours) WriteText(Console, "\x1b[0m");
  if (line_end == LineEnd::kYes) WriteLineEnd(Console);
  StopOnFailure("console/write");
  EndRunIfBreakRequested();
}
