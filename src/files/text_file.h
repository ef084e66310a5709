// SPDX-License-Identifier: MIT
// Text files: byte streams in code page 437 with DOS line ends, read and
// written through a transfer buffer, sharing one pending failure
// (files/failure.h). No character or line end is ever translated.
//
// Rule of the pending failure: while PendingFailure is not 0, AtEnd is true,
// ReadLine gives the empty text, ReadChar gives Ctrl-Z, ReadNumber gives 0,
// the writes do nothing, and none of them consumes a byte.
// Opens and CloseFile act regardless.
#ifndef KORVENAL_FILES_TEXT_FILE_H_
#define KORVENAL_FILES_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "replacement/replacement.h"
#include "text/short_text.h"

inline constexpr char kCtrlZ = '\x1A';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';

// A file that is read fetches this much at a time: the counter scan reads
// every byte of every description file, so this is the program's speed.
inline constexpr size_t kReadBufferSize = 64 * 1024;
// Writing hands over in blocks of this size, whatever the buffer; it decides
// which write statement notices a full disk and how much of a file a failure
// stop leaves.
inline constexpr size_t kWriteBufferSize = 128;

enum class FileMode : uint8_t { kUnbound, kClosed, kReading, kWriting };

// One file of the program, over a transfer buffer of fixed storage, its own
// (BufferedTextFile below) or kept apart from it (LineFile below, and the
// counter scan's file). It starts unbound. The
// files are built at compile time: for a file defined constinit no code runs
// at start, and no page of its buffer is touched before the file is first
// used.
struct TextFile {
  constexpr TextFile(char* storage, size_t size) : buffer(storage), buffer_size(size) {}

  ShortText<> name;
  bool name_holds_nul = false;  // the name given held a NUL byte: it opens nothing
  FileMode mode = FileMode::kUnbound;
  HostHandle handle = 0;
  HandleKind kind = HandleKind::kRegularFile;
  bool standard_stream = false;    // stdin or stdout: CloseFile leaves it open
  bool replacing = false;          // written to a new file that replaces the named one at close
  bool reached_end = false;        // the host said there is nothing more to read
  bool line_feed_in_line = false;  // the last ReadLine met an LF not behind a CR
  bool gathering = false;          // written bytes wait in the buffer for HandOverGathered
  size_t position = 0;             // next unread byte, or bytes waiting to be written
  size_t end = 0;                  // bytes in the buffer when reading
  char* buffer;                    // reads fetch buffer_size bytes at a time
  size_t buffer_size;              // at least kWriteBufferSize
  // Buffers fetched from the host since the file was reset. The bytes in the
  // buffer are those of fill number `fills`: a reader that keeps what it
  // found in them can tell when they were replaced.
  uint64_t fills = 0;
  // A regular file is read no further than the size it had when it was
  // opened, so that one that grows as it is read still ends; one whose size
  // the host gave as 0 (as /proc's) is read to its end.
  bool size_known = false;
  uint64_t left_to_read = 0;  // of that size
};

// A TextFile with its buffer in the same fixed storage.
template <size_t BufferSize>
struct BufferedTextFile : TextFile {
  static_assert(BufferSize >= kWriteBufferSize);
  constexpr BufferedTextFile() : TextFile(storage, BufferSize) {}
  BufferedTextFile(const BufferedTextFile&) = delete;
  BufferedTextFile& operator=(const BufferedTextFile&) = delete;

  char storage[BufferSize] = {};
};

// A file with a read buffer of its own, as the tests use one; it can be
// written as well.
using InputFile = BufferedTextFile<kReadBufferSize>;
// A file the program only writes: one block of kWriteBufferSize.
using OutputFile = BufferedTextFile<kWriteBufferSize>;
// A file the program reads only line by line (the configuration, the list):
// no counter scan reads it, and lines come fast enough through a small buffer.
// The buffer is kept apart from the file: a file built at compile time that
// pointed into bytes of its own would carry them all in the program's
// initialised data, where zero-filled storage costs nothing until used.
struct LineFile : TextFile {
  template <size_t BufferSize>
  constexpr explicit LineFile(char (&buffer)[BufferSize]) : TextFile(buffer, BufferSize) {
    static_assert(BufferSize >= kWriteBufferSize);
  }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
};

