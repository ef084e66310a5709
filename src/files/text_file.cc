// SPDX-License-Identifier: MIT
#include "files/text_file.h"

#include <algorithm>
#include <cstring>

#include "files/failure.h"
#include "files/number_token.h"
#include "files/text_file_testing.h"
#include "host/host.h"
#include "host/host_names.h"
#include "names/names.h"
#include "replacement/replace_file.h"

namespace {

// --- reading ---------------------------------------------------------------

// The most one read asks the host for; only tests make it smaller than a
// buffer.
size_t read_size_limit = 0;

size_t ReadSize(const TextFile& file) {
  return read_size_limit != 0 && read_size_limit < file.buffer_size ? read_size_limit
                                                                    : file.buffer_size;
}

// Fetches the next buffer once the last is used up: Fill's slow path, a
// function of its own so that Fill's per-byte test stays small enough to
// inline.
bool Refill(TextFile& file) {
  if (file.reached_end) return false;
  // Before every buffer, so that a break ends the scan of any file, however
  // large, within one buffer.
  StopIfBreakRequested();
  // A pipe or terminal may keep the read waiting: the wait is where the
  // break key gets through.
  if (file.kind != HandleKind::kRegularFile) HostWaitToRead(file.handle);
  size_t wanted = ReadSize(file);
  if (file.size_known) wanted = static_cast<size_t>(std::min<uint64_t>(wanted, file.left_to_read));
  size_t got = 0;
  uint16_t failure = wanted == 0 ? 0 : HostRead(file.handle, file.buffer, wanted, got);
  if (failure != 0) {
    RaiseFailure(failure);
    return false;
  }
  if (got == 0) {
    file.reached_end = true;
    return false;
  }
  file.left_to_read -= file.size_known ? got : 0;
  file.position = 0;
  file.end = got;
  ++file.fills;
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

// Hands the buffered bytes to the host.
void HandOver(TextFile& file) {
  size_t left = file.position;
  file.position = 0;
  if (uint16_t failure = HandOverBytes(file.handle, &file.kind, file.buffer, left)) {
    PendingFailure = failure;
  }
}

}  // namespace

uint16_t HandOverBytes(HostHandle handle, const HandleKind* kind, const char* bytes, size_t size) {
  while (size > 0) {
    size_t put = 0;
    if (uint16_t failure = HostWrite(handle, bytes, size, put)) return failure;
    if (put == 0) return 0;
    bool regular_file = kind != nullptr ? *kind == HandleKind::kRegularFile
                                        : HostKindOf(handle) == HandleKind::kRegularFile;
    if (put < size && regular_file) return kDiskFull;
    bytes += put;
    size -= put;
  }
  return 0;
}

namespace {

// Offers bytes[from, size) of the buffer to the host a block of
// kWriteBufferSize at a time, as the writes would have handed them over;
// `failed_block` gets the start of the block that failed.
uint16_t HandOverBlocks(TextFile& file, size_t from, size_t size, size_t& failed_block) {
  for (size_t block = from; block < size; block += kWriteBufferSize) {
    size_t length = size - block < kWriteBufferSize ? size - block : kWriteBufferSize;
    if (uint16_t failure = HandOverBytes(file.handle, &file.kind, file.buffer + block, length)) {
      failed_block = block;
      return failure;
    }
  }
  return 0;
}

// Ends the gathering of bytes that no longer fit: the full blocks go out
// now, as they would have gone out already, and the rest waits as in any
// block.
void StopGathering(TextFile& file) {
  file.gathering = false;
  size_t full = file.position - file.position % kWriteBufferSize;
  size_t failed_block = 0;
  if (uint16_t failure = HandOverBlocks(file, 0, full, failed_block)) PendingFailure = failure;
  std::memmove(file.buffer, file.buffer + full, file.position - full);
  file.position -= full;
}

void Append(TextFile& file, const char* bytes, size_t size) {
  if (PendingFailure != 0) return;
  if (file.mode != FileMode::kWriting) {
    RaiseFailure(kNotOpenForWriting);
    return;
  }
  if (file.gathering) {
    if (size <= file.buffer_size - file.position) {
      std::memcpy(file.buffer + file.position, bytes, size);
      file.position += size;
      return;
    }
    StopGathering(file);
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
  file.replacing = false;
  file.standard_stream = stream == Stream::kStandard;
  file.reached_end = false;
  file.size_known = false;
  file.left_to_read = 0;
  file.position = file.end = 0;
  file.gathering = false;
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

// Attaches the standard stream for an empty name; true when it did.
bool AttachStandardStream(TextFile& file, FileMode mode) {
  if (!file.name.empty() || file.name_holds_nul) return false;
  HostHandle stream = mode == FileMode::kReading ? HostStandardInput() : HostStandardOutput();
  Attach(file, stream, HostKindOf(stream), mode, Stream::kStandard);
  return true;
}

void OpenToRead(TextFile& file) {
  if (!PrepareOpen(file) || AttachStandardStream(file, FileMode::kReading)) return;
  HostHandle handle;
  HandleKind kind;
  uint64_t size = 0;
  // A name cut at a NUL byte would be some other file's.
  uint16_t failure =
      file.name_holds_nul ? uint16_t{kPathNotFound} : OpenByName(file.name, handle, kind, &size);
  if (failure != 0) {
    PendingFailure = failure;
    return;
  }
  Attach(file, handle, kind, FileMode::kReading, Stream::kNamed);
  file.size_known = size != 0;
  file.left_to_read = size;
}

// The files that this run reads from, which no replacement may overwrite.
HostFileIdentity kept_sources[kMaxSources];
int kept_source_count = 0;

// The host path that a bound name (not empty, no NUL) has to write, or the
// failure of its lookup.
uint16_t LookUpToWrite(const TextFile& file, HostName& host) {
  return file.name_holds_nul ? uint16_t{kPathNotFound}
                             : ResolveHostName(file.name, host, NameUse::kWrite);
}

void OpenToWrite(TextFile& file, WriteWay way) {
  if (!PrepareOpen(file) || AttachStandardStream(file, FileMode::kWriting)) return;
  const HostFileIdentity* kept = way == WriteWay::kWhole ? kept_sources : nullptr;
  size_t kept_count = way == WriteWay::kWhole ? static_cast<size_t>(kept_source_count) : 0;
  HostHandle handle;
  HandleKind kind;
  HostName host;
  uint16_t failure = LookUpToWrite(file, host);
  if (failure == 0) failure = OpenFileToWrite(host, kept, kept_count, way, handle, kind);
  if (failure != 0) {
    PendingFailure = failure;
    return;
  }
  Attach(file, handle, kind, FileMode::kWriting, Stream::kNamed);
  file.replacing = way == WriteWay::kWhole;
}

}  // namespace

void ResetFile(TextFile& file) {
  std::memset(file.buffer, 0, file.buffer_size);
  file = TextFile(file.buffer, file.buffer_size);
}

void BindFile(TextFile& file, const ShortText<>& name) {
  const void* nul = std::memchr(name.data(), '\0', name.length());
  size_t length = nul ? static_cast<const char*>(nul) - name.data() : name.length();
  file.name = ShortText<>({name.data(), length});
  file.name_holds_nul = nul != nullptr;
  file.mode = FileMode::kClosed;
}

void OpenRead(TextFile& file) { OpenToRead(file); }

void OpenWrite(TextFile& file) { OpenToWrite(file, WriteWay::kInPlace); }

void OpenReplace(TextFile& file) { OpenToWrite(file, WriteWay::kWhole); }

void KeepFromReplacing(const TextFile& file) {
  if (file.mode != FileMode::kReading) return;
  // Asked of the host here rather than at every open: of all the files a run
  // reads, only its few sources need their identity.
  HostFileIdentity identity = HostIdentityOf(file.handle);
  if (identity.known && kept_source_count < kMaxSources) {
    kept_sources[kept_source_count++] = identity;
  }
}

void ResetFileLayer() {
  TakeFailure();
  kept_source_count = 0;
  read_size_limit = 0;
}

uint16_t ProbeWrite(const TextFile& file, InPlaceReason& reason) {
  reason = InPlaceReason::kDevice;
  if (file.mode == FileMode::kUnbound) return kFileNotBound;
  if (file.name.empty()) return 0;
  HostName host;
  if (uint16_t failure = LookUpToWrite(file, host)) {
    reason = InPlaceReason::kNone;
    return failure;
  }
  return ProbeFileToWrite(host, kept_sources, static_cast<size_t>(kept_source_count), reason);
}

namespace {

// The directory that a new file goes into, as the system identifies it, and
// the entry's key: where the system finds DOS names itself, its comparison
// key of the whole path already settles "SUB\..\" and the like.
void NoteNewFileDirectory(const HostWriteTarget& target, WritePlace& place) {
  if constexpr (!kHostFindsDosNames) {
    HostName directory = target.path;
    char* last = std::strrchr(directory.path, '/');
    if (last == nullptr) {
      std::strcpy(directory.path, ".");
    } else {
      last[last == directory.path ? 1 : 0] = '\0';
    }
    HostDirectoryIdentity identity;
    if (HostIdentifyDirectory(directory.path, identity) &&
        NameComparisonKey(target.entry, place.new_file_entry)) {
      place.new_file_directory = {identity.device, identity.inode, true};
    }
  }
}

}  // namespace

void FindPlaceToWrite(const TextFile& file, WritePlace& place) {
  place = WritePlace{};
  HostName host;
  if (file.mode == FileMode::kUnbound || file.name.empty() || LookUpToWrite(file, host) != 0) {
    return;
  }
  HostWriteTarget target;
  uint16_t failure = HostLookAtWriteTarget(host, target);
  if (failure == 0 && target.kind == HostWriteTarget::Kind::kNew) {
    if (!NameComparisonKey(target.path.path, place.new_file)) place.new_file.path[0] = '\0';
    NoteNewFileDirectory(target, place);
  }
  HostLetGoOfWriteTarget(target);
  if (failure == 0 && target.kind == HostWriteTarget::Kind::kRegular) place.file = target.identity;
}

bool SamePlaceToWrite(const WritePlace& a, const WritePlace& b) {
  if (SameHostFile(a.file, b.file)) return true;
  if (SameHostFile(a.new_file_directory, b.new_file_directory)) {
    return std::strcmp(a.new_file_entry.path, b.new_file_entry.path) == 0;
  }
  return a.new_file.path[0] != '\0' && std::strcmp(a.new_file.path, b.new_file.path) == 0;
}

uint16_t ProbeReserve(InPlaceReason reason, uint64_t length) {
  bool regular_in_place = reason != InPlaceReason::kNone && reason != InPlaceReason::kDevice &&
                          reason != InPlaceReason::kFifo;
  return regular_in_place ? HostSizeLimitAllows(length) : 0;
}

void ReserveToWrite(TextFile& file, uint64_t length) {
  if (file.mode != FileMode::kWriting || file.replacing || file.standard_stream ||
      file.kind != HandleKind::kRegularFile) {
    return;
  }
  if (uint16_t failure = HostReserve(file.handle, length)) RaiseFailure(failure);
}

void MoveOpenedFile(TextFile& from, TextFile& to) {
  // The buffer and its count of fills stay each file's own: marks found in
  // `to`'s buffer before name an earlier fill.
  char* buffer = to.buffer;
  size_t buffer_size = to.buffer_size;
  uint64_t fills = to.fills;
  to = from;
  to.buffer = buffer;
  to.buffer_size = buffer_size;
  to.fills = fills;
  to.position = to.end = 0;
  from.mode = FileMode::kClosed;
}

bool StandsForClosedStream(const TextFile& file, FileMode mode) {
  if (file.mode == FileMode::kUnbound || !file.name.empty() || file.name_holds_nul) return false;
  return mode == FileMode::kReading ? HostStandardInputWasClosed() : HostStandardOutputWasClosed();
}

bool ReadsFromTerminal(const TextFile& file) {
  return file.mode == FileMode::kReading && HostIsTerminal(file.handle);
}

bool AtEnd(TextFile& file) {
  if (!MayRead(file)) return true;
  return !Fill(file) || file.buffer[file.position] == kCtrlZ;
}

namespace {

// Of the buffer's bytes from the position on, at most `limit`: how many come
// before the first CR or Ctrl-Z. Notes an LF among them.
size_t LineTextRun(TextFile& file, size_t limit) {
  const char* text = file.buffer + file.position;
  size_t available = file.end - file.position;
  if (available > limit) available = limit;
  size_t run = 0;
  bool line_feed = false;
  for (; run < available; ++run) {
    char c = text[run];
    if (c == kCarriageReturn || c == kCtrlZ) break;
    line_feed |= c == kLineFeed;
  }
  file.line_feed_in_line |= line_feed;
  return run;
}

}  // namespace

ShortText<> ReadLine(TextFile& file, int capacity) {
  ShortText<> line;
  file.line_feed_in_line = false;
  if (!MayRead(file)) return line;
  // The text is taken a buffer's stretch at a time; it stops in front of a
  // CR or Ctrl-Z, or at the capacity.
  while (line.length() < capacity && Fill(file)) {
    size_t run = LineTextRun(file, static_cast<size_t>(capacity - line.length()));
    line.Append(file.buffer + file.position, run);
    file.position += run;
    if (file.position < file.end) break;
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

void GatherWrites(TextFile& file, size_t length) {
  file.gathering = file.mode == FileMode::kWriting && file.kind == HandleKind::kRegularFile &&
                   file.position == 0 && length <= file.buffer_size;
}

bool HandOverGathered(TextFile& file) {
  if (!file.gathering) return false;
  file.gathering = false;
  const size_t size = file.position;
  file.position = 0;
  if (PendingFailure != 0 || size == 0) return false;
  size_t put = 0;
  size_t failed_block = 0;
  uint16_t failure = HostWrite(file.handle, file.buffer, size, put);
  if (failure == 0 && put < size) {
    if (put % kWriteBufferSize != 0) {
      // The block that this byte stands in would have been taken in part.
      failure = kDiskFull;
      failed_block = put - put % kWriteBufferSize;
    } else {
      failure = HandOverBlocks(file, put, size, failed_block);
    }
  }
  if (failure == 0) return false;
  PendingFailure = failure;
  return failed_block + kWriteBufferSize <= size;
}

void LimitReadSizeForTesting(size_t size) { read_size_limit = size; }

void CloseFile(TextFile& file) {
  if (file.mode != FileMode::kReading && file.mode != FileMode::kWriting) {
    PendingFailure = kFileNotOpen;
    return;
  }
  Transfer direction = file.mode == FileMode::kWriting ? Transfer::kWrite : Transfer::kRead;
  HandOverGathered(file);
  if (file.mode == FileMode::kWriting) HandOver(file);
  file.mode = FileMode::kClosed;
  if (file.standard_stream) return;
  if (file.replacing) {
    // The new file takes the old one's place only when all of it went out.
    file.replacing = false;
    if (PendingFailure != 0) {
      // Abandoned while still open: a host that removes the new file through
      // its own handle (Windows) can do so only before the handle closes.
      AbandonReplacement();
      HostClose(file.handle, direction);
    } else if (uint16_t failure = CommitReplacement(file.handle)) {
      PendingFailure = failure;
    }
    return;
  }
  if (uint16_t failure = HostClose(file.handle, direction)) PendingFailure = failure;
}
