// The console: the user's screen, reached through the standard error so that
// the report can go to the standard output unmixed. Its text is code page 437,
// shown converted to UTF-8; colours are produced only on a terminal.
#ifndef KORVENAL_DRIVER_CONSOLE_H_
#define KORVENAL_DRIVER_CONSOLE_H_

#include <cstdint>

#include "files/text_file.h"
#include "text/short_text.h"

// Colour numbers of the 16-colour text palette.
enum class ConsoleColour : uint8_t { kLightGrey = 7, kWhite = 15 };

enum class LineEnd : bool { kNo, kYes };

extern TextFile Console;

// Attaches the console, arms the break key (SIGINT) and makes a closed pipe or
// an exceeded file size limit a write failure instead of a silent death.
void PrepareConsole();

// Applies to every later console write statement.
void SetConsoleColour(ConsoleColour colour);

// One console write statement: the texts in the current colour, then a line
// end if asked. Afterwards a break by the user, if one came, echoes "^C" and
// ends the run with exit status 255.
void WriteConsoleStatement(LineEnd line_end, const ShortText<>& first,
                           const ShortText<>& second = ShortText<>());

#endif  // KORVENAL_DRIVER_CONSOLE_H_
