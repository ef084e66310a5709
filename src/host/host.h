// The host seam: every call the program makes into the operating system, as
// free functions over plain handles. Each host has its own implementation
// files beside this header (*_posix.cc, ...); the build picks the ones
// of the host it builds for, and nothing above this folder knows which.
// Buffering, the pending failure and its rules stay with the file layer.
#ifndef KORVENAL_HOST_HOST_H_
#define KORVENAL_HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/failure_codes.h"
#include "text/line_end.h"
#include "text/short_text.h"

// A file, device or stream the host has opened for the program. Wide enough
// for every host's kind of handle.
using HostHandle = intptr_t;

// What a handle leads to. A regular file that takes fewer bytes than offered
// is full; a device takes what it takes, and is handed each write at once.
enum class HandleKind : uint8_t { kRegularFile, kDevice, kOther };

// A break by the user (Ctrl-C) ends the run with this status.
inline constexpr int kBreakExitStatus = 255;

// --- files -----------------------------------------------------------------

// Opens the file that the DOS name `name` (not empty) designates on this host:
// for kRead an existing file at its first byte, for kWrite a file created or
// truncated to 0 bytes. A directory is not a file and is refused as access
// denied. Returns 0 with `handle` and `kind` set, or the failure code.
uint16_t HostOpen(const ShortText<>& name, Transfer direction, HostHandle& handle,
                  HandleKind& kind);

// Fetches up to `size` bytes; `got` is 0 at the end of the file. Returns 0 or
// the failure code. A wait that the break key interrupts ends the run with
// kBreakExitStatus; any other interruption is retried.
uint16_t HostRead(HostHandle handle, char* buffer, size_t size, size_t& got);

// Hands `size` bytes to the host in one call; `put` says how many it took,
// which may be fewer. Returns 0 or the failure code. Interruptions as for
// HostRead.
uint16_t HostWrite(HostHandle handle, const char* bytes, size_t size, size_t& put);

// Releases the handle, also when the host reports a failure of the close,
// which is returned as the failure code for `direction`.
uint16_t HostClose(HostHandle handle, Transfer direction);

// The process's standard streams; they are never closed by the program.
HostHandle HostStandardInput();
HostHandle HostStandardOutput();

HandleKind HostKindOf(HostHandle handle);

// True when the host path `path` names an existing directory.
bool HostIsDirectory(const char* path);

// What HostOpen of `name` (not empty) for kWrite would return, found without
// creating, emptying or opening anything: 0 when the file could be created
// or replaced.
uint16_t HostProbeCreate(const ShortText<>& name);

// True when the handle reads from or writes to a terminal.
bool HostIsTerminal(HostHandle handle);

// --- console and break key -------------------------------------------------

// Readies the console (the standard error, so that the report can go to the
// standard output unmixed), arms the break key, and makes a closed pipe or an
// exceeded file size limit a write failure instead of a silent end.
void HostPrepareConsole();

// Shows code page 437 `text` on the console in palette colour `colour`, then
// a line end if asked, in the host's own text and line ends. Colours are
// produced only on a terminal. Never fails.
void HostShowOnConsole(std::string_view text, uint8_t colour, LineEnd line_end);

// True when the break key was pressed since the last call; clears the flag.
bool HostTakeBreak();

// Drops the keystrokes waiting on a terminal's input.
void HostDiscardTypeAhead();

// Returns the host layer's own state to the start of a run: no break
// requested, the console not known as a terminal.
void ResetHostState();

#endif  // KORVENAL_HOST_HOST_H_
