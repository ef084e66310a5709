// SPDX-License-Identifier: MIT
// The console: the user's screen, reached through the host seam. Its text is
// code page 437, shown in the host's own text; colours appear only where the
// console can show them.
#ifndef KORVENAL_CONSOLE_CONSOLE_H_
#define KORVENAL_CONSOLE_CONSOLE_H_

#include <cstdint>

#include "text/line_end.h"
#include "text/short_text.h"

// Colour numbers of the 16-colour text palette.
enum class ConsoleColour : uint8_t { kLightGrey = 7, kWhite = 15 };

// Readies the console and arms the break key; a closed pipe or an exceeded
// file size limit becomes a write failure instead of a silent death.
void PrepareConsole();

// Applies to every later console write statement.
void SetConsoleColour(ConsoleColour colour);

// One console write statement: the texts in the current colour, then a line
// end if asked. Afterwards a break by the user, if one came, echoes "^C" and
// ends the run with exit status 255. Never fails.
void WriteConsoleStatement(LineEnd line_end, const ShortText<>& first,
                           const ShortText<>& second = ShortText<>());

// Back to light grey, as at the start of a run.
void ResetConsole();

#endif  // KORVENAL_CONSOLE_CONSOLE_H_
