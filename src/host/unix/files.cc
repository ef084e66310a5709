// SPDX-License-Identifier: MIT
// The file calls of the host seam on POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if KORVENAL_HAVE_PROC_MAGIC
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#if KORVENAL_HAVE_INODE_FLAGS
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/host_names.h"
#include "host/unix/files_testing.h"
#include "host/unix/unix_host.h"
#include "host/unix/write_target.h"

namespace {

int Descriptor(HostHandle handle) { return static_cast<int>(handle); }

// Whether the system's own /proc is there, asked once a run: anything else
// mounted there (or nothing) could hand over another file.
enum class ProcReopen : uint8_t { kNotAsked, kWorks, kMissing };
constinit ProcReopen proc_reopen = ProcReopen::kNotAsked;

}  // namespace

bool OpenFilesNamedInProc() {
  if (proc_reopen == ProcReopen::kNotAsked) {
#if KORVENAL_HAVE_PROC_MAGIC && KORVENAL_HAVE_O_PATH
    struct statfs info;
    bool works = statfs("/proc/self/fd", &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
#else
    // Without the test of /proc's own file system, or a look that holds
    // the object, a name is looked at by name.
    bool works = false;
#endif
    proc_reopen = works ? ProcReopen::kWorks : ProcReopen::kMissing;
  }
  return proc_reopen == ProcReopen::kWorks;
}

namespace {

// What a look at a host path found, links followed: the object's
// description, and the descriptor that holds that object for the open
// (-1 when it was looked at by name alone).
struct Look {
  struct stat info = {};
  int held = -1;
};

void CloseKeepingError(int descriptor) {
  if (descriptor < 0) return;
  int error = errno;
  close(descriptor);
  errno = error;
}

// Looks at what `host` leads to: 0, or -1 with errno. A name of the host's
// own devices, and every name where /proc cannot reopen, is looked at by
// name; any other is held by an O_PATH descriptor, which opens nothing (no
// device's open acts, no FIFO's writer is let go) and is the object itself
// from then on, whatever its name comes to lead to.
int LookAt(const HostName& host, Look& look) {
  look.held = -1;
  if (host.device || !OpenFilesNamedInProc()) return RobustStat(host.path, look.info);
#if KORVENAL_HAVE_O_PATH
  int held = RobustOpen(AT_FDCWD, host.path, O_PATH | O_CLOEXEC);
#else
  int held = -1;  // not reached: OpenFilesNamedInProc says no
#endif
  if (held < 0) return -1;
  if (fstat(held, &look.info) != 0) {
    CloseKeepingError(held);
    return -1;
  }
  look.held = held;
  return 0;
}

// The failure of a name whose open failed with errno.
uint16_t OpenFailed(HostName& host) {
  host.failure = NameFailureFromPosixError(errno);
  return FailureFromPosixError(errno, Transfer::kRead);
}

// The failure of a name that leads to something that is not read.
uint16_t NotAFile(HostName& host) {
  host.failure = NameFailure::kNotAFile;
  return kAccessDenied;
}

// Opens to read the regular file that `held` holds, through its entry in
// /proc, and lets `held` go: the object looked at is the one opened, though
// its name may lead elsewhere by now. 0 with `descriptor`, or the failure.
uint16_t OpenHeld(int held, HostName& host, int& descriptor) {
  char entry[32];
  std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", held);
  descriptor = RobustOpen(AT_FDCWD, entry, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  CloseKeepingError(held);
  return descriptor < 0 ? OpenFailed(host) : 0;
}

// Opens `host` by name after a look by name found `info` there, which it
// then describes. Without /proc this is all the host can do, and what it
// guarantees is less: a name that is a device or a FIFO when looked at is
// never opened, and whatever another program swaps in under the name before
// the open is refused once open (the open waits for no FIFO's writer and
// takes no terminal, and nothing is read from it). The open itself may then
// reach that FIFO or device, though: a writer waiting on the FIFO is let go,
// and a device's open acts. 0 with `descriptor`, or the failure.
uint16_t OpenLookedAtByName(HostName& host, struct stat& info, int& descriptor) {
  // Non-blocking, so that a FIFO without a writer opens at once and shows
  // as what it is; a device name of the host's own keeps its usual
  // behaviour.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (host.device ? 0 : O_NONBLOCK);
  descriptor = RobustOpen(AT_FDCWD, host.path, flags);
  if (descriptor < 0) return OpenFailed(host);
  bool known = fstat(descriptor, &info) == 0;
  if (!known || (!host.device && !S_ISREG(info.st_mode)) || S_ISDIR(info.st_mode)) {
    close(descriptor);
    return NotAFile(host);
  }
  return 0;
}

}  // namespace

uint16_t HostOpen(HostName& host, HostHandle& handle, HandleKind& kind, uint64_t* size,
                  bool* not_there) {
  // Looked at before it is opened: opening a device already acts on it (a
  // serial line hangs up a caller, a tape rewinds), and opening a FIFO lets
  // a writer that waits on it go, so only a regular file, or a device that
  // the name itself designates, is ever opened.
  Look look;
  if (LookAt(host, look) != 0) {
    if (not_there == nullptr) return OpenFailed(host);
    *not_there = true;
    return kFileNotFound;
  }
  if (!host.device && !S_ISREG(look.info.st_mode)) {
    CloseKeepingError(look.held);
    return NotAFile(host);
  }
  int descriptor;
  uint16_t failure = look.held >= 0 ? OpenHeld(look.held, host, descriptor)
                                    : OpenLookedAtByName(host, look.info, descriptor);
  if (failure != 0) return failure;
  handle = descriptor;
  kind = KindOf(look.info);
  if (size != nullptr) {
    *size = S_ISREG(look.info.st_mode) ? static_cast<uint64_t>(look.info.st_size) : 0;
  }
  return 0;
}

void HostWaitToRead(HostHandle handle) {
  pollfd wanted = {Descriptor(handle), POLLIN, 0};
  // The break key is blocked outside the wait and let through only inside it
  // (even when it came blocked from the program's parent), so that a break
  // that came just before the wait still ends it.
  sigset_t only_break, before;
  sigemptyset(&only_break);
  sigaddset(&only_break, SIGINT);
  sigprocmask(SIG_BLOCK, &only_break, &before);
  sigset_t during_wait = before;
  sigdelset(&during_wait, SIGINT);
  for (;;) {
    if (HostTakeBreak()) HostEndRunForBreak();
    if (ppoll(&wanted, 1, nullptr, &during_wait) >= 0 || errno != EINTR) break;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

uint16_t HostRead(HostHandle handle, char* buffer, size_t size, size_t& got) {
  for (;;) {
    ssize_t result = read(Descriptor(handle), buffer, size);
    if (result >= 0) {
      got = static_cast<size_t>(result);
      return 0;
    }
    // A non-blocking stream with nothing for now: wait for it.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      HostWaitToRead(handle);
      continue;
    }
    if (!RetryAfterInterrupt(errno)) return FailureFromPosixError(errno, Transfer::kRead);
  }
}

uint16_t HostWrite(HostHandle handle, const char* bytes, size_t size, size_t& put) {
  for (;;) {
    ssize_t result = write(Descriptor(handle), bytes, size);
    if (result >= 0) {
      put = static_cast<size_t>(result);
      return 0;
    }
    // A non-blocking stream that takes nothing for now: wait until it does.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd wanted = {Descriptor(handle), POLLOUT, 0};
      while (poll(&wanted, 1, -1) < 0 && RetryAfterInterrupt(errno)) {
      }
      continue;
    }
    if (!RetryAfterInterrupt(errno)) return FailureFromPosixError(errno, Transfer::kWrite);
  }
}

uint16_t HostClose(HostHandle handle, Transfer direction) {
  int cut = CutOverwritten(Descriptor(handle));
  // A descriptor is released even when close reports an error, so a failed
  // close is never repeated; an interrupted one has done its work.
  if (close(Descriptor(handle)) != 0 && errno != EINTR) {
    return FailureFromPosixError(errno, direction);
  }
  return cut == 0 ? 0 : FailureFromPosixError(cut, direction);
}

HostHandle HostStandardInput() { return STDIN_FILENO; }

HostHandle HostStandardOutput() { return STDOUT_FILENO; }

namespace {

bool standard_stream_was_closed[STDERR_FILENO + 1] = {};

}  // namespace

void HostSettleStandardStreams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    standard_stream_was_closed[stream] = true;
    // The lowest free number is this one, as the smaller ones are open.
    int null = RobustOpen(AT_FDCWD, "/dev/null", O_RDWR);
    if (null >= 0 && null != stream) {
      dup2(null, stream);
      close(null);
    }
  }
}

