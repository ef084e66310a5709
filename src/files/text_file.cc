#include "files/text_file.h"

#include <cstring>

#include "files/failure.h"
#include "files/number_token.h"
#include "host/host.h"

namespace {

// --- reading ---------------------------------------------------------------

// The most one read asks the host for; only tests make it smaller than a
// buffer.
size_t read_size_limit = 0;

size_t ReadSize(const TextFile& file) {
  return read_size_limit != 0 && read_size_limit < file.buffer_size ? read_size_limit
                                                                    : file.buffer_size;
}

void ForgetCounterMarks(TextFile& file) {
  if (file.marks != nullptr) ForgetMarks(*file.marks);
}

// Fetches the next buffer once the last is used up: Fill's slow path, a
// function of its own so that Fill's per-byte test stays small enough to
// inline.
bool Refill(TextFile& file) {
  if (file.reached_end) return false;
  size_t got = 0;
  if (uint16_t failure = HostRead(file.handle, file.buffer, ReadSize(file), got)) {
    RaiseFailure(failure);
    return false;
  }
  if (got == 0) {
    file.reached_end = true;
    return false;
  }
  file.position = 0;
  file.end = got;
  ForgetCounterMarks(file);
  return true;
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

// Hands the buffered bytes to the host. A regular file that takes fewer bytes
// than offered is full; a device may take fewer; a pipe takes the rest later.
void HandOver(TextFile& file) {
  const char* next = file.buffer;
  size_t left = file.position;
  file.position = 0;
  while (left > 0) {
    size_t put = 0;
    if (uint16_t failure = HostWrite(file.handle, next, left, put)) {
      PendingFailure = failure;
      return;
    }
    if (file.kind == HandleKind::kDevice) return;
    if (put < left && file.kind == HandleKind::kRegularFile) {
      PendingFailure = kDiskFull;
      return;
    }
    next += put;
    left -= put;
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
  if (file.kind == HandleKind::kDevice) HandOver(file);
}

// --- opening ---------------------------------------------------------------

enum class Stream : bool { kNamed, kStandard };

void Attach(TextFile& file, HostHandle handle, HandleKind kind, FileMode mode, Stream stream) {
  file.handle = handle;
  file.kind = kind;
  file.mode = mode;
  file.standard_stream = stream == Stream::kStandard;
  file.reached_end = false;
  file.position = file.end = 0;
  ForgetCounterMarks(file);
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
    HostHandle stream = reading ? HostStandardInput() : HostStandardOutput();
    Attach(file, stream, HostKindOf(stream), mode, Stream::kStandard);
    return;
  }
  HostHandle handle;
  HandleKind kind;
  if (uint16_t failure =
          HostOpen(file.name, reading ? Transfer::kRead : Transfer::kWrite, handle, kind)) {
    PendingFailure = failure;
    return;
  }
  Attach(file, handle, kind, mode, Stream::kNamed);
}

}  // namespace

void ResetFile(TextFile& file) {
  std::memset(file.buffer, 0, file.buffer_size);
  file = TextFile(file.buffer, file.buffer_size, file.marks);
  ForgetCounterMarks(file);
}

void BindFile(TextFile& file, const ShortText<>& name) {
  const void* nul = std::memchr(name.data(), '\0', name.length());
  size_t length = nul ? static_cast<const char*>(nul) - name.data() : name.length();
  file.name = ShortText<>({name.data(), length});
  file.mode = FileMode::kClosed;
}

void OpenRead(TextFile& file) { Open(file, FileMode::kReading); }

void OpenWrite(TextFile& file) { Open(file, FileMode::kWriting); }

uint16_t ProbeWrite(const TextFile& file) {
  if (file.mode == FileMode::kUnbound) return kFileNotBound;
  return file.name.empty() ? 0 : HostProbeCreate(file.name);
}

bool ReadsFromTerminal(const TextFile& file) {
  return file.mode == FileMode::kReading && HostIsTerminal(file.handle);
}

bool AtEnd(TextFile& file) {
  if (!MayRead(file)) return true;
  return !Fill(file) || file.buffer[file.position] == kCtrlZ;
}

ShortText<> ReadLine(TextFile& file, int capacity) {
  ShortText<> line;
  file.line_feed_in_line = false;
  if (!MayRead(file)) return line;
  while (line.length() < capacity && Fill(file)) {
    char c = file.buffer[file.position];
    if (c == kCarriageReturn || c == kCtrlZ) break;
    if (c == kLineFeed) file.line_feed_in_line = true;
    line.Append(c);
    ++file.position;
  }
  while (Fill(file)) {
    char c = file.buffer[file.position];
    if (c == kCtrlZ) break;
    ++file.position;
    if (c == kLineFeed) file.line_feed_in_line = true;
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

void WriteText(TextFile& file, const ShortText<>& text) {
  Append(file, text.data(), text.length());
}

void WriteLineEnd(TextFile& file) { Append(file, "\r\n", 2); }

void LimitReadSizeForTesting(size_t size) { read_size_limit = size; }

void CloseFile(TextFile& file) {
  if (file.mode != FileMode::kReading && file.mode != FileMode::kWriting) {
    PendingFailure = kFileNotOpen;
    return;
  }
  Transfer direction = file.mode == FileMode::kWriting ? Transfer::kWrite : Transfer::kRead;
  if (file.mode == FileMode::kWriting) HandOver(file);
  file.mode = FileMode::kClosed;
  if (file.standard_stream) return;
  if (uint16_t failure = HostClose(file.handle, direction)) PendingFailure = failure;
}
