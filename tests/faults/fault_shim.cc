// SPDX-License-Identifier: MIT
// A test-only LD_PRELOAD library over the host's file calls, for runs of the
// built korvenal under injected failures. It has two modes, chosen by the
// environment:
//
// - KORVENAL_FAULT_LOG=<file>: nothing fails; every open, read, write and
//   close on a file that the program opened by name, and every read of the
//   standard input and write of the standard output, is recorded in order and
//   written to <file> when the program exits. A line reads
//   "<call>\t<open number>\t<name>", where <open number> counts the program's
//   opens from 1 and tells which open the descriptor came from (0 for the
//   standard streams).
//
// - KORVENAL_FAULT_FILE=<name as handed to open, or "stdin", "stdout" or
//   "temporary">, KORVENAL_FAULT_CALL=open|read|write|close|fsync|rename|unlink
//   (or two of them joined by "+"), KORVENAL_FAULT_NTH=<n> and
//   KORVENAL_FAULT_ERRNO=EIO|ENOSPC|EDQUOT|EACCES|EMFILE|EPIPE|EINTR|EOPNOTSUPP: the n-th call of
//   that kind on that file, counted over all of its opens, fails once with that
//   error. A failed open opens nothing; a failed close has released the
//   descriptor all the same, as a close on this host always does.
//
// - KORVENAL_FAULT_FILE as above and KORVENAL_FAULT_ROOM=<bytes>: that file
//   takes that many bytes over all its writes, as a full disk or a file size
//   limit would: a write that would go past it takes what still fits, and
//   one when nothing fits fails with KORVENAL_FAULT_ERRNO.
//
// - KORVENAL_FAULT_HOLD=<call> and KORVENAL_FAULT_HOLD_MARK=<file>: the first
//   call of that kind on the temporary file is held: the library creates
//   <file>, waits while it exists (20 s at most), then makes the call. A
//   test signals the run, or moves its directories, while it is held. With
//   KORVENAL_FAULT_HOLD_FILE=<name> ("temporary2", ...), the call held is the
//   first on the temporary file of that name.
//
// An open with O_PATH of anything but a directory opens nothing to read or
// write: it is the look before an open, as a stat is, and is neither logged
// nor failed. An open of its entry in /proc/self/fd is the open of the name
// it looked at, and is logged and failed under that name. (The report's
// directory, held by O_PATH as well, is an open like the others.)
//
// A file created exclusively (O_CREAT with O_EXCL) or without a name
// (O_TMPFILE) is the program's temporary file: its name is random, so the log
// and the fault settings call it "temporary", and a link giving it a name, a
// rename or an unlink of it counts as a call on it (the *at forms as well).
// A run that writes more than one file beside another (the report, then
// views) creates one after another: the second is "temporary2", and so on.
// A directory read (getdents64) counts as a read. The console (the standard
// error) is never touched. The library uses no heap and no C++ runtime, so it
// can sit in front of a program built with the sanitizers.
#undef _FORTIFY_SOURCE
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

enum CallKind { kOpen, kRead, kWrite, kClose, kFsync, kRename, kUnlink, kLink, kCallKinds };
constexpr const char* kCallNames[kCallKinds] = {"open",  "read",   "write",  "close",
                                                "fsync", "rename", "unlink", "link"};
constexpr char kTemporaryName[] = "temporary";

constexpr int kMaxDescriptors = 1024;
constexpr int kMaxNames = 256;
constexpr int kNameSize = 512;
constexpr size_t kLogSize = 1 << 20;

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using CloseFunction = int (*)(int);
using GetDentsFunction = ssize_t (*)(int, void*, size_t);
using FsyncFunction = int (*)(int);
using RenameFunction = int (*)(const char*, const char*);
using UnlinkFunction = int (*)(const char*);
using RenameAtFunction = int (*)(int, const char*, int, const char*);
using RenameAt2Function = int (*)(int, const char*, int, const char*, unsigned);
using UnlinkAtFunction = int (*)(int, const char*, int);
using LinkAtFunction = int (*)(int, const char*, int, const char*, int);

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Settings {
  bool ready = false;
  const char* log_path = nullptr;
  const char* hold_call = nullptr;
  const char* hold_mark = nullptr;
  const char* hold_file = nullptr;
  const char* fault_file = nullptr;
  bool fault_call[kCallKinds] = {};
  long fault_nth = 0;
  int fault_errno = 0;
  long room = -1;  // bytes the chosen file takes in all; -1: no limit
};