bool HostStandardInputWasClosed() { return standard_stream_was_closed[STDIN_FILENO]; }

bool HostStandardOutputWasClosed() { return standard_stream_was_closed[STDOUT_FILENO]; }

void ResetFileCalls() {
  proc_reopen = ProcReopen::kNotAsked;
  for (bool& closed : standard_stream_was_closed) closed = false;
}

HostFileIdentity HostIdentityOf(HostHandle handle) {
  struct stat info;
  if (fstat(Descriptor(handle), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
}

HandleKind HostKindOf(HostHandle handle) {
  struct stat info;
  return fstat(Descriptor(handle), &info) == 0 ? KindOf(info) : HandleKind::kOther;
}

bool HostIsDirectory(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool HostIsTerminal(HostHandle handle) { return isatty(Descriptor(handle)) == 1; }

namespace {

// The flags that keep a regular file from being written in place, where
// the system has them.
WriteRefusal RefusalByFlags(const char* path) {
#if KORVENAL_HAVE_INODE_FLAGS
  int file = RobustOpen(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return WriteRefusal::kUnknown;
  int flags = 0;
  bool known = ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
  close(file);
  if (known && (flags & FS_IMMUTABLE_FL)) return WriteRefusal::kImmutable;
  if (known && (flags & FS_APPEND_FL)) return WriteRefusal::kAppendOnly;
#else
  static_cast<void>(path);
#endif
  return WriteRefusal::kUnknown;
}

}  // namespace

WriteRefusal HostWhyNotWritable(const char* path) {
  char directory[kHostNameSize];
  std::snprintf(directory, sizeof directory, "%s", path);
  char* last_slash = std::strrchr(directory, '/');
  if (last_slash == nullptr) {
    std::strcpy(directory, ".");
  } else {
    last_slash[1] = '\0';  // "/" stays the root
  }
  struct stat info;
  bool there = stat(path, &info) == 0;
  struct statvfs file_system;
  if (statvfs(there ? path : directory, &file_system) == 0 && (file_system.f_flag & ST_RDONLY)) {
    return WriteRefusal::kReadOnlyFileSystem;
  }
  if (!there) {
    return faccessat(AT_FDCWD, directory, W_OK | X_OK, AT_EACCESS) != 0
               ? WriteRefusal::kDirectoryNotWritable
               : WriteRefusal::kUnknown;
  }
  if (!S_ISREG(info.st_mode)) return WriteRefusal::kUnknown;
  WriteRefusal by_flags = RefusalByFlags(path);
  if (by_flags != WriteRefusal::kUnknown) return by_flags;
  return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 ? WriteRefusal::kFileNotWritable
                                                          : WriteRefusal::kUnknown;
}

HandleKind KindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return HandleKind::kRegularFile;
  if (S_ISCHR(info.st_mode)) return HandleKind::kDevice;
  return HandleKind::kOther;
}

void OpenToReadAsWithoutProc(bool without) {
  proc_reopen = without ? ProcReopen::kMissing : ProcReopen::kNotAsked;
}