// Returns `file` to unbound with an empty buffer, as at the start of a run.
// A file still open is not closed: its handle stays with the host.
void ResetFile(TextFile& file);

// Binds `name` (its bytes up to the first NUL) and leaves the file closed.
// Never fails and never touches PendingFailure. A name that held a NUL byte
// is remembered as such: it names no file, and opening it fails.
void BindFile(TextFile& file, const ShortText<>& name);

// Open the bound file, closing it first if it is open. The empty name is the
// standard input or output and cannot fail. A failure replaces the pending
// code and leaves the file closed; a success keeps an older pending code.
// Neither ever waits for a file (host/host.h: HostOpen).
//
// OpenRead opens only a regular file, or a device that the name itself
// designates (NUL, CON).
void OpenRead(TextFile& file);
// OpenWrite creates or truncates an ordinary file, or writes to a character
// device or to a FIFO that has a reader, in place; it refuses a FIFO without
// a reader, a directory, a socket or a disk, and a name planted by another
// user in a directory that others may write to and that has the sticky bit.
void OpenWrite(TextFile& file);
// OpenReplace is OpenWrite, except that an ordinary file is not touched until
// CloseFile: the text goes to a new file beside it, which the close flushes to
// the disk and puts in its place, so that readers see the whole old file or
// the whole new one. A failure on the way, or any stop of the run, removes
// the new file and leaves the old one as it was. Where no new file can take
// its place (replacement/replacement.h: InPlaceReason), the file is written in place: its
// old bytes stay until ReserveToWrite has made room and they are overwritten,
// and it ends where the new bytes end. The open fails when the named file is
// a source of the run (KeepFromReplacing).
void OpenReplace(TextFile& file);

// For a regular file that OpenReplace opened in place: makes sure that the
// `length` bytes to be written fit, before the first old byte is
// overwritten (HostReserve). A failure is raised and changes nothing in the
// file. A file being replaced whole, a device and a standard stream need no
// room: nothing happens.
void ReserveToWrite(TextFile& file, uint64_t length);

// Makes the file that `file` has open for reading a source of the run, which
// OpenReplace never replaces: the configuration and the list are never
// overwritten by the report made from them. Room for kMaxSources; a file
// that is no regular file needs no keeping.
inline constexpr int kMaxSources = 4;
void KeepFromReplacing(const TextFile& file);

// No failure pending, no sources kept and reads of whole buffers, as at the
// start.
void ResetFileLayer();

// What OpenReplace of the bound file would report, found by the same steps
// without creating, emptying or writing anything (ProbeFileToWrite): 0 when
// it could create or replace the file, with `reason` saying whether and why
// it would be written in place. The empty name, the standard output, always
// can (kDevice).
uint16_t ProbeWrite(const TextFile& file, InPlaceReason& reason);

// Where a write to a bound name would land, so that two names of one file
// can be told before either is written: an existing regular file by the
// host's identity (whatever links or spellings lead to it), a new file by
// its host path as the host compares names. Neither for a name that writes
// to a device, a FIFO or the standard output, or that cannot be looked at:
// its own open settles what becomes of it.
struct WritePlace {
  HostFileIdentity file;
  HostName new_file{};  // the comparison key; an empty path when not new
  // Of a new file, where the names are looked up above the host (POSIX):
  // the directory it goes into, as the system identifies it, and the
  // entry's comparison key, so that two paths to one directory
  // ("SUB\..\X" beside "X") are one place.
  HostFileIdentity new_file_directory;
  HostName new_file_entry{};
};

// Looks the bound name up to write and at what it reaches, as OpenReplace
// does first, creating, opening for writing and changing nothing.
void FindPlaceToWrite(const TextFile& file, WritePlace& place);

// True when both places are known and are the same file.
bool SamePlaceToWrite(const WritePlace& a, const WritePlace& b);

