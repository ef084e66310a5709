#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/failure.h"
#include "files/host_errors.h"
#include "files/host_names.h"
#include "files/number_token.h"
#include "text/cp437.h"

namespace {

// --- reading ---------------------------------------------------------------

void FindCtrlZ(TextFile& file) {
  const void* hit = std::memchr(file.buffer + file.position, kCtrlZ, file.end - file.position);
  file.ctrl_z = hit ? static_cast<const char*>(hit) - file.buffer : file.end;
}

// Fetches the next buffer once the last is used up: Fill's slow path, a
// function of its own so that Fill's per-byte test stays small enough to
// inline.
bool Refill(TextFile& file) {
  if (file.reached_end) return false;
  for (;;) {
    ssize_t got = read(file.handle, file.buffer, kReadBufferSize);
    if (got > 0) {
      file.position = 0;
      file.end = static_cast<size_t>(got);
      FindCtrlZ(file);
      return true;
    }
    if (got == 0) {
      file.reached_end = true;
      return false;
    }
    if (!RetryAfterInterrupt(errno)) {
      RaiseFailure(FailureFromHostError(errno, Transfer::kRead));
      return false;
    }
  }
}

// Makes sure a byte is buffered. False at the physical end, or when fetching
// fails; that failure is raised and the file reads as if it ended there.
inline bool Fill(TextFile& file) { return file.position < file.end || Refill(file); }

// Whether a read operation may go on: no failure pending, the file open for
// reading (else failure 104).
bool MayRead(TextFile& file) {
  if (PendingFailure != 0) return false;
  if (file.mode == FileMode::kReading) return true;
  RaiseFailure(kNotOpenForReading);
  return false;
}

bool IsTokenByte(char c) { return static_cast<unsigned char>(c) > 0x20; }

// The common counter, one to nine plain digits ending within the buffer, read
// in a single pass: nine digits cannot leave the 32-bit range. False, with
// nothing consumed, for any other token and for one that may run on into the
// next buffer; ReadNumber's general path takes those.
bool ReadShortDecimal(TextFile& file, int32_t& value) {
  const char* start = file.buffer + file.position;
  const char* limit = file.buffer + file.end;
  const char* cut = limit - start > 9 ? start + 9 : limit;
  const char* next = start;
  int32_t sum = 0;
  for (; next < cut; ++next) {
    unsigned digit = static_cast<unsigned char>(*next) - unsigned{'0'};
    if (digit > 9) break;
    sum = sum * 10 + static_cast<int32_t>(digit);
  }
  if (next == start || next == limit || IsTokenByte(*next)) return false;
  file.position = static_cast<size_t>(next - file.buffer);
  value = sum;
  return true;
}

// --- writing ---------------------------------------------------------------

// The console shows code page 437 on a UTF-8 terminal; its writes never fail.
void HandOverToConsole(TextFile& file) {
  char converted[kWriteBufferSize * 3];
  size_t length = 0;
  for (size_t i = 0; i < file.position; ++i) {
    length += Cp437ToUtf8(static_cast<unsigned char>(file.buffer[i]), converted + length);
  }
  const char* next = converted;
  while (length > 0) {
    ssize_t put = write(file.handle, next, length);
    if (put < 0 && RetryAfterInterrupt(errno)) continue;
    if (put <= 0) break;
    next += put;
    length -= static_cast<size_t>(put);
  }
}

// Hands the buffered bytes to the host. A regular file that takes fewer bytes
// than offered is full; a device may take fewer; a pipe takes the rest later.
void HandOver(TextFile& file) {
  if (file.position == 0) return;
  if (file.console) {
    HandOverToConsole(file);
    file.position = 0;
    return;
  }
  const char* next = file.buffer;
  size_t left = file.position;
  file.position = 0;
  while (left > 0) {
    ssize_t put = write(file.handle, next, left);
    if (put < 0) {
      if (RetryAfterInterrupt(errno)) continue;
      PendingFailure = FailureFromHostError(errno, Transfer::kWrite);
      return;
    }
    if (file.per_write) return;
    struct stat info;
    if (static_cast<size_t>(put) < left && fstat(file.handle, &info) == 0 &&
        S_ISREG(info.st_mode)) {
      PendingFailure = kDiskFull;
      return;
    }
    next += put;
    left -= static_cast<size_t>(put);
  }
}

void Append(TextFile& file, const char* bytes, size_t size) {
  if (PendingFailure != 0) return;
  if (file.mode != FileMode::kWriting) {
    RaiseFailure(kNotOpenForWriting);
    return;
  }
  while (size > 0 && PendingFailure == 0) {
    size_t room = kWriteBufferSize - file.position;
    size_t taken = size < room ? size : room;
    std::memcpy(file.buffer + file.position, bytes, taken);
    file.position += taken;
    bytes += taken;
    size -= taken;
    if (file.position == kWriteBufferSize) HandOver(file);
  }
  if (file.per_write) HandOver(file);
}

// --- opening ---------------------------------------------------------------

bool IsCharacterDevice(int handle) {
  struct stat info;
  return fstat(handle, &info) == 0 && S_ISCHR(info.st_mode);
}

void Attach(TextFile& file, int handle, FileMode mode, bool standard_stream, bool device) {
  file.handle = handle;
  file.mode = mode;
  file.standard_stream = standard_stream;
  file.per_write = device;
  file.console = false;
  file.reached_end = false;
  file.position = file.end = file.ctrl_z = 0;
}

// Closes an open file before it is opened again; unbound files fail with 102.
bool PrepareOpen(TextFile& file) {
  if (file.mode == FileMode::kReading || file.mode == FileMode::kWriting) CloseFile(file);
  if (file.mode == FileMode::kUnbound) {
    PendingFailure = kFileNotBound;
    return false;
  }
  return true;
}

void Open(TextFile& file, FileMode mode) {
  if (!PrepareOpen(file)) return;
  bool reading = mode == FileMode::kReading;
  if (file.name.empty()) {
    int stream = reading ? STDIN_FILENO : STDOUT_FILENO;
    Attach(file, stream, mode, true, IsCharacterDevice(stream));
    return;
  }
  HostName host;
  if (uint16_t failure = ResolveHostName(file.name, host)) {
    PendingFailure = failure;
    return;
  }
  int flags = reading ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  int handle;
  do {
    handle = open(host.path, flags | O_CLOEXEC, 0666);
  } while (handle < 0 && RetryAfterInterrupt(errno));
  Transfer direction = reading ? Transfer::kRead : Transfer::kWrite;
  if (handle < 0) {
    PendingFailure = FailureFromHostError(errno, direction);
    return;
  }
  // A directory opens for reading on this host, but it is not a file.
  struct stat info;
  bool known = fstat(handle, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    close(handle);
    PendingFailure = FailureFromHostError(EISDIR, direction);
    return;
  }
  Attach(file, handle, mode, false, known && S_ISCHR(info.st_mode));
}

}  // namespace

