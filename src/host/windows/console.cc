// SPDX-License-Identifier: MIT
// The console and the break key of the host seam on Windows. The console is
// the standard error: on a real console the code page 437 text is shown as
// UTF-16 (WriteConsoleW) in the palette colour on the background found at
// start, which is restored after every statement; anywhere else it is the
// same UTF-8 text with LF line ends as on POSIX hosts. The break key is
// Ctrl-C (or Ctrl-Break), reported by the system on a thread of its own.
#include <windows.h>

#include <atomic>

#include "host/end_run.h"
#include "host/host.h"
#include "host/windows/windows_host.h"
#include "text/cp437.h"

namespace {

// Set by the break key's handler, taken by HostTakeBreak.
std::atomic<bool> break_requested{false};
std::atomic<bool> waiting{false};
bool console_is_real = false;
WORD original_attributes = 0;

// The console's colour: the one its last statement was shown in. The break
// may be seen on the system's thread for it.
std::atomic<uint8_t> console_colour{kHostConsoleStartColour};

void ShowBreakEcho();

// Ends the run from whichever thread sees the break; the main thread may be
// stuck in a wait that nothing else ends.
[[noreturn]] void EndByBreak() {
  ShowBreakEcho();
  EndRun(ExitStatus::kBreak);
}

BOOL WINAPI OnBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  break_requested = true;
  if (waiting) EndByBreak();
  return TRUE;
}

HANDLE ErrorHandle() { return GetStdHandle(STD_ERROR_HANDLE); }

// Writes all of `size` bytes to the standard error; what it refuses is lost.
void WriteBytes(const char* bytes, size_t size) {
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(ErrorHandle(), bytes, static_cast<DWORD>(size), &put, nullptr) || put == 0) {
      return;
    }
    bytes += put;
    size -= put;
  }
}

void ShowAsUtf8(std::string_view text, LineEnd line_end) {
  char converted[1024];
  size_t length = 0;
  for (char c : text) {
    if (length + 3 > sizeof converted) {
      WriteBytes(converted, length);
      length = 0;
    }
    length += Cp437ToUtf8(static_cast<unsigned char>(c), converted + length);
  }
  if (line_end == LineEnd::kYes) converted[length++] = '\n';
  WriteBytes(converted, length);
}

void ShowOnRealConsole(std::string_view text, uint8_t colour, LineEnd line_end) {
  wchar_t wide[512];
  DWORD length = 0;
  auto flush = [&] {
    DWORD written = 0;
    if (length > 0) WriteConsoleW(ErrorHandle(), wide, length, &written, nullptr);
    length = 0;
  };
  SetConsoleTextAttribute(ErrorHandle(), static_cast<WORD>((original_attributes & 0xF0) | colour));
  for (char c : text) {
    if (length + 2 > sizeof wide / sizeof wide[0]) flush();
    wide[length++] = static_cast<wchar_t>(Cp437ToUnicode(static_cast<unsigned char>(c)));
  }
  if (line_end == LineEnd::kYes) {
    wide[length++] = L'\r';
    wide[length++] = L'\n';
  }
  flush();
  SetConsoleTextAttribute(ErrorHandle(), original_attributes);
}

void ShowBreakEcho() {
  HostDiscardTypeAhead();
  HostShowOnConsole("^C", console_colour, LineEnd::kYes);
}

}  // namespace

void BeginBreakableWait() {
  waiting = true;
  if (break_requested) EndByBreak();
}

void EndBreakableWait() { waiting = false; }

void HostPrepareConsole() {
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  console_is_real =
      GetConsoleMode(ErrorHandle(), &mode) && GetConsoleScreenBufferInfo(ErrorHandle(), &info);
  if (console_is_real) original_attributes = info.wAttributes;
  console_colour = kHostConsoleStartColour;
  SetConsoleCtrlHandler(OnBreak, TRUE);
}

void HostShowOnConsole(std::string_view text, uint8_t colour, LineEnd line_end) {
  console_colour = colour;
  if (console_is_real) {
    ShowOnRealConsole(text, colour, line_end);
  } else {
    ShowAsUtf8(text, line_end);
  }
}

bool HostTakeBreak() { return break_requested.exchange(false); }

void HostEndRunForBreak() {
  break_requested = false;
  EndByBreak();
}

void HostDiscardTypeAhead() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) FlushConsoleInputBuffer(input);
}

void ResetHostState() {
  break_requested = false;
  waiting = false;
  console_is_real = false;
  console_colour = kHostConsoleStartColour;
  ResetWrittenInPlace();
  ResetFileCalls();
}
