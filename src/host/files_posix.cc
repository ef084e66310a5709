// The file calls of the host seam on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/host_names.h"
#include "host/posix.h"

namespace {

// Decides by the mode's file type alone: directories, FIFOs, sockets and block devices all come
// out as kOther.
HandleKind KindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return HandleKind::kRegularFile;
  if (S_ISCHR(info.st_mode)) return HandleKind::kDevice;
  return HandleKind::kOther;
}

int Descriptor(HostHandle handle) { return static_cast<int>(handle); }

}  // namespace

uint16_t HostOpen(const ShortText<>& name, Transfer direction, HostHandle& handle,
                  HandleKind& kind) {
  HostName host;
  if (uint16_t failure = ResolveHostName(name, host)) return failure;
  // Opening to write already creates a missing file and empties an existing one, so the old bytes
  // are gone before the first HostWrite.
  int flags = direction == Transfer::kRead ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  int descriptor;
  do {
    descriptor = open(host.path, flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && RetryAfterInterrupt(errno));
  if (descriptor < 0) return FailureFromHostError(errno, direction);
  // A directory opens for reading on this host, but it is not a file.
  struct stat info;
  // Asks the descriptor, not the path, so the answer is about the object just opened; if fstat
  // fails the open still succeeds, with kOther.
  bool known = fstat(descriptor, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    close(descriptor);
    // EISDIR is given outright because errno holds nothing about the directory here, and the close
    // may have changed it.
    return FailureFromHostError(EISDIR, direction);
  }
  handle = descriptor;
  kind = known ? KindOf(info) : HandleKind::kOther;
  return 0;
}

uint16_t HostRead(HostHandle handle, char* buffer, size_t size, size_t& got) {
  for (;;) {
    ssize_t result = read(Descriptor(handle), buffer, size);
    if (result >= 0) {
      got = static_cast<size_t>(result);
      return 0;
    }
    if (!RetryAfterInterrupt(errno)) return FailureFromHostError(errno, Transfer::kRead);
  }
}

// A short write counts as success: if 200 of 512 bytes are taken, `put` is 200 and the result 0,
// so the caller must offer the other 312.
uint16_t HostWrite(HostHandle handle, const char* bytes, size_t size, size_t& put) {
  for (;;) {
    ssize_t result = write(Descriptor(handle), bytes, size);
    if (result >= 0) {
      put = static_cast<size_t>(result);
      return 0;
    }
    if (!RetryAfterInterrupt(errno)) return FailureFromHostError(errno, Transfer::kWrite);
  }
}

uint16_t HostClose(HostHandle handle, Transfer direction) {
  // A descriptor is released even when close reports an error, so a failed
  // close is never repeated; an interrupted one has done its work.
  if (close(Descriptor(handle)) != 0 && errno != EINTR) {
    return FailureFromHostError(errno, direction);
  }
  return 0;
}

HostHandle HostStandardInput() { return STDIN_FILENO; }

HostHandle HostStandardOutput() { return STDOUT_FILENO; }

HandleKind HostKindOf(HostHandle handle) {
  struct stat info;
  return fstat(Descriptor(handle), &info) == 0 ? KindOf(info) : HandleKind::kOther;
}

bool HostIsDirectory(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Predicts whether a write could open the name, without creating or emptying anything. The answer
// holds only for the moment of asking, and access judges by the real user id, not the effective
// one.
uint16_t HostProbeCreate(const ShortText<>& name) {
  HostName host;
  if (uint16_t failure = ResolveHostName(name, host)) return failure;
  struct stat info;
  if (stat(host.path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return FailureFromHostError(EISDIR, Transfer::kWrite);
    return access(host.path, W_OK) == 0 ? 0 : FailureFromHostError(errno, Transfer::kWrite);
  }
  // Only ENOENT leads on to the directory check; a missing parent gives it too, and then the
  // access call below fails.
  if (errno != ENOENT) return FailureFromHostError(errno, Transfer::kWrite);
  // A new file needs a directory that may be written to.
  char* slash = std::strrchr(host.path, '/');
  // "out.txt" is checked in ".", "/out.txt" in "/", and "/tmp/out.txt" is cut to "/tmp".
  const char* directory = ".";
  if (slash == host.path) {
    directory = "/";
  } else if (slash != nullptr) {
    *slash = '\0';
    directory = host.path;
  }
  // Adding an entry takes both write and search permission on the directory.
  return access(directory, W_OK | X_OK) == 0 ? 0 : FailureFromHostError(errno, Transfer::kWrite);
}

bool HostIsTerminal(HostHandle handle) { return isatty(Descriptor(handle)) == 1; }