void BindFile(TextFile& file, const ShortText<>& name) {
  const void* nul = std::memchr(name.data(), '\0', name.length());
  size_t length = nul ? static_cast<const char*>(nul) - name.data() : name.length();
  file.name = ShortText<>({name.data(), length});
  file.mode = FileMode::kClosed;
}

void OpenRead(TextFile& file) { Open(file, FileMode::kReading); }

void OpenWrite(TextFile& file) { Open(file, FileMode::kWriting); }

void OpenConsole(TextFile& file) {
  file.mode = FileMode::kClosed;
  Attach(file, STDERR_FILENO, FileMode::kWriting, true, true);
  file.console = true;
}

bool AtEnd(TextFile& file) {
  if (!MayRead(file)) return true;
  return !Fill(file) || file.buffer[file.position] == kCtrlZ;
}

ShortText<> ReadLine(TextFile& file, int capacity) {
  ShortText<> line;
  if (!MayRead(file)) return line;
  while (line.length() < capacity && Fill(file)) {
    char c = file.buffer[file.position];
    if (c == kCarriageReturn || c == kCtrlZ) break;
    line.Append(c);
    ++file.position;
  }
  while (Fill(file)) {
    char c = file.buffer[file.position];
    if (c == kCtrlZ) break;
    ++file.position;
    if (c == kCarriageReturn) {
      if (Fill(file) && file.buffer[file.position] == kLineFeed) ++file.position;
      break;
    }
  }
  return line;
}

char ReadChar(TextFile& file) {
  if (!MayRead(file) || !Fill(file)) return kCtrlZ;
  return file.buffer[file.position++];
}

int32_t ReadNumber(TextFile& file) {
  if (!MayRead(file)) return 0;
  while (Fill(file) && !IsTokenByte(file.buffer[file.position]) &&
         file.buffer[file.position] != kCtrlZ) {
    ++file.position;
  }
  int32_t value = 0;
  if (ReadShortDecimal(file, value)) return value;
  char token[kMaxTokenLength];
  size_t length = 0;
  while (length < kMaxTokenLength && Fill(file) && IsTokenByte(file.buffer[file.position])) {
    token[length++] = file.buffer[file.position++];
  }
  if (length > 0 && !ParseNumberToken(token, length, value)) {
    RaiseFailure(kInvalidNumber);
    value = 0;
  }
  return value;
}

void SkipToByte(TextFile& file, char byte) {
  if (!MayRead(file)) return;
  while (Fill(file)) {
    if (file.ctrl_z < file.position) FindCtrlZ(file);
    const char* from = file.buffer + file.position;
    const void* hit = std::memchr(from, byte, file.ctrl_z - file.position);
    if (hit != nullptr) {
      file.position = static_cast<const char*>(hit) - file.buffer;
      return;
    }
    file.position = file.ctrl_z;
    if (file.position < file.end) return;  // in front of a Ctrl-Z
  }
}

void WriteText(TextFile& file, const ShortText<>& text) {
  Append(file, text.data(), text.length());
}

void WriteLineEnd(TextFile& file) {
  if (file.console) {
    Append(file, &kLineFeed, 1);
  } else {
    Append(file, "\r\n", 2);
  }
}

void CloseFile(TextFile& file) {
  if (file.mode != FileMode::kReading && file.mode != FileMode::kWriting) {
    PendingFailure = kFileNotOpen;
    return;
  }
  Transfer direction = file.mode == FileMode::kWriting ? Transfer::kWrite : Transfer::kRead;
  if (file.mode == FileMode::kWriting) HandOver(file);
  file.mode = FileMode::kClosed;
  if (file.standard_stream) return;
  // On this host a descriptor is released even when close reports an error,
  // so a failed close is never repeated.
  if (close(file.handle) != 0 && errno != EINTR) {
    PendingFailure = FailureFromHostError(errno, direction);
  }
}