Settings settings;
long fault_calls[kCallKinds];  // calls of each kind on the chosen file so far
bool fault_done[kCallKinds];
long written_to_chosen = 0;  // bytes the chosen file took, against the room

// The temporary file's path as created, the open it came from, and its name
// in the log and the settings.
char temporary_path[kNameSize];
int temporary_open = 0;
int temporaries = 0;  // created so far, their opens tried
char temporary_name[sizeof kTemporaryName + 8] = "temporary";

// The name of the next temporary file: "temporary", then "temporary2" on.
const char* NextTemporaryName() {
  ++temporaries;
  strcpy(temporary_name, kTemporaryName);
  if (temporaries > 1) {
    char digits[8];
    int length = 0;
    for (int n = temporaries; n > 0 && length < 7; n /= 10) digits[length++] = '0' + n % 10;
    size_t at = strlen(temporary_name);
    while (length > 0) temporary_name[at++] = digits[--length];
    temporary_name[at] = '\0';
  }
  return temporary_name;
}

// Per descriptor: the open number it came from (0: none), and whether it is
// the chosen file.
int open_number_of[kMaxDescriptors];
bool chosen[kMaxDescriptors];
int opens = 0;

// Per descriptor held by a look (O_PATH): the name it looked at.
char looked_at[kMaxDescriptors][kNameSize];

char log_buffer[kLogSize];
size_t log_length = 0;

int ErrnoByName(const char* name) {
  static const struct {
    const char* name;
    int value;
  } kErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC},        {"EDQUOT", EDQUOT},
                 {"EACCES", EACCES}, {"EMFILE", EMFILE},        {"EPIPE", EPIPE},
                 {"EINTR", EINTR},   {"EOPNOTSUPP", EOPNOTSUPP}};
  for (const auto& error : kErrors) {
    if (strcmp(error.name, name) == 0) return error.value;
  }
  return EIO;
}

void Configure() {
  if (settings.ready) return;
  settings.ready = true;
  settings.log_path = getenv("KORVENAL_FAULT_LOG");
  settings.fault_file = getenv("KORVENAL_FAULT_FILE");
  settings.hold_call = getenv("KORVENAL_FAULT_HOLD");
  settings.hold_mark = getenv("KORVENAL_FAULT_HOLD_MARK");
  settings.hold_file = getenv("KORVENAL_FAULT_HOLD_FILE");
  const char* call = getenv("KORVENAL_FAULT_CALL");
  const char* nth = getenv("KORVENAL_FAULT_NTH");
  const char* error = getenv("KORVENAL_FAULT_ERRNO");
  while (call != nullptr && *call != '\0') {
    const char* end = strchr(call, '+');
    size_t length = end != nullptr ? static_cast<size_t>(end - call) : strlen(call);
    for (int kind = 0; kind < kCallKinds; ++kind) {
      if (strlen(kCallNames[kind]) == length && strncmp(call, kCallNames[kind], length) == 0)
        settings.fault_call[kind] = true;
    }
    call = end != nullptr ? end + 1 : nullptr;
  }
  settings.fault_nth = nth != nullptr ? strtol(nth, nullptr, 10) : 0;
  const char* room = getenv("KORVENAL_FAULT_ROOM");
  settings.room = room != nullptr ? strtol(room, nullptr, 10) : -1;
  settings.fault_errno = error != nullptr ? ErrnoByName(error) : EIO;
  if (settings.fault_file != nullptr && strcmp(settings.fault_file, "stdin") == 0) {
    chosen[STDIN_FILENO] = true;
  }
  if (settings.fault_file != nullptr && strcmp(settings.fault_file, "stdout") == 0) {
    chosen[STDOUT_FILENO] = true;
  }
}