// What ReserveToWrite of `length` bytes would raise on a file that ProbeWrite
// found to be written in place for `reason`, as far as it is told without
// reserving anything: the file size limit. 0 for a file written whole, a
// device or a FIFO.
uint16_t ProbeReserve(InPlaceReason reason, uint64_t length);

// Moves the file that `from` has just opened to read, before any byte of it
// was read, to `to`, which reads it on over its own buffer from then on;
// `from` is left closed, without closing what `to` now holds. So a file
// opened where the names are looked up is read elsewhere.
void MoveOpenedFile(TextFile& from, TextFile& to);

// True when the bound name is empty, so that the file is the standard input
// (`mode` kReading) or output (kWriting), and the program was started
// without that stream: the null device in its place would give nothing or
// take everything.
bool StandsForClosedStream(const TextFile& file, FileMode mode);

// True when the file is open for reading on a terminal, where a read waits
// for the keyboard.
bool ReadsFromTerminal(const TextFile& file);

// True when no byte is left, the next byte is Ctrl-Z, or a failure is pending.
// Consumes nothing.
bool AtEnd(TextFile& file);

// Reads up to `capacity` bytes of the line, stopping in front of CR or Ctrl-Z,
// then skips the rest of the line through its CR and an LF right behind it.
// Notes in line_feed_in_line whether the line, its skipped rest included,
// held an LF of its own: the mark of a file written with LF-only line ends.
ShortText<> ReadLine(TextFile& file, int capacity = kMaxTextLength);

// The next byte, whatever it is, and moves past it: a Ctrl-Z of the file is
// returned and passed like any other byte. At the end, and while a failure is
// pending, gives Ctrl-Z and consumes nothing.
char ReadChar(TextFile& file);

// Skips blanks and control bytes, then reads one number token of at most 32
// bytes: an optional sign and decimal digits or "$" and hexadecimal digits.
// No token before the end or a Ctrl-Z gives 0; an invalid token is consumed,
// gives 0 and raises kInvalidNumber.
int32_t ReadNumber(TextFile& file);

void WriteText(TextFile& file, const ShortText<>& text);
void WriteLineEnd(TextFile& file);

// Keeps the bytes written to `file`, just opened to write a regular file, in
// its buffer until HandOverGathered gives them to the host in one call,
// instead of a call for every block of kWriteBufferSize. Only where all
// `length` bytes to be written fit the buffer; elsewhere, and on a device or
// a pipe, whose reader sees each write as it comes, the blocks go out as the
// writes fill them. Bytes beyond the buffer end the gathering: the full
// blocks gathered go out then, and the rest as the writes fill them.
void GatherWrites(TextFile& file, size_t length);

// Hands the gathered bytes to the host, and settles a failure as the blocks
// of kWriteBufferSize would have met it, had each gone out as the writes
// filled it: the same failure code, and the same bytes on the disk when the
// host takes as many of one call as it would of the blocks (a full disk, a
// file size limit). When the host takes only part, the rest is offered a
// block at a time from the first block it did not take whole. Returns true
// when the failure is that of a full block, which a write statement would
// have met, and false when there is none or it is the last, partial block's,
// which only the close would have handed over: the close then meets it, as
// it would have. Does nothing, and returns false, when nothing is gathered.
bool HandOverGathered(TextFile& file);

// Hands over what is buffered and closes; the standard streams stay open.
// A failure of either step replaces the pending code. The file is closed
// afterwards in any case. A file opened by OpenReplace replaces the named one
// only when no failure is pending after the last bytes went out.
void CloseFile(TextFile& file);

// Hands `size` bytes to the host's `handle`; a device or pipe gets the rest
// in further writes, and one that takes nothing more has taken what it
// wants. Returns 0, the host's failure, or kDiskFull for a regular file
// that takes fewer bytes than offered. `kind` is the handle's kind where it
// is known (nullptr: asked of the host, and only for such a short write).
uint16_t HandOverBytes(HostHandle handle, const HandleKind* kind, const char* bytes, size_t size);

#endif  // KORVENAL_FILES_TEXT_FILE_H_
