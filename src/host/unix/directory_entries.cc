// SPDX-License-Identifier: MIT
// A directory's entries where the system has no bulk read of its records:
// the C library's stream over a second descriptor of the same directory,
// which shares its offset and leaves the caller's descriptor open. The
// stream's buffer comes from the heap, for the listing's length only; the
// caller's buffer is not needed.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>

#include "host/unix/unix_host.h"

int VisitDirectoryEntries(int directory, char* /*buffer*/, size_t /*size*/,
                          bool (*visit)(const char* name, void* context), void* context,
                          bool (*retry)(int error)) {
  int second = dup(directory);
  if (second < 0) return errno;
  DIR* stream = fdopendir(second);
  if (stream == nullptr) {
    int error = errno;
    close(second);
    return error;
  }
  int result = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      if (errno != 0 && retry != nullptr && retry(errno)) continue;
      result = errno;
      break;
    }
    if (!visit(entry->d_name, context)) {
      result = kVisitStopped;
      break;
    }
  }
  closedir(stream);
  return result;
}