bool Tracked(int fd) { return fd >= 0 && fd < kMaxDescriptors; }

void LogText(const char* text) {
  size_t length = strlen(text);
  if (log_length + length > kLogSize) return;
  memcpy(log_buffer + log_length, text, length);
  log_length += length;
}

void LogNumber(long number) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  char text[24];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = '\0';
  LogText(text);
}

// The names of the opens, by open number, for the log lines of later calls.
char open_names[kMaxNames][kNameSize];

// A program that reads on several threads logs from each: one line at a
// time, whole.
bool log_held = false;

void LogCall(CallKind kind, int open_number, const char* name) {
  if (settings.log_path == nullptr) return;
  while (__atomic_test_and_set(&log_held, __ATOMIC_ACQUIRE)) {
  }
  LogText(kCallNames[kind]);
  LogText("\t");
  LogNumber(open_number);
  LogText("\t");
  LogText(name);
  LogText("\n");
  __atomic_clear(&log_held, __ATOMIC_RELEASE);
}

// Logs a call on descriptor `fd`, if it is one the log follows.
void LogCallOn(CallKind kind, int fd) {
  if (settings.log_path == nullptr || !Tracked(fd)) return;
  if (fd == STDIN_FILENO && kind == kRead && open_number_of[fd] == 0) {
    LogCall(kind, 0, "stdin");
  } else if (fd == STDOUT_FILENO && kind == kWrite && open_number_of[fd] == 0) {
    LogCall(kind, 0, "stdout");
  } else if (open_number_of[fd] > 0 && open_number_of[fd] <= kMaxNames) {
    LogCall(kind, open_number_of[fd], open_names[open_number_of[fd] - 1]);
  }
}

// Whether this call on the chosen file is the one to fail.
bool FailsNow(CallKind kind) {
  if (fault_done[kind] || !settings.fault_call[kind]) return false;
  if (++fault_calls[kind] != settings.fault_nth) return false;
  fault_done[kind] = true;
  return true;
}

bool hold_done = false;

