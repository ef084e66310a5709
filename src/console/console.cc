// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <cstring>

#include "host/host.h"

namespace {

ConsoleColour current_colour = ConsoleColour::kLightGrey;

void Show(std::string_view text, LineEnd line_end) {
  HostShowOnConsole(text, static_cast<uint8_t>(current_colour), line_end);
}

}  // namespace

void PrepareConsole() {
  HostPrepareConsole();
  current_colour = ConsoleColour::kLightGrey;
}

void SetConsoleColour(ConsoleColour colour) { current_colour = colour; }

void WriteConsoleStatement(LineEnd line_end, const ShortText<>& first, const ShortText<>& second) {
  // One piece for the host, so that a statement reaches the screen whole.
  char statement[2 * kMaxTextLength];
  std::memcpy(statement, first.data(), static_cast<size_t>(first.length()));
  std::memcpy(statement + first.length(), second.data(), static_cast<size_t>(second.length()));
  Show({statement, static_cast<size_t>(first.length() + second.length())}, line_end);
  // The host's end for the break shows "^C" in the colour just used.
  if (HostTakeBreak()) HostEndRunForBreak();
}

void ResetConsole() { current_colour = ConsoleColour::kLightGrey; }