// Holds the first call of the chosen kind on the temporary, as the
// settings say.
void HoldIfChosen(CallKind kind, int fd) {
  static OpenFunction real_open = Next<OpenFunction>("open");
  static CloseFunction real_close = Next<CloseFunction>("close");
  if (hold_done || settings.hold_call == nullptr || settings.hold_mark == nullptr ||
      strcmp(settings.hold_call, kCallNames[kind]) != 0 || !Tracked(fd) ||
      open_number_of[fd] == 0 || open_number_of[fd] != temporary_open ||
      (settings.hold_file != nullptr && strcmp(settings.hold_file, temporary_name) != 0)) {
    return;
  }
  hold_done = true;
  int mark = real_open(settings.hold_mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (mark >= 0) real_close(mark);
  struct timespec pause = {0, 5 * 1000 * 1000};
  for (int waited = 0; waited < 4000 && access(settings.hold_mark, F_OK) == 0; ++waited) {
    nanosleep(&pause, nullptr);
  }
}

// Logs a call of `kind` on `fd` and tells whether it is the one to fail.
bool FailsCallOn(CallKind kind, int fd) {
  Configure();
  LogCallOn(kind, fd);
  return Tracked(fd) && chosen[fd] && FailsNow(kind);
}

// What a failed call hands back, with the chosen error.
int Failed() {
  errno = settings.fault_errno;
  return -1;
}

bool IsChosenName(const char* path) {
  return settings.fault_file != nullptr && path != nullptr &&
         strcmp(settings.fault_file, path) == 0;
}

bool IsTemporary(const char* path) {
  return temporary_open != 0 && path != nullptr && temporary_path[0] != '\0' &&
         strcmp(path, temporary_path) == 0;
}

bool IsLook(int flags) { return (flags & O_PATH) != 0 && (flags & O_DIRECTORY) == 0; }

// The name an open goes by: that of the look whose /proc/self/fd entry
// `path` is, else `path` itself.
const char* NameOpened(const char* path) {
  static constexpr char kEntries[] = "/proc/self/fd/";
  if (path == nullptr || strncmp(path, kEntries, sizeof kEntries - 1) != 0) return path;
  char* end = nullptr;
  long fd = strtol(path + sizeof kEntries - 1, &end, 10);
  if (*end != '\0' || !Tracked(static_cast<int>(fd)) || looked_at[fd][0] == '\0') return path;
  return looked_at[fd];
}

// A look: the real open, and the name kept for an open through its entry.
template <typename OpenReal>
int Look(const char* path, OpenReal open_real) {
  int fd = open_real();
  if (Tracked(fd)) strncpy(looked_at[fd], path != nullptr ? path : "", kNameSize - 1);
  return fd;
}

// Shared by every open entry point: `open_real` performs the real open.
template <typename OpenReal>
int Open(const char* path, int flags, OpenReal open_real) {
  Configure();
  if (IsLook(flags)) return Look(path, open_real);
  bool temporary =
      (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) || (flags & O_TMPFILE) == O_TMPFILE;
  const char* name = temporary ? NextTemporaryName() : NameOpened(path);
  bool is_chosen = IsChosenName(name);
  if (is_chosen && FailsNow(kOpen)) return Failed();
  int fd = open_real();
  if (!Tracked(fd)) return fd;
  int saved_errno = errno;
  chosen[fd] = is_chosen;
  ++opens;
  open_number_of[fd] = opens;
  if (temporary) {
    // An unnamed file gets its name from the link that names it.
    strncpy(temporary_path, (flags & O_TMPFILE) == O_TMPFILE ? "" : path, kNameSize - 1);
    temporary_open = opens;
  }
  if (opens <= kMaxNames) {
    strncpy(open_names[opens - 1], name, kNameSize - 1);
    LogCall(kOpen, opens, name);
  }
  errno = saved_errno;
  return fd;
}

// A rename or unlink of the temporary file: logged, and whether it fails.
bool FailsCallOnPath(CallKind kind, const char* path) {
  Configure();
  if (!IsTemporary(path)) return false;
  LogCall(kind, temporary_open, temporary_name);
  return IsChosenName(temporary_name) && FailsNow(kind);
}

bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// The record is written at exit. A run that ends through _Exit writes none,
// which is fine: only a clean run is recorded, and it returns from main.
__attribute__((destructor)) void WriteLog() {
  if (settings.log_path == nullptr) return;
  static OpenFunction real_open = Next<OpenFunction>("open");
  static WriteFunction real_write = Next<WriteFunction>("write");
  static CloseFunction real_close = Next<CloseFunction>("close");
  int fd = real_open(settings.log_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t written = 0;
  while (written < log_length) {
    ssize_t put = real_write(fd, log_buffer + written, log_length - written);
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  real_close(fd);
}

}  // namespace

extern "C" {

#define KORVENAL_DEFINE_OPEN(name)                                     \
  int name(const char* path, int flags, ...) {                         \
    static OpenFunction real = Next<OpenFunction>(#name);              \
    mode_t mode = 0;                                                   \
    if (TakesMode(flags)) {                                            \
      va_list arguments;                                               \
      va_start(arguments, flags);                                      \
      mode = static_cast<mode_t>(va_arg(arguments, int));              \
      va_end(arguments);                                               \
    }                                                                  \
    return Open(path, flags, [&] { return real(path, flags, mode); }); \
  }

#define KORVENAL_DEFINE_OPENAT(name)                                              \
  int name(int directory, const char* path, int flags, ...) {                     \
    static OpenAtFunction real = Next<OpenAtFunction>(#name);                     \
    mode_t mode = 0;                                                              \
    if (TakesMode(flags)) {                                                       \
      va_list arguments;                                                          \
      va_start(arguments, flags);                                                 \
      mode = static_cast<mode_t>(va_arg(arguments, int));                         \
      va_end(arguments);                                                          \
    }                                                                             \
    return Open(path, flags, [&] { return real(directory, path, flags, mode); }); \
  }

KORVENAL_DEFINE_OPEN(open)
KORVENAL_DEFINE_OPEN(open64)
KORVENAL_DEFINE_OPENAT(openat)
KORVENAL_DEFINE_OPENAT(openat64)

ssize_t read(int fd, void* buffer, size_t size) {
  static ReadFunction real = Next<ReadFunction>("read");
  if (FailsCallOn(kRead, fd)) return Failed();
  return real(fd, buffer, size);
}

ssize_t getdents64(int fd, void* buffer, size_t size) {
  static GetDentsFunction real = Next<GetDentsFunction>("getdents64");
  if (FailsCallOn(kRead, fd)) return Failed();
  return real(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static WriteFunction real = Next<WriteFunction>("write");
  if (FailsCallOn(kWrite, fd)) return Failed();
  HoldIfChosen(kWrite, fd);
  if (settings.room >= 0 && Tracked(fd) && chosen[fd]) {
    long left = settings.room - written_to_chosen;
    if (left <= 0) return Failed();
    if (size > static_cast<size_t>(left)) size = static_cast<size_t>(left);
    ssize_t put = real(fd, buffer, size);
    if (put > 0) written_to_chosen += put;
    return put;
  }
  return real(fd, buffer, size);
}

int fsync(int fd) {
  static FsyncFunction real = Next<FsyncFunction>("fsync");
  if (FailsCallOn(kFsync, fd)) return Failed();
  HoldIfChosen(kFsync, fd);
  return real(fd);
}

int rename(const char* from, const char* to) {
  static RenameFunction real = Next<RenameFunction>("rename");
  if (FailsCallOnPath(kRename, from)) return Failed();
  return real(from, to);
}

int unlink(const char* path) {
  static UnlinkFunction real = Next<UnlinkFunction>("unlink");
  if (FailsCallOnPath(kUnlink, path)) return Failed();
  return real(path);
}

int renameat(int from_directory, const char* from, int to_directory, const char* to) {
  static RenameAtFunction real = Next<RenameAtFunction>("renameat");
  if (FailsCallOnPath(kRename, from)) return Failed();
  return real(from_directory, from, to_directory, to);
}

int renameat2(int from_directory, const char* from, int to_directory, const char* to,
              unsigned flags) {
  static RenameAt2Function real = Next<RenameAt2Function>("renameat2");
  if (FailsCallOnPath(kRename, from)) return Failed();
  return real(from_directory, from, to_directory, to, flags);
}

int unlinkat(int directory, const char* path, int flags) {
  static UnlinkAtFunction real = Next<UnlinkAtFunction>("unlinkat");
  if (FailsCallOnPath(kUnlink, path)) return Failed();
  return real(directory, path, flags);
}

// The link that names an unnamed temporary file: its new name is the
// temporary's from here on.
int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
  static LinkAtFunction real = Next<LinkAtFunction>("linkat");
  Configure();
  bool names_temporary = temporary_open != 0 && temporary_path[0] == '\0';
  if (names_temporary) {
    LogCall(kLink, temporary_open, temporary_name);
    if (IsChosenName(temporary_name) && FailsNow(kLink)) return Failed();
  }
  int result = real(from_directory, from, to_directory, to, flags);
  if (names_temporary && result == 0) strncpy(temporary_path, to, kNameSize - 1);
  return result;
}

int close(int fd) {
  static CloseFunction real = Next<CloseFunction>("close");
  bool fails = FailsCallOn(kClose, fd);
  if (Tracked(fd)) {
    chosen[fd] = false;
    open_number_of[fd] = 0;
    looked_at[fd][0] = '\0';
  }
  int result = real(fd);  // a failed close still releases the descriptor
  return fails ? Failed() : result;
}

}  // extern "C"
